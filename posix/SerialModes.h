#pragma once

#include <termios.h>

// The settings of a terminal device while the program writes commands to it,
// and the way back. One object owns the saved settings of one device from
// Hold to Release.
class SerialModes {
 public:
  // For the commands: bytes out as written (no CR added before LF), no echo
  // of the modem's replies back to it, and the modem lines ignored, so that
  // neither a missing carrier nor the last close hangs up the modem.
  static termios ForWriting(const termios& saved);
  // What the device gets back: its own settings, except that HUPCL stays
  // cleared, since dropping DTR on the last close puts the modem on hook.
  static termios ForRelease(const termios& saved);

  SerialModes() = default;
  SerialModes(const SerialModes&) = delete;
  SerialModes& operator=(const SerialModes&) = delete;
  ~SerialModes() { Release(); }

  // Saves the settings of `fd` and applies ForWriting. 0 or the errno.
  int Hold(int fd);
  // Drops the replies waiting and applies ForRelease; once. 0 or the errno.
  int Release();
  bool Holding() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  termios saved_{};
};
