#include "core/platform/standard_answers.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

namespace pel {
namespace {

// An unbuffered stream buffer over a file descriptor: every piece goes out in write(2) calls,
// and a failed write fails the stream, so that a help text sent into a full disk is reported.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    std::streamsize written = 0;
    while (written < count) {
      const ssize_t done = ::write(fd_, bytes + written, static_cast<std::size_t>(count - written));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) break;
      written += done;
    }
    return written;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<int> answerCommandOptionsOnStandardStreams(const CommandOptions& options,
                                                         const CommandDescription& command) {
  if (options.request() == CommandOptions::Request::run) return std::nullopt;
  DescriptorBuffer outBuffer(STDOUT_FILENO);
  DescriptorBuffer errBuffer(STDERR_FILENO);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  return answerCommandOptions(options, command, out, err);
}

}  // namespace pel
