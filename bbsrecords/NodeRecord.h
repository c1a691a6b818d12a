#pragma once

#include <string>
#include <string_view>

#include "bbsrecords/RecordLayout.h"

// The two fields of a node record that the program uses. The system path's
// length byte is honoured up to the end of the record and no further.
struct NodeSettings {
  std::string_view SpitfirePath;
  std::string_view ModemInit;
};
NodeSettings DecodeNodeRecord(const char (&record)[NodeLayout::kRecordSize]);

// A whole node record holding the two fields, `fill` in every other byte.
std::string EncodeNodeRecord(std::string_view spitfirePath, std::string_view modemInit,
                             char fill = '\0');
