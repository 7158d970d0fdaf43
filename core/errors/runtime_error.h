#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pel {

// Run-time error numbers as the programs know them.
namespace error_number {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
}  // namespace error_number

// A numbered run-time error. Every failure of the console, file, shell and calendar services
// is one of these, thrown and never returned. what() gives the whole message, for instance
// "Permission denied: tolva (Read-only file system)"; message() gives the error's own text
// ("Permission denied") and systemError() the errno behind it (0 when there is none).
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::string_view detail = {}, int systemError = 0);

  int number() const noexcept { return number_; }
  int systemError() const noexcept { return systemError_; }
  const std::string& message() const noexcept { return message_; }

 private:
  int number_;
  int systemError_;
  std::string message_;
};

// The error's own text: 5 "Illegal function call", 53 "File not found", ...
std::string errorMessage(int number);

[[noreturn]] void throwIllegalFunctionCall(std::string_view detail = {});
// Maps errno onto a run-time error (ENOENT 53, EACCES/EPERM/EROFS 70, ENOSPC/EDQUOT/EFBIG 61,
// EIO 57, anything else 75) whose message names `fileName` and the system's reason.
[[noreturn]] void throwSystemError(int errnum, std::string_view fileName);

}  // namespace pel
