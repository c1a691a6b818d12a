// Any bytes as a DOS name through the lexical rules, and the same bytes as a
// host working directory shown in DOS form: no crash, nothing out of range,
// and what comes out keeps the rules' promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/DosPath.h"

namespace {
void Require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const DosName parsed = ParseDosName(name);

  Require(parsed.Length <= DosName::kMaxLength && parsed.Length <= name.size());
  Require(name.substr(0, parsed.Length).find('\0') == std::string_view::npos);
  Require(parsed.Count <= DosName::kMaxParts);
  Require(parsed.Drive == '\0' || (parsed.Drive >= 'A' && parsed.Drive <= 'Z'));
  Require(!(parsed.BadDrive && parsed.Drive != '\0'));
  Require(!(parsed.FromRoot && parsed.Ups > 0));
  for (const std::string_view part : parsed.Components()) {
    Require(!part.empty() && part != "." && part != "..");
    Require(part.find_first_of("\\/") == std::string_view::npos);
    Require(part.data() >= name.data() && part.data() + part.size() <= name.data() + parsed.Length);
  }

  std::string working = "/";
  for (const char c : name) {
    if (c != '\0') working += c == '\\' ? '/' : c;
  }
  const std::string_view kept = DropLastComponents(working, parsed.Ups);
  Require(std::string_view(working).starts_with(kept));

  const DriveMap hostRoot;  // every drive the host root: touches no disk
  const char drive = hostRoot.DriveOf(working, parsed.Drive);
  Require(drive >= 'A' && drive <= 'Z');
  const std::string dos = DosDirectory(hostRoot, drive, working);
  Require(dos.size() >= 3 && dos[1] == ':' && dos[2] == '\\');
  Require(dos.find('/') == std::string::npos);
  return 0;
}
