// --check's modem section from the facts alone: which modem a DOSBox board's
// [serial] section puts behind each port, and who holds each host device.
#include "check/CheckModem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the rows into one string so that a test can match several neighbouring rows as a single
// substring, which pins their order as well as their words. A row with an empty label becomes its
// bare text, so the rows that continue a port stand under the one that names it: "COM1 |
// serial1=...", then lines with no " | " from a label.
std::string Text(const std::vector<CheckRow>& rows) {
  std::string text;
  for (const CheckRow& row : rows) {
    text += (row.Label.empty() ? "" : row.Label + " | ") + row.Text + "\n";
  }
  return text;
}

// Facts for a host where the hook opens the default devices and DOSBox runs with the given
// configuration text. The text goes through ParseDosboxSerial, so the tests that use this cover
// the parser together with ModemRows.
ModemFacts Board(std::string_view serial) {
  ModemFacts facts;
  facts.DosboxPath = "/srv/bbs/dosbox.conf";
  facts.Serial = ParseDosboxSerial(serial);
  facts.Root = true;  // a DOSBox run by root may listen anywhere
  for (int port = 1; port <= 4; ++port) {
    // Ports count from 1, but the array and the host's ttyS names count from 0: port 1 is Ports[0]
    // and /dev/ttyS0, port 4 is Ports[3] and /dev/ttyS3.
    facts.Ports[static_cast<std::size_t>(port - 1)].Device = "/dev/ttyS" + std::to_string(port - 1);
  }
  return facts;
}

