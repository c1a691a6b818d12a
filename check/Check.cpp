/*
 * Gathers the host facts once, then draws both the written report and the exit code from them.
 */
#include "check/Check.h"

#include <string>

#include "check/CheckReport.h"
#include "check/HostFacts.h"

int RunCheck(std::string_view frontDoorLog, std::FILE* out) {
  const CheckFacts facts = GatherCheckFacts(frontDoorLog);
  const std::string report = CheckReport(facts);
  std::fwrite(report.data(), 1, report.size(), out);
  std::fflush(out);
  return CheckReady(facts) ? 0 : 1;
}
