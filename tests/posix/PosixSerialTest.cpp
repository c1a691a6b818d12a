// The host's COMn devices, against a pseudo-terminal pair standing for the
// modem: the test holds the master and reads what the port sends.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "posix/PosixDos.h"
#include "posix/SerialModes.h"
#include "tests/e2e/TempFolder.h"
#include "tests/posix/ModemLine.h"

namespace {

using namespace std::chrono_literals;

// Drives the device calls of PosixDos against one end of a pseudo-terminal and checks the bytes
// sent, the error codes and the terminal modes left behind. The fixture points ORVANTIS_COM2 at
// the slave before a test body creates its PosixDos, and the test reads what was sent from the
// other end. Modes taken before the open, less HUPCL, are what a close, a write fault or the end
// of the PosixDos must leave. SameModes compares the four flag words and leaves out the control
// characters. The last test needs no terminal and checks the flag arithmetic alone.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

class PosixSerial : public testing::Test {
 protected:
  // The 1 overwrites the value an earlier test in the same process left, which would name another
  // pair's slave. The pair is a member, so it exists before this runs and outlives a PosixDos
  // local to the test body.
  void SetUp() override { setenv("ORVANTIS_COM2", pty.SlavePath.c_str(), 1); }
  ModemLine pty;
};

TEST_F(PosixSerial, SendsEachLineAsWrittenAndPutsTheSettingsBack) {
  const termios before = pty.Modes();
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("COM2");
  ASSERT_TRUE(port.Ok()) << port.Error;

  const termios open = pty.Modes();
  EXPECT_EQ(open.c_oflag & OPOST, 0u) << "CR LF must reach the modem as sent";
  EXPECT_EQ(open.c_lflag & ECHO, 0u) << "the modem's replies must not go back to it";
  // CLOCAL makes the terminal ignore the carrier line, so a modem with no call up cannot hold the
  // port; HUPCL off keeps the last close from lowering DTR.
  EXPECT_NE(open.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(open.c_cflag & HUPCL, 0u);

  EXPECT_EQ(dos.WriteDevice(port.Value, "ATZ\r\n"), DosErrors::kNone);
  EXPECT_EQ(dos.WriteDevice(port.Value, "ATH0M0\r\n"), DosErrors::kNone);
  EXPECT_EQ(pty.Received(), "ATZ\r\nATH0M0\r\n");

  // A reply from the modem waits on the port; nobody reads it.
  ASSERT_EQ(write(pty.Master, "\r\nOK\r\n", 6), 6);
  // The kernel passes the bytes from master to slave on its own time; without the pause the count
  // could still be 0.
  usleep(50'000);
  int waiting = 0;
  ioctl(pty.Slave, FIONREAD, &waiting);
  EXPECT_GT(waiting, 0);

  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kNone);
  // The count still holds its positive value if this call fails, so a 0 can only come from the
  // terminal.
  ioctl(pty.Slave, FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0) << "replies waiting are dropped at close";

  const termios after = pty.Modes();
  EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "DTR stays up: the modem stays where it was put";
  termios expected = before;
  expected.c_cflag &= ~tcflag_t(HUPCL);
  EXPECT_TRUE(SameModes(after, expected)) << "every other setting as it was";
  EXPECT_EQ(pty.Received(), "") << "nothing echoed back to the modem";
}

// The last four cases leave a working terminal in ORVANTIS_COM2, so the refusal must come from the
// port name: COM21, matched by its first four letters only, would open.
TEST_F(PosixSerial, OpenFailures) {
  const TempFolder folder("serial");
  ASSERT_FALSE(folder.Path().empty());
  const std::filesystem::path scratch = folder.Path();
  const std::filesystem::path file = scratch / "modem.txt";
  std::ofstream(file) << "data\n";
  const std::filesystem::path missing = scratch / "ttyNONE";

  struct Case {
    const char* Shows;
    const char* Name;
    std::string Device;  // what ORVANTIS_COM2 names
    DosError Error;
  } cases[] = {
      {"a missing device", "COM2", missing.string(), DosErrors::kFileNotFound},
      {"a directory", "COM2", scratch.string(), DosErrors::kAccessDenied},
      {"a plain file: the program writes no file", "COM2", file.string(), DosErrors::kAccessDenied},
      {"no such port", "COM5", pty.SlavePath, DosErrors::kFileNotFound},
      {"no port 0", "COM0", pty.SlavePath, DosErrors::kFileNotFound},
      {"not a port name", "LPT1", pty.SlavePath, DosErrors::kFileNotFound},
      {"a name with more after it", "COM21", pty.SlavePath, DosErrors::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    setenv("ORVANTIS_COM2", c.Device.c_str(), 1);
    PosixDos dos;
    const DosResult<FileHandle> port = dos.OpenDevice(c.Name);
    EXPECT_FALSE(port.Ok());
    EXPECT_EQ(port.Error, c.Error);
  }
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a device is never created";
  // The refused open must not have truncated or changed the plain file either.
  std::ifstream contents(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(contents), {}), "data\n");
}

TEST_F(PosixSerial, NamesInAnyCaseAndOnePortAtATime) {
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("com2");
  ASSERT_TRUE(port.Ok());
  EXPECT_EQ(dos.OpenDevice("COM2").Error, DosErrors::kNoFreeHandle);
  // One past the only handle given out is a number that stands for no open port.
  EXPECT_EQ(dos.WriteDevice(port.Value + 1, "ATZ\r\n"), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kNone);
  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.WriteDevice(port.Value, "ATZ\r\n"), DosErrors::kInvalidHandle);
}

TEST_F(PosixSerial, AnotherDeviceThanATerminalIsWrittenAsItIs) {
  // The null device has no terminal modes to read or set, and the open, write and close must
  // succeed all the same.
  setenv("ORVANTIS_COM1", "/dev/null", 1);
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("COM1");
  ASSERT_TRUE(port.Ok()) << port.Error;
  EXPECT_EQ(dos.WriteDevice(port.Value, "ATZ\r\n"), DosErrors::kNone);
  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kNone);
}

