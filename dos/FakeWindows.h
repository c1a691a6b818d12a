#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "dos/FakeDos.h"
#include "dos/WindowSource.h"

// Windows over a FakeDos's open files, for the searches' tests: a copy of
// the bytes made at the mapping. Windows scanned together are scanned one
// after another here, in order, the caller's watch after each. The scan of a window that the file
// no longer wholly holds stops at once, as a real one faults at the first page that is gone.
class FakeWindows final : public WindowSource {
 public:
  explicit FakeWindows(FakeDos& dos) : dos_(dos) {}
  FakeWindows(const FakeWindows&) = delete;
  FakeWindows& operator=(const FakeWindows&) = delete;

  MappedWindow MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) override;
  void ScanAndUnmapWindows(MappedWindow* windows, std::size_t count, std::size_t lanes,
                           void (*scan)(void*, std::size_t), void (*watch)(void*),
                           void* context) override;
  std::size_t ScanLanes() const override { return Lanes; }
  bool ReadAsOneStream(FileHandle /*file*/, std::uint64_t /*offset*/) override { return OnADevice; }

  std::size_t Lanes = 1;
  // The files' bytes are to come from a device: ReadAsOneStream says yes.
  bool OnADevice = false;
  // Acts, as another program would, between a window's mapping and its scan.
  std::function<void(const FileWindow&)> BeforeScanWindow;
  // The most lanes a search asked for in one call.
  std::size_t MostLanesAsked = 0;
  int MappedWindows() const { return static_cast<int>(windows_.size()); }

 protected:
  void Unmap(const FileWindow& window) override { windows_.erase(window.Mapping); }

 private:
  // Each window's bytes, sized exactly, and the file it shows.
  struct Window {
    std::vector<char> Bytes;
    FileHandle File = kNoHandle;
  };
  FakeDos& dos_;
  std::map<const void*, Window> windows_;
};
