#pragma once

// A pseudo-terminal pair standing for the modem: the test holds the master
// and reads what the port sends; the program opens the slave by its name.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

struct ModemLine {
  int Master = -1;
  int Slave = -1;
  std::string SlavePath;

  // Set up as a sysop's port may be: output translation, echo and hang-up on
  // close on, the modem lines heeded.
  ModemLine() {
    char name[64];
    if (openpty(&Master, &Slave, name, nullptr, nullptr) != 0) std::abort();
    // A program started by the test must not inherit our ends of the line.
    fcntl(Master, F_SETFD, FD_CLOEXEC);
    fcntl(Slave, F_SETFD, FD_CLOEXEC);
    SlavePath = name;
    termios modes = Modes();
    modes.c_oflag |= OPOST | ONLCR;
    modes.c_lflag |= ECHO;
    modes.c_cflag |= HUPCL;
    modes.c_cflag &= ~tcflag_t(CLOCAL);
    tcsetattr(Master, TCSANOW, &modes);
  }
  ~ModemLine() {
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  termios Modes() const {
    termios modes{};
    tcgetattr(Master, &modes);
    return modes;
  }
  // Everything that has arrived at the master by now.
  std::string Received() const {
    std::string bytes;
    pollfd ready{Master, POLLIN, 0};
    char buffer[4096];
    while (poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t count = read(Master, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  // A modem holding its flow control: the line takes nothing more. Filled
  // without output translation, as the program writes: a pair filled with it
  // finds room again once translation is turned off. The pair moves bytes on
  // a moment later, so full is when a round after a pause takes nothing.
  void FillUntilFull() const {
    termios modes = Modes();
    modes.c_oflag &= ~tcflag_t(OPOST);
    tcsetattr(Master, TCSANOW, &modes);
    const int writer = open(SlavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const std::string block(4096, 'x');
    for (bool took = true; took;) {
      took = false;
      while (write(writer, block.data(), block.size()) > 0) took = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(writer);
  }
};
