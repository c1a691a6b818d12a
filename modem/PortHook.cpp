#include "modem/PortHook.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::uint16_t kCommandPauseMs = 200;

// Waits for a key among `answers` (compared upper-cased) and returns it
// upper-cased; every other key is passed over without a sound. A function or
// cursor key goes whole, its scan code with it, so that a scan code never
// counts as an answer.
char ReadAnswer(Console& console, std::string_view answers) {
  for (;;) {
    const char key = console.GetKey();
    if (key == kExtendedKey) {
      console.GetKey();
      continue;
    }
    const char upper = UpperCaseChar(key);
    if (answers.find(upper) != std::string_view::npos) return upper;
  }
}

void WriteTextLine(Console& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLine();
}

// One command, one write: the modem sees each line whole, the moment it is
// complete.
void SendLine(Program& program, FileHandle device, std::string_view command) {
  Guard(program, program.dos.WriteDevice(device, Join(command, "\r\n").View()));
}

// The command on the screen just before it goes to the modem.
void EchoAndSend(Program& program, FileHandle device, std::string_view command) {
  WriteTextLine(program.console, command);
  SendLine(program, device, command);
}

LongString PortDeviceName(const Program& program) {
  return Join("COM", program.PortDigit);
}

}  // namespace

void SetPortOffHook(Program& program) {
  Console& console = program.console;
  console.WriteLine();
  console.WriteText("Set Com Port Off Hook [Y/n]?");
  if (ReadAnswer(console, "YN") == 'N') {
    WriteTextLine(console, " No");
    program.PortDigit = "0";
    program.PortOffHook = false;
    return;
  }
  WriteTextLine(console, " Yes");
  program.PortDigit = "0";
  console.WriteText("Com Port [1-4]? ");
  const char digit = ReadAnswer(console, "1234");
  program.PortDigit = std::string_view(&digit, 1);
  WriteTextLine(console, program.PortDigit);

  const LongString portDevice = PortDeviceName(program);
  console.WriteText("Setting Port ");
  console.WriteText(program.PortDigit);
  WriteTextLine(console, " Off Hook...");
  const FileHandle device = Guard(program, program.dos.OpenDevice(portDevice));
  SendLine(program, device, "ATH1M0");
  program.PortOffHook = true;
  Guard(program, program.dos.CloseDevice(device));
  console.WriteLine();
  WriteTextLine(console, "Accomplished!");
}

void SetPortOnHook(Program& program) {
  if (!program.PortOffHook) return;
  Console& console = program.console;
  const LongString portDevice = PortDeviceName(program);
  console.WriteText("Set Port ");
  console.WriteText(program.PortDigit);
  console.WriteText(" On Hook [y/N]? ");
  if (ReadAnswer(console, "YN") == 'N') {
    WriteTextLine(console, "Modem Left Off Hook!");
    return;
  }
  WriteTextLine(console, " Yes ");

  const DosResult<FileHandle> opened = program.dos.OpenDevice(portDevice);
  if (!opened.Ok()) {
    // The modem was never reached: nothing is sent to it, and the program
    // ends as a failed operation ends it, not with the closing lines.
    WriteTextLine(console, "Device Failure.. ");
    Guard(program, opened.Error);
  }
  const FileHandle device = opened.Value;
  console.PauseMs(kCommandPauseMs);
  EchoAndSend(program, device, "ATZ");
  console.PauseMs(kCommandPauseMs);
  EchoAndSend(program, device, "ATH0M0");

  console.WriteText("Initialize Modem [y/N]? ");
  if (ReadAnswer(console, "YN") == 'Y') {
    WriteTextLine(console, "Yes");
    console.WriteLine();
    WriteTextLine(console, "Initializing Modem .. ");
    console.PauseMs(kCommandPauseMs);
    EchoAndSend(program, device, program.ModemInit);
    WriteTextLine(console, "Done!");
  } else {
    WriteTextLine(console, "No");
  }
  Guard(program, program.dos.CloseDevice(device));
  WriteTextLine(console, "Accomplished!");
}
