#pragma once

#include <string>
#include <string_view>

#include "bbsrecords/NodeRecord.h"

// An SFNODE.DAT record: the system path and the modem string, each with its
// length byte, and `fill` in every byte the program does not read.
inline std::string NodeRecordBytes(std::string_view path, std::string_view modemInit,
                                   char fill = '\0') {
  return EncodeNodeRecord(path, modemInit, fill);
}
