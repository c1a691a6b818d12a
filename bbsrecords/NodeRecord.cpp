#include "bbsrecords/NodeRecord.h"

#include <span>

#include "bbsrecords/RecordCodec.h"

NodeSettings DecodeNodeRecord(const char (&record)[NodeLayout::kRecordSize]) {
  return NodeSettings{FieldText(record, NodeLayout::SystemPath),
                      FieldText(record, NodeLayout::ModemInit)};
}

std::string EncodeNodeRecord(std::string_view spitfirePath, std::string_view modemInit, char fill) {
  std::string record(NodeLayout::kRecordSize, fill);
  const std::span<char> bytes(record);
  PutString(bytes, NodeLayout::SystemPath, spitfirePath);
  PutString(bytes, NodeLayout::ModemInit, modemInit);
  return record;
}
