/*
 * Makes destroying a PosixDos also run ReleaseSerial.
 */
#include "dos/PosixDos.h"

PosixDos::PosixDos() = default;
PosixDos::~PosixDos() {
  // The object's members are still alive here.
  ReleaseSerial();
}
