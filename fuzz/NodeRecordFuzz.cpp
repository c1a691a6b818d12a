// Any bytes as the first node record: the decoded fields stay inside the
// record and within their capacities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bbsrecords/NodeRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char record[NodeLayout::kRecordSize] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  const NodeSettings settings = DecodeNodeRecord(record);
  const char* end = record + sizeof record;
  if (settings.SpitfirePath.data() + settings.SpitfirePath.size() > end) std::abort();
  if (settings.ModemInit.data() + settings.ModemInit.size() > end) std::abort();
  if (settings.ModemInit.size() > 56) std::abort();
  return 0;
}
