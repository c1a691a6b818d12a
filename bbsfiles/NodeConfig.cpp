#include "bbsfiles/NodeConfig.h"

#include "bbsfiles/RecordFile.h"
#include "bbsfiles/RecordLayout.h"

NodeSettings DecodeNodeRecord(const char (&record)[NodeLayout::kRecordSize]) {
  return NodeSettings{FieldText(record, NodeLayout::SystemPath),
                      FieldText(record, NodeLayout::ModemInit)};
}

void LoadNodeConfig(Program& program) {
  const DosResult<FileHandle> file = program.dos.OpenRead("SFNODE.DAT");
  if (!file.Ok()) {
    program.console.WriteText("SFNODE.DAT.Dat Not Found!!");
    program.console.WriteLine();
    program.console.EndProgram(1);
  }
  char record[NodeLayout::kRecordSize];
  Guard(program, ReadRecord(program.dos, file.Value, record, sizeof record));
  const NodeSettings settings = DecodeNodeRecord(record);
  program.SpitfirePath = settings.SpitfirePath;
  program.ModemInit = settings.ModemInit;
  Guard(program, program.dos.Close(file.Value));
}
