#pragma once

#include <string_view>

#include "program/Program.h"
#include "bbsfiles/RecordLayout.h"

// Reads the first record of SFNODE.DAT in the current directory into
// SpitfirePath and ModemInit; ends the program when the file cannot be opened.
void LoadNodeConfig(Program& program);

// The two fields of a node record that the program uses. The system path's
// length byte is honoured up to the end of the record and no further.
struct NodeSettings {
  std::string_view SpitfirePath;
  std::string_view ModemInit;
};
NodeSettings DecodeNodeRecord(const char (&record)[NodeLayout::kRecordSize]);
