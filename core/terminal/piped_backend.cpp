/*
 * Supplies keys from a descriptor by feeding raw reads to a decoder that keeps leftovers between
 * calls, and writes byte strings out whole despite partial writes.
 */
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/terminal/terminal.h"

namespace pel::terminal {

std::string PipedBackend::waitKey(const Screen& /*screen*/) {
  std::array<char, 4096> chunk{};
  while (true) {
    // Asked again after the end is seen, so a cut sequence still comes out before InputEnded.
    if (auto key = decoder_.next(ended_)) return std::move(*key);
    if (ended_) throw InputEnded{};
    const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
    if (count > 0) {
      decoder_.feed(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    } else if (count == 0 || errno != EINTR) {
      // A read error is treated as the end: no key will come either way.
      ended_ = true;
    }
  }
}

int writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress and no errno to report; looping again could spin forever.
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

}  // namespace pel::terminal
