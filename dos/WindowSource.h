#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "dos/Dos.h"

// Bytes of an open file looked at in place: Data[0, Size) are the file's
// bytes from Offset on. Mapping and MappedSize are the source's own.
struct FileWindow {
  const char* Data = nullptr;
  std::size_t Size = 0;
  std::uint64_t Offset = 0;
  void* Mapping = nullptr;
  std::size_t MappedSize = 0;
};

// How many bytes a window asked for `size` bytes at `offset` shows of a file
// of `fileSize` bytes: cut to the file's end; none from the end on.
constexpr std::size_t WindowBytes(std::uint64_t fileSize, std::uint64_t offset, std::size_t size) {
  if (offset >= fileSize) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
}

class WindowSource;

// A window that gives its pages back when it goes, or sooner by Unmap. Its
// place and size stay readable after it is unmapped.
class MappedWindow {
 public:
  MappedWindow() = default;
  MappedWindow(WindowSource& source, const FileWindow& view) : source_(&source), view_(view) {}
  MappedWindow(MappedWindow&& other) noexcept
      : source_(std::exchange(other.source_, nullptr)), view_(other.view_) {}
  MappedWindow& operator=(MappedWindow&& other) noexcept {
    if (this != &other) {
      Unmap();
      source_ = std::exchange(other.source_, nullptr);
      view_ = other.view_;
    }
    return *this;
  }
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  ~MappedWindow() { Unmap(); }

  bool Mapped() const { return source_ != nullptr; }
  // The bytes, while the window is mapped.
  const char* Data() const { return Mapped() ? view_.Data : nullptr; }
  std::size_t Size() const { return view_.Size; }
  std::uint64_t Offset() const { return view_.Offset; }
  const FileWindow& View() const { return view_; }
  inline void Unmap();

 private:
  WindowSource* source_ = nullptr;
  FileWindow view_;
};

// Windows over a file that a Dos opened, for a reader that passes once over
// a large file without copying it. The board may cut the file short
// meanwhile, so the bytes are looked at only inside ScanAndUnmapWindows.
class WindowSource {
 public:
  virtual ~WindowSource() = default;

  // Up to `size` bytes from `offset` on, cut to the file's end (WindowBytes);
  // not mapped where the source has none to give: the reader reads instead.
  virtual MappedWindow MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) = 0;
  // Runs scan(context, i) for windows[i], on up to `lanes` at the same time
  // where the source can (one: each on the caller's own thread); a window that loses bytes under
  // its scan stops the scan where it was (the scan has then not returned: it notes its own end when
  // it gets there). Each window is unmapped as soon as its scan is over, on the scan's own thread.
  // Scans that run together share nothing but what their context gives each. watch(context) runs on
  // the caller's own thread after a scan ends and, while scans run on other threads, every few
  // milliseconds besides (the caller then scans nothing itself), so that the
  // caller can tell what has been read while it is read.
  virtual void ScanAndUnmapWindows(MappedWindow* windows, std::size_t count, std::size_t lanes,
                                   void (*scan)(void*, std::size_t), void (*watch)(void*),
                                   void* context) = 0;
  // How many windows are worth scanning at the same time; with one, each
  // scan runs on the caller's own thread.
  virtual std::size_t ScanLanes() const = 0;
  // Whether the file's bytes from `offset` on come fastest read front to
  // back in one stream, not in several windows at once: bytes that must come
  // from a device (not in memory, as far as a few samples tell), or by
  // request over a network or from a file system's own process, where
  // windows at once only multiply the seeks or the requests. Where the
  // answer is yes, the source has the system read the file ahead for that.
  virtual bool ReadAsOneStream(FileHandle file, std::uint64_t offset) = 0;

 protected:
  friend class MappedWindow;
  virtual void Unmap(const FileWindow& window) = 0;
};

inline void MappedWindow::Unmap() {
  if (source_ != nullptr) std::exchange(source_, nullptr)->Unmap(view_);
}