TEST(CheckModem, NamesWhatDosboxPutsBehindEachPort) {
  const std::string text = Text(
      ModemRows(Board("[serial]\nserial1=modem listenport:23\nserial2=directserial realport:ttyS1\n"
                      "serial3=nullmodem\n")));
  EXPECT_NE(
      text.find("COM1 | serial1=modem listenport:23  (line 2)\n"
                "DOSBox's own emulated modem: the hook cannot reach it; answer N at start-up\n"
                "the hook opens /dev/ttyS0 (default)\n"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find("COM2 | serial2=directserial realport:ttyS1  (line 3)\n"
                "DOSBox holds /dev/ttyS1 while it runs: the hook would share the line with it\n"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find("COM3 | serial3=nullmodem  (line 4)\n"
                "DOSBox's null-modem cable over TCP: no modem the hook can reach; answer N\n"),
      std::string::npos)
      << text;
  // The text has no serial4, so the row shows DOSBox's default in place of a line number.
  EXPECT_NE(
      text.find("COM4 | serial4=disabled  (DOSBox's default)\ndisabled: DOSBox has no COM4\n"),
      std::string::npos)
      << text;
  // With no text at all COM1 falls back to dummy, whereas COM4 above falls back to disabled: the
  // default depends on the port.
  EXPECT_NE(Text(ModemRows(Board("")))
                .find("COM1 | serial1=dummy  (DOSBox's default)\n"
                      "dummy: a port with nothing behind it, inside DOSBox only\n"),
            std::string::npos);
}

// The [serial] lines as DOSBox reads them: a whole path for realport that
// DOSBox 0.74 cannot open, a device the host lacks, a hook that opens
// another device than DOSBox holds, a port DOSBox may not listen on.
TEST(CheckModem, SaysWhereDosboxsSerialLinesCannotWork) {
  ModemFacts facts = Board(
      "[serial]\nserial1=directserial realport:/dev/ttyS0\nserial2=directserial realport:ttyUSB0\n"
      "serial3=modem\nserial4=modem listenport:2323\n");
  // Index 1 is COM2, whose realport:ttyUSB0 stands for /dev/ttyUSB0. This fact alone says the
  // device is absent, so the test needs no such device on the machine it runs on.
  facts.Ports[1].RealPortThere = false;
  facts.Root = false;
  std::string text = Text(ModemRows(facts));
  // The name is joined as DOSBox joins it: "/dev/" and "/dev/ttyS0" give /dev//dev/ttyS0. The
  // advice drops the directory from the realport value.
  EXPECT_NE(text.find("COM1 | serial1=directserial realport:/dev/ttyS0  (line 2)\n"
                      "DOSBox 0.74 puts /dev/ before it and cannot open /dev//dev/ttyS0: write "
                      "realport:ttyS0\n"
                      "the hook opens /dev/ttyS0 (default)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("held by DOSBox"), std::string::npos) << text;
  // Board left COM2's hook on /dev/ttyS1 while DOSBox holds /dev/ttyUSB0, so the last row names
  // the setting that would bring the two together.
  EXPECT_NE(text.find("DOSBox holds /dev/ttyUSB0 while it runs: the hook would share the line "
                      "with it\n"
                      "/dev/ttyUSB0 does not exist on this host: DOSBox cannot open it\n"
                      "the hook opens /dev/ttyS1 (default)\n"
                      "not the device DOSBox holds: ORVANTIS_COM2=/dev/ttyUSB0 makes them one\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("COM3 | serial3=modem  (line 4)\n"
                "DOSBox's own emulated modem: the hook cannot reach it; answer N at start-up\n"
                "listens on port 23, below 1024: only a DOSBox run by root may; run by\n"),
      std::string::npos)
      << text << "DOSBox's modem listens on 23 unless told otherwise";
  // 2323 is not below 1024, so COM4 gets no row about root even though Root is false here as well.
  EXPECT_EQ(text.find("listens on port 2323"), std::string::npos) << text;

  // The same serial lines with three facts turned round: root may listen on 23, the real device
  // exists, and the hook opens the device DOSBox holds. The three rows that depended on those
  // facts must go.
  facts.Root = true;
  facts.Ports[1].RealPortThere = true;
  facts.Ports[1].Device = "/dev/ttyUSB0";
  text = Text(ModemRows(facts));
  EXPECT_EQ(text.find("below 1024"), std::string::npos) << "root may: " << text;
  EXPECT_EQ(text.find("does not exist"), std::string::npos) << text;
  EXPECT_EQ(text.find("makes them one"), std::string::npos) << "the same device: " << text;
}

TEST(CheckModem, SaysWhoHoldsEachDeviceAndWhatItCouldNotSee) {
  // Built without Board, so no DOSBox configuration is named. The port rows must still appear,
  // starting with what the hook opens.
  ModemFacts facts;
  facts.Ports[0].Device = "/dev/ttyUSB0";
  facts.Ports[0].FromSetting = true;
  // The values are process number, program name, lock file and whether the lock is stale. An empty
  // lock file means the process was found by its open descriptor; a stale lock is reported without
  // HELD, since its process 12345 is gone.
  facts.Ports[0].Look.Holders = {{4242, "picocom", "", false},
                                 {99, "minicom", "/run/lock/LCK..ttyUSB0", false},
                                 {12345, "", "/var/lock/LCK..ttyUSB0", true}};
  facts.Ports[1].Device = "/dev/ttyS1";
  // Processes that could not be examined leave the answer uncertain, so COM2 is reported as held
  // by no process "this user may see", and their number is given too.
  facts.Ports[1].Look.Unseen = 3;
  const std::string text = Text(ModemRows(facts));
  EXPECT_NE(text.find("DOSBox | no ORVANTIS_DOSBOX_CONF"), std::string::npos) << text;
  EXPECT_NE(text.find("COM1 | the hook opens /dev/ttyUSB0 (ORVANTIS_COM1)\n"
                      "HELD by picocom (process 4242, an open descriptor)\n"
                      "HELD by minicom (process 99, lock file /run/lock/LCK..ttyUSB0)\n"
                      "a stale lock file /var/lock/LCK..ttyUSB0 (process 12345 is gone)\n"
                      "COM2 | the hook opens /dev/ttyS1 (default)\n"
                      "held by no process this user may see\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("3 processes of other users could not be looked at"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("serial1="), std::string::npos) << "no DOSBox: no [serial] rows";
}

}  // namespace
