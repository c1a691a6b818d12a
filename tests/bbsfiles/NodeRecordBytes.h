#pragma once

#include <string>
#include <string_view>

#include "bbsfiles/RecordLayout.h"

// An SFNODE.DAT record: the system path and the modem string, each with its
// length byte, and `fill` in every byte the program does not read.
inline std::string NodeRecordBytes(std::string_view path, std::string_view modemInit,
                                   char fill = '\0') {
  std::string record(NodeLayout::kRecordSize, fill);
  record[NodeLayout::SystemPath.Offset] = static_cast<char>(path.size());
  record.replace(NodeLayout::SystemPath.Offset + 1, path.size(), path);
  record[NodeLayout::ModemInit.Offset] = static_cast<char>(modemInit.size());
  record.replace(NodeLayout::ModemInit.Offset + 1, modemInit.size(), modemInit);
  return record;
}
