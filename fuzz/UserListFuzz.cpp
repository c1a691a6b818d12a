// Any bytes as a user file, listed in every form with any sort and limit:
// nothing is read outside the file, the rows are the whole records, the text
// form holds no control byte but its line ends, and the bulletin holds only
// our own colour codes and draws back through the screen interpreter with
// nothing it would drop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/FakeDos.h"
#include "screenfile/AnsiScreen.h"
#include "userlist/ExportUsers.h"

namespace {

constexpr ListForm kForms[] = {ListForm::Text, ListForm::Csv, ListForm::Json, ListForm::Html,
                               ListForm::Ansi};

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// The bulletin's escapes are SGR sequences and the one clear at its start.
void CheckBulletin(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == 0x1B) {
      if (i + 1 >= out.size() || out[i + 1] != '[') std::abort();
      std::size_t end = i + 2;
      while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
      if (end >= out.size() || (out[end] != 'm' && !(out[end] == 'J' && i == 4))) std::abort();
      i = end;
    } else if (byte == '\r') {
      if (i + 1 >= out.size() || out[i + 1] != '\n') std::abort();
    } else if (byte == '\n') {
      if (i == 0 || out[i - 1] != '\r') std::abort();
    } else if (byte == 0x1A) {
      if (i + 1 != out.size()) std::abort();
    } else if (IsControl(byte) || byte == 0xFF) {
      std::abort();
    }
  }
  ScreenModel model;
  RowSink rows;
  ScreenNotes notes{};
  AnsiScreen screen(model, &rows, &notes);
  if (screen.Draw(out) != out.size() || !screen.Ended()) std::abort();
  for (const NoteCount& note : notes) {
    if (note.Count != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::span<const UserField> fields = AllUserFields();
  UsersRequest request;
  request.File = "U.DAT";
  request.Layout.Form = kForms[data[0] % std::size(kForms)];
  request.Layout.WithPrivate = (data[0] & 0x80) != 0;
  if (data[1] != 0 && data[1] <= fields.size()) {
    const UserField& field = fields[data[1] - 1U];
    if (!field.Private || request.Layout.WithPrivate) request.Layout.SortField = &field;
  }
  if (data[2] != 0) request.Layout.Limit = data[2];
  const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);

  FakeClock clock;
  FakeDos dos(clock);
  dos.AddFile("U.DAT", file);
  std::string out;
  bool failed = false;
  const int code = ExportUsers(
      dos, request, Charset::Utf8(),
      [&](std::string_view text) {
        out += text;
        return true;
      },
      [](std::string_view) {}, failed);
  if (code != 0 || failed || dos.OpenFiles() != 0) std::abort();

  std::uint64_t rows = file.size() / UserLayout::kRecordSize;
  if (request.Layout.Limit && *request.Layout.Limit < rows) rows = *request.Layout.Limit;
  std::uint64_t lines = 0;
  for (const char c : out) lines += c == '\n' ? 1 : 0;
  switch (request.Layout.Form) {
    case ListForm::Text:
      for (const char c : out) {
        if (c != '\n' && IsControl(static_cast<unsigned char>(c))) std::abort();
      }
      if (lines != rows + 2) std::abort();
      break;
    case ListForm::Csv:
      if (lines != rows + 1) std::abort();
      break;
    case ListForm::Json:
      if (lines != rows) std::abort();
      break;
    case ListForm::Html:
      if (out.find("<script") != std::string::npos) std::abort();
      break;
    case ListForm::Ansi:
      CheckBulletin(out);
      if (lines != rows + 5) std::abort();
      break;
  }
  return 0;
}
