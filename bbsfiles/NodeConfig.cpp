#include "bbsfiles/NodeConfig.h"

#include "bbsfiles/RecordFile.h"
#include "bbsrecords/NodeRecord.h"

void LoadNodeConfig(Program& program) {
  const DosResult<FileHandle> file = program.dos.OpenRead(kNodeFileName);
  if (!file.Ok()) {
    program.console.WriteText("SFNODE.DAT.Dat Not Found!!");
    program.console.WriteLine();
    program.console.EndProgram(1);
  }
  char record[NodeLayout::kRecordSize];
  Guard(program, ReadRecord(program.dos, file.Value, record, sizeof record));
  // Both views point into `record` and are good only while it lives.
  const NodeSettings settings = DecodeNodeRecord(record);
  program.SpitfirePath = settings.SpitfirePath;
  program.ModemInit = settings.ModemInit;
  Guard(program, program.dos.Close(file.Value));
}
