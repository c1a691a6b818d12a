/*
 * Destruction gives back a serial port that is still open.
 */
#include "posix/PosixDos.h"

PosixDos::PosixDos() = default;
PosixDos::~PosixDos() {
  ReleaseSerial();
}
