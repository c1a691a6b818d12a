// --check's modem section from the facts alone: which modem a DOSBox board's
// [serial] section puts behind each port, and who holds each host device.
#include "check/CheckModem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const std::vector<CheckRow>& rows) {
  std::string text;
  for (const CheckRow& row : rows) {
    text += (row.Label.empty() ? "" : row.Label + " | ") + row.Text + "\n";
  }
  return text;
}

ModemFacts Board(std::string_view serial) {
  ModemFacts facts;
  facts.DosboxPath = "/srv/bbs/dosbox.conf";
  facts.Serial = ParseDosboxSerial(serial);
  for (int port = 1; port <= 4; ++port) {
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
                "DOSBox's own emulated modem: the hook cannot reach it; answer N at start-up\n"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find("COM4 | serial4=disabled  (DOSBox's default)\ndisabled: DOSBox has no COM4\n"),
      std::string::npos)
      << text;
  EXPECT_NE(Text(ModemRows(Board("")))
                .find("COM1 | serial1=dummy  (DOSBox's default)\n"
                      "dummy: a port with nothing behind it, inside DOSBox only\n"),
            std::string::npos);
}

TEST(CheckModem, SaysWhoHoldsEachDeviceAndWhatItCouldNotSee) {
  ModemFacts facts;
  facts.Ports[0].Device = "/dev/ttyUSB0";
  facts.Ports[0].FromSetting = true;
  facts.Ports[0].Look.Holders = {{4242, "picocom", "", false},
                                 {99, "minicom", "/run/lock/LCK..ttyUSB0", false},
                                 {12345, "", "/var/lock/LCK..ttyUSB0", true}};
  facts.Ports[1].Device = "/dev/ttyS1";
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
