// Who holds a serial device: a real process with a pseudo-terminal open, and
// lock files in a lock directory of the test's own, all without opening the
// device.
#include "posix/PortHolders.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/TempFolder.h"

namespace {

// A child that holds the slave of a fresh pseudo-terminal, as a terminal
// program left running holds a port; this process keeps no copy of it.
class Holder {
 public:
  Holder() {
    int slave = -1;
    char name[256];
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    device_ = name;
    pid_ = fork();
    if (pid_ == 0) {
      execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  const std::string& Device() const { return device_; }
  int Pid() const { return pid_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string device_;
};

// sleep's descriptors are there once it has run.
PortLook LookWhenRunning(const std::string& device, int pid, const PortProbeRoots& roots = {}) {
  PortLook look;
  for (int tries = 0; tries < 100; ++tries) {
    look = LookForPortHolders(device, roots);
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "sleep") return LookForPortHolders(device, roots);
    usleep(10000);
  }
  return look;
}

TEST(PortHolders, AProcessWithTheDeviceOpenIsNamedByItsIdAndCommand) {
  const Holder holder;
  ASSERT_GT(holder.Pid(), 0);
  const PortLook look = LookWhenRunning(holder.Device(), holder.Pid(), {"/proc", {}});
  ASSERT_EQ(look.Holders.size(), 1U) << holder.Device();
  EXPECT_EQ(look.Holders[0].Pid, holder.Pid());
  EXPECT_EQ(look.Holders[0].Name, "sleep");
  EXPECT_EQ(look.Holders[0].LockFile, "");
  EXPECT_FALSE(look.Holders[0].Stale);

  // Another name of the same device counts: it is matched by its number.
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string link = scratch.Path() + "/modem";
  std::filesystem::create_symlink(holder.Device(), link);
  EXPECT_EQ(LookForPortHolders(link, {"/proc", {}}).Holders.size(), 1U);
}

TEST(PortHolders, LockFilesNameTheirProcessOrAreStale) {
  const Holder holder;
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string& locks = scratch.Path();
  std::filesystem::create_directories(locks + "/a");
  std::filesystem::create_directories(locks + "/b");
  const std::string lockName = LockFileName(holder.Device());
  EXPECT_TRUE(lockName.starts_with("LCK..")) << lockName;
  LookWhenRunning(holder.Device(), holder.Pid());
  // The usual form: ten ASCII digits; the same process in a second
  // directory (often a link to the first) is listed once.
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", holder.Pid());
  std::ofstream(locks + "/a/" + lockName) << text;
  std::ofstream(locks + "/b/" + lockName) << text;
  PortLook look = LookForPortHolders(holder.Device(), {"/proc", {locks + "/a", locks + "/b"}});
  ASSERT_EQ(look.Holders.size(), 1U);
  EXPECT_EQ(look.Holders[0].Pid, holder.Pid());
  EXPECT_EQ(look.Holders[0].Name, "sleep");
  EXPECT_EQ(look.Holders[0].LockFile, locks + "/a/" + lockName);

  // A lock left by a process that is gone (an old binary one too).
  std::filesystem::remove(locks + "/b/" + lockName);
  const int gone = 0x3FFFFFF0;
  std::ofstream(locks + "/b/" + lockName, std::ios::binary)
      .write(reinterpret_cast<const char*>(&gone), sizeof gone);
  look = LookForPortHolders("/dev/orvantis-no-such-device", {"/proc", {locks + "/b"}});
  EXPECT_EQ(look.Holders.size(), 0U) << "another device's lock";
  look = LookForPortHolders(holder.Device(), {"/proc", {locks + "/b"}});
  ASSERT_EQ(look.Holders.size(), 2U) << "the stale lock and the descriptor";
  EXPECT_TRUE(look.Holders[0].Stale);
  EXPECT_EQ(look.Holders[0].Pid, gone);
  EXPECT_EQ(look.Holders[1].Pid, holder.Pid());
}

TEST(PortHolders, AFakeProcessTreeIsReadAsTheRealOne) {
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string& root = scratch.Path();
  std::filesystem::create_directories(root + "/4242/fd");
  std::filesystem::create_directories(root + "/77/fd");
  std::filesystem::create_directories(root + "/self/fd");  // not a process number
  std::ofstream(root + "/4242/comm") << "picocom\n";
  std::ofstream(root + "/77/comm") << "bash\n";
  // A device that is not there is matched by the links' text.
  std::filesystem::create_symlink("/dev/ttyS9-orvantis", root + "/4242/fd/3");
  std::filesystem::create_symlink("/dev/null", root + "/77/fd/0");
  std::filesystem::create_symlink("/dev/ttyS9-orvantis", root + "/self/fd/3");
  const PortLook look = LookForPortHolders("/dev/ttyS9-orvantis", {root, {}});
  ASSERT_EQ(look.Holders.size(), 1U);
  EXPECT_EQ(look.Holders[0].Pid, 4242);
  EXPECT_EQ(look.Holders[0].Name, "picocom");
}

// A setting that names the adapter by its lasting name (/dev/serial/by-id/)
// is locked as the ttyUSB it leads to, as every serial program locks it.
TEST(PortHolders, AByIdNameFindsTheLockFileOfTheDeviceItLeadsTo) {
  const Holder holder;
  ASSERT_GT(holder.Pid(), 0);
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string& root = scratch.Path();
  std::filesystem::create_directories(root + "/dev/serial/by-id");
  std::filesystem::create_directories(root + "/lock");
  std::ofstream(root + "/dev/ttyUSB0") << "";
  const std::string byId = root + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0";
  std::filesystem::create_symlink("../../ttyUSB0", byId);
  EXPECT_EQ(LockFileName(byId), "LCK..ttyUSB0");
  LookWhenRunning(holder.Device(), holder.Pid());
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", holder.Pid());
  std::ofstream(root + "/lock/LCK..ttyUSB0") << text;
  const PortLook look = LookForPortHolders(byId, {"/proc", {root + "/lock"}});
  ASSERT_EQ(look.Holders.size(), 1U);
  EXPECT_EQ(look.Holders[0].Pid, holder.Pid());
  EXPECT_EQ(look.Holders[0].LockFile, root + "/lock/LCK..ttyUSB0");
  EXPECT_FALSE(look.Holders[0].Stale);
}

// A descriptor's link is read as text first, and only a target under /dev is
// looked at: a process's file elsewhere (a stalled network or FUSE mount) is
// never asked about. Here the only way to the device from such a link is
// through a file system outside /dev, so a look there would count it.
TEST(PortHolders, OnlyADescriptorUnderDevIsLookedAt) {
  const Holder holder;
  ASSERT_GT(holder.Pid(), 0);
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string& root = scratch.Path();
  std::filesystem::create_directories(root + "/proc/31/fd");
  std::filesystem::create_directories(root + "/proc/32/fd");
  std::ofstream(root + "/proc/31/comm") << "rsync\n";
  std::ofstream(root + "/proc/32/comm") << "minicom\n";
  // A name of the device on another mount, as a stalled one would hold it.
  std::filesystem::create_symlink(holder.Device(), root + "/elsewhere");
  std::filesystem::create_symlink(root + "/elsewhere", root + "/proc/31/fd/4");
  std::filesystem::create_symlink(holder.Device(), root + "/proc/32/fd/5");
  const PortLook look = LookForPortHolders(holder.Device(), {root + "/proc", {}});
  ASSERT_EQ(look.Holders.size(), 1U) << holder.Device();
  EXPECT_EQ(look.Holders[0].Pid, 32);
  EXPECT_EQ(look.Holders[0].Name, "minicom");
}

}  // namespace

namespace {

TEST(PortHolders, ALockFileThatIsADeviceOrALinkIsNeverOpened) {
  const TempFolder scratch("ports");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string& locks = scratch.Path();
  // A link is not followed, even to a lock file that names a process: the
  // directory is anyone's to write, and a link may lead to a device.
  std::ofstream(locks + "/real") << "       123\n";
  std::filesystem::create_symlink(locks + "/real", locks + "/LCK..ttyS7");
  EXPECT_TRUE(LookForPortHolders("/dev/ttyS7", {"/nonexistent", {locks}}).Holders.empty());
  std::filesystem::remove(locks + "/LCK..ttyS7");
  std::filesystem::create_symlink("/dev/zero", locks + "/LCK..ttyS7");
  EXPECT_TRUE(LookForPortHolders("/dev/ttyS7", {"/nonexistent", {locks}}).Holders.empty());
}

}  // namespace
