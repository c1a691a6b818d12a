#include "dos/SerialModes.h"

#include <cerrno>

termios SerialModes::ForWriting(const termios& saved) {
  termios modes = saved;
  modes.c_oflag &= ~tcflag_t(OPOST);
  modes.c_lflag &= ~tcflag_t(ECHO);
  modes.c_cflag |= CLOCAL;
  modes.c_cflag &= ~tcflag_t(HUPCL);
  return modes;
}

termios SerialModes::ForRelease(const termios& saved) {
  termios modes = saved;
  modes.c_cflag &= ~tcflag_t(HUPCL);
  return modes;
}

int SerialModes::Hold(int fd) {
  if (tcgetattr(fd, &saved_) != 0) return errno;
  const termios writing = ForWriting(saved_);
  // At once, not after a drain: output another program left queued must not
  // hold the open up.
  if (tcsetattr(fd, TCSANOW, &writing) != 0) return errno;
  fd_ = fd;
  return 0;
}

int SerialModes::Release() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  tcflush(fd, TCIFLUSH);
  const termios released = ForRelease(saved_);
  return tcsetattr(fd, TCSANOW, &released) == 0 ? 0 : errno;
}
