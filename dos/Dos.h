#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// DOS error codes as the program reports them.
using DosError = std::uint16_t;
namespace DosErrors {
inline constexpr DosError kNone = 0;
inline constexpr DosError kFileNotFound = 2;
inline constexpr DosError kPathNotFound = 3;
inline constexpr DosError kNoFreeHandle = 4;
inline constexpr DosError kAccessDenied = 5;
inline constexpr DosError kInvalidHandle = 6;
inline constexpr DosError kShortRead = 100;   // a record read cut short by the end of file
inline constexpr DosError kShortWrite = 101;  // an incomplete write
inline constexpr DosError kWriteFault = 160;  // device error 150 + critical-error code 10
inline constexpr DosError kReadFault = 161;
inline constexpr DosError kGeneralFailure = 162;
}  // namespace DosErrors

// A value or the DOS error that kept it from being had.
template <class T>
struct DosResult {
  T Value{};
  DosError Error = DosErrors::kNone;
  bool Ok() const { return Error == DosErrors::kNone; }
};

using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;

// Bytes of an open file looked at in place (Dos::MapWindow): Data[0, Size)
// are the file's bytes from Offset on. Mapping and MappedSize are the
// service's own.
struct FileWindow {
  const char* Data = nullptr;
  std::size_t Size = 0;
  std::uint64_t Offset = 0;
  void* Mapping = nullptr;
  std::size_t MappedSize = 0;
};

// What the program asks of DOS. Names are DOS names ("C:\SF\CALLERS.LOG");
// each implementation decides what they stand for.
class Dos {
 public:
  virtual ~Dos() = default;

  // Files: an existing regular file, opened read-only and deny-none.
  virtual DosResult<FileHandle> OpenRead(std::string_view dosName) = 0;
  // Reads up to `size` bytes at the file position; 0 at the end of the file.
  virtual DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) = 0;
  virtual DosError Seek(FileHandle file, std::uint64_t offset) = 0;
  virtual DosResult<std::uint64_t> FileSize(FileHandle file) = 0;
  virtual DosError Close(FileHandle file) = 0;

  // Optional, for a reader that passes once over a large file without
  // copying it: up to `size` bytes from `offset` on, cut to the file's end.
  // No Data where the service has none to give: the reader reads instead.
  // The board may cut the file short meanwhile, so the bytes are looked at
  // only inside ScanWindow, which runs scan(context) and answers false when
  // the window lost bytes under it: the scan was stopped where it was.
  virtual FileWindow MapWindow(FileHandle /*file*/, std::uint64_t /*offset*/,
                               std::size_t /*size*/) {
    return {};
  }
  virtual void UnmapWindow(const FileWindow& /*window*/) {}
  virtual bool ScanWindow(const FileWindow& /*window*/, void (*scan)(void*), void* context) {
    scan(context);
    return true;
  }
  // Several windows scanned as ScanWindow scans one, at the same time where
  // the service can: scan(context, i) for windows[i], and whole[i] what
  // ScanWindow would answer for it; each window is unmapped as soon as its
  // scan is over, on the scan's own thread. Scans that run together share
  // nothing but what their context gives each; the first (i = 0) runs on
  // the caller's own thread.
  virtual void ScanAndUnmapWindows(const FileWindow* windows, std::size_t count,
                                   void (*scan)(void*, std::size_t), void* context, bool* whole) {
    for (std::size_t i = 0; i < count; ++i) {
      struct One {
        void (*Scan)(void*, std::size_t);
        void* Context;
        std::size_t Index;
        static void Run(void* self) {
          const auto& one = *static_cast<One*>(self);
          one.Scan(one.Context, one.Index);
        }
      } one{scan, context, i};
      whole[i] = ScanWindow(windows[i], &One::Run, &one);
      UnmapWindow(windows[i]);
    }
  }
  // How many windows are worth scanning at the same time.
  virtual std::size_t ScanLanes() const { return 1; }

  // Character devices (COM1..COM4): opened for output only, never created.
  virtual DosResult<FileHandle> OpenDevice(std::string_view dosName) = 0;
  // Hands the bytes to the device in one piece.
  virtual DosError WriteDevice(FileHandle device, std::string_view bytes) = 0;
  virtual DosError CloseDevice(FileHandle device) = 0;

  // Current drive and directory in DOS form, e.g. C:\BBS.
  virtual std::string CurrentDirectory() = 0;
  virtual DosError ChangeDirectory(std::string_view dosPath) = 0;

  virtual std::string EnvironmentValue(std::string_view name) = 0;
  virtual std::string SearchPathList(std::string_view fileName, std::string_view directories) = 0;
  virtual std::string FullPathName(std::string_view fileName) = 0;

  // Child programs: runs and waits; failures to start are not reported.
  virtual void RunProgram(std::string_view programPath, std::string_view commandTail) = 0;
  virtual std::uint16_t LastExitCode() = 0;      // termination type high byte, exit code low byte
  virtual std::uint64_t LargestFreeBlock() = 0;  // in 16-byte paragraphs
  virtual void ExchangeInterruptVectors() = 0;
};
