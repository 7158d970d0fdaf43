#include "core/command_line/standard_answers.h"

#include <unistd.h>

#include <cerrno>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/errors/exit_status.h"

namespace pel {
namespace {

// A stream buffer over a file descriptor, holding up to `size` bytes before it writes them;
// with size 0 every piece goes out in write(2) calls at once. Its room is taken at the first
// byte and not cleared (a run that writes nothing, or only a line, pays nothing for it). A
// failed write fails the stream.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int fd, std::size_t size) : fd_(fd), size_(size) {}
  ~DescriptorBuffer() override { sync(); }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    makeRoom();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    if (pptr() != epptr()) {
      *pptr() = byte;
      pbump(1);
      return c;
    }
    return writeAll(&byte, 1) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    makeRoom();
    if (count <= epptr() - pptr()) {
      traits_type::copy(pptr(), bytes, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    if (!drain()) return 0;
    return writeAll(bytes, static_cast<std::size_t>(count)) ? count : 0;
  }

  int sync() override { return drain() ? 0 : -1; }

 public:
  // The system's reason for the first write that failed; 0 while none has.
  int failure() const { return failure_; }

 private:
  void makeRoom() {
    if (room_ || size_ == 0) return;
    room_ = std::make_unique_for_overwrite<char[]>(size_);
    setp(room_.get(), room_.get() + size_);
  }

  bool drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending == 0) return true;
    const bool written = writeAll(pbase(), pending);
    setp(pbase(), epptr());
    return written;
  }

  bool writeAll(const char* bytes, std::size_t count) {
    std::size_t written = 0;
    while (written < count) {
      const ssize_t done = ::write(fd_, bytes + written, count - written);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        if (failure_ == 0) failure_ = done < 0 ? errno : ENOSPC;
        return false;
      }
      written += static_cast<std::size_t>(done);
    }
    return true;
  }

  int fd_;
  std::size_t size_;
  std::unique_ptr<char[]> room_;
  int failure_ = 0;
};

// A read buffer over a file descriptor, its room taken at the first read (most runs read
// nothing); a failed read ends the input.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!space_) space_ = std::make_unique_for_overwrite<char[]>(kSize);
    ssize_t got = 0;
    do {
      got = ::read(fd_, space_.get(), kSize);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(space_.get(), space_.get(), space_.get() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kSize = std::size_t{64} * 1024;
  int fd_;
  std::unique_ptr<char[]> space_;
};

}  // namespace

struct StandardStreams::Buffers {
  DescriptorInput in{STDIN_FILENO};
  DescriptorBuffer out{STDOUT_FILENO, std::size_t{64} * 1024};
  DescriptorBuffer err{STDERR_FILENO, 0};
};

StandardStreams::StandardStreams()
    : buffers_(std::make_unique<Buffers>()),
      in_(std::make_unique<std::istream>(&buffers_->in)),
      out_(std::make_unique<std::ostream>(&buffers_->out)),
      err_(std::make_unique<std::ostream>(&buffers_->err)) {}

StandardStreams::~StandardStreams() { out_->flush(); }

std::istream& StandardStreams::in() { return *in_; }
std::ostream& StandardStreams::out() { return *out_; }
std::ostream& StandardStreams::err() { return *err_; }

int StandardStreams::outputFailure() {
  out_->flush();
  return buffers_->out.failure();
}

std::optional<int> answerCommandOptionsOnStandardStreams(const CommandOptions& options,
                                                         const ReminderProgram& program,
                                                         const ClosedStandardDescriptors& closed) {
  using Request = CommandOptions::Request;
  if (options.request() == Request::run) return std::nullopt;
  StandardStreams streams;
  const std::optional<int> status = answerCommandOptions(options, program, streams.out(), streams.err());
  // Written into /dev/null, put there only to keep files off the closed descriptor.
  const bool wroteOutput = options.request() == Request::help || options.request() == Request::version;
  if (!status || !wroteOutput || !closed.output) return status;
  if (!closed.error) streams.err() << program.name << ": standard output is closed; nothing was written\n";
  return *status != exit_status::kSucceeded ? *status : exit_status::kFailed;
}

}  // namespace pel
