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