TEST_F(PosixSerial, AWriteWaitsForAPortThatFreesUpInTime) {
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("COM2");
  ASSERT_TRUE(port.Ok());
  pty.FillUntilFull();
  // The modem takes its bytes again after half a second.
  std::string drained;
  std::thread reader([&] {
    std::this_thread::sleep_for(500ms);
    drained = pty.Received();
  });
  const std::string line = "ATS0=1 V1 X4\r\n";
  const auto start = std::chrono::steady_clock::now();
  // A failed check here must not leave the test: destroying the thread before its join would end
  // the whole process.
  EXPECT_EQ(dos.WriteDevice(port.Value, line), DosErrors::kNone);
  // The reader sleeps 500 ms from just before the start was taken; 400 allows for that gap.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms) << "the port was full";
  // The join comes before `drained` is read, and keeps the two calls of Received from overlapping.
  reader.join();
  const std::string rest = pty.Received();
  const std::string all = drained + rest;
  // Were fewer than the line's 14 bytes received, the unsigned subtraction below would wrap.
  ASSERT_GE(all.size(), line.size());
  EXPECT_EQ(all.substr(all.size() - line.size()), line) << "the line arrives whole, after the rest";
  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kNone);
}

TEST_F(PosixSerial, APortThatNeverFreesUpIsAWriteFaultWithinTheBound) {
  const termios before = pty.Modes();
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("COM2");
  ASSERT_TRUE(port.Ok());
  pty.FillUntilFull();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dos.WriteDevice(port.Value, "ATZ\r\n"), DosErrors::kWriteFault);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 4900ms) << "the port is given its time";
  EXPECT_LT(waited, 15s) << "and no more";
  // The program ends on this error without closing: the settings are back
  // already.
  termios expected = before;
  expected.c_cflag &= ~tcflag_t(HUPCL);
  // Checked before the close, so the failed write itself must have restored the modes; the handle
  // stays valid for the close after it.
  EXPECT_TRUE(SameModes(pty.Modes(), expected));
  EXPECT_EQ(dos.CloseDevice(port.Value), DosErrors::kNone);
}

TEST_F(PosixSerial, APortGoneIsAWriteFaultAtOnce) {
  PosixDos dos;
  const DosResult<FileHandle> port = dos.OpenDevice("COM2");
  ASSERT_TRUE(port.Ok());
  // With the master closed the slave is hung up, so a write fails instead of waiting for room.
  close(pty.Master);
  pty.Master = -1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dos.WriteDevice(port.Value, "ATZ\r\n"), DosErrors::kWriteFault);
  // Four seconds lies below the 4.9 a full port is given, so a write that waited out its bound
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  dos.CloseDevice(port.Value);
}

TEST_F(PosixSerial, APortLeftOpenIsPutBackWhenTheServicesEnd) {
  const termios before = pty.Modes();
  {
    // No CloseDevice is called; leaving this scope is what must restore the modes.
    PosixDos dos;
    ASSERT_TRUE(dos.OpenDevice("COM2").Ok());
  }
  termios expected = before;
  expected.c_cflag &= ~tcflag_t(HUPCL);
  EXPECT_TRUE(SameModes(pty.Modes(), expected));
}

TEST(SerialModes, WritingAndReleaseChangeOnlyTheirFlags) {
  termios saved{};
  saved.c_iflag = ICRNL | IXON;
  saved.c_oflag = OPOST | ONLCR;
  saved.c_cflag = CS8 | CREAD | HUPCL | CRTSCTS;
  saved.c_lflag = ICANON | ECHO | ECHOE | ISIG;
  const termios writing = SerialModes::ForWriting(saved);
  EXPECT_EQ(writing.c_iflag, saved.c_iflag);
  EXPECT_EQ(writing.c_oflag, tcflag_t(ONLCR)) << "OPOST off is enough to stop translation";
  EXPECT_EQ(writing.c_cflag, tcflag_t(CS8 | CREAD | CRTSCTS | CLOCAL)) << "flow control kept";
  EXPECT_EQ(writing.c_lflag, tcflag_t(ICANON | ECHOE | ISIG));
  // Release starts from the saved modes, not the writing ones: OPOST and ECHO stay set, CLOCAL is
  // not added, and only HUPCL goes.
  const termios released = SerialModes::ForRelease(saved);
  EXPECT_EQ(released.c_oflag, saved.c_oflag);
  EXPECT_EQ(released.c_lflag, saved.c_lflag);
  EXPECT_EQ(released.c_cflag, tcflag_t(CS8 | CREAD | CRTSCTS));
}

}  // namespace
