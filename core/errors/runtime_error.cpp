/*
 * Builds the numbered run-time errors and their texts. A system failure enters through
 * throwSystemError, whose errno is turned into an error number; the constructor then looks up that
 * number's text and joins the detail and the system's reason to it.
 */
#include "core/errors/runtime_error.h"

#include <cerrno>
#include <cstring>

namespace pel {
namespace {

// An empty detail and a zero errno each leave their part out, so number 6 alone gives plain
// "Overflow".
std::string fullMessage(int number, std::string_view detail, int systemError) {
  std::string text = errorMessage(number);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  if (systemError != 0) {
    text += " (";
    text += std::strerror(systemError);
    text += ")";
  }
  return text;
}

// Several errnos share one number, so a caller that must tell EACCES from EROFS asks
// systemError(), which keeps the original value.
int numberForErrno(int errnum) {
  switch (errnum) {
    case ENOENT:
      return error_number::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return error_number::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error_number::kDiskFull;
    case EIO:
      return error_number::kDeviceIoError;
    default:
      return error_number::kPathFileAccessError;
  }
}

}  // namespace

RuntimeError::RuntimeError(int number, std::string_view detail, int systemError)
    : std::runtime_error(fullMessage(number, detail, systemError)),
      number_(number),
      systemError_(systemError),
      message_(errorMessage(number)) {}

std::string errorMessage(int number) {
  switch (number) {
    case error_number::kIllegalFunctionCall:
      return "Illegal function call";
    case error_number::kOverflow:
      return "Overflow";
    case error_number::kOutOfMemory:
      return "Out of memory";
    case error_number::kBadFileNumber:
      return "Bad file number";
    case error_number::kFileNotFound:
      return "File not found";
    case error_number::kInputPastEnd:
      return "Input past end";
    case error_number::kDeviceIoError:
      return "Device I/O error";
    case error_number::kDiskFull:
      return "Disk full";
    case error_number::kPermissionDenied:
      return "Permission denied";
    case error_number::kPathFileAccessError:
      return "Path/File access error";
    // A number without a text still gives a usable message instead of failing while an error is
    // being reported.
    default:
      return "Unprintable error";
  }
}

void throwIllegalFunctionCall(std::string_view detail) {
  throw RuntimeError(error_number::kIllegalFunctionCall, detail);
}

void throwSystemError(int errnum, std::string_view fileName) {
  throw RuntimeError(numberForErrno(errnum), fileName, errnum);
}

}  // namespace pel
