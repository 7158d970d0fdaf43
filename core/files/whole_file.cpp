#include "core/files/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/detail.h"
#include "core/files/temporary_files.h"

namespace pel::files {
namespace {

// How many names a new temporary file tries before the folder is taken to refuse them all.
constexpr int kNameAttempts = 100;
// The letters after the target's name: six of 62, as many as mkstemp's, from the system's
// random source, so that nobody can plant something at the next name beforehand.
constexpr std::size_t kChosenLetters = 6;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The random bytes come from the system a few hundred at a time: a sync names thousands of files.
class RandomBytes {
 public:
  unsigned char next() {
    if (used_ == bytes_.size()) refill();
    return bytes_[used_++];
  }

 private:
  void refill() {
    ssize_t got = -1;
    do {
      got = ::getrandom(bytes_.data(), bytes_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes_.size())) {
      // No random source: the clock's nanoseconds still differ between tries.
      auto seed =
          static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
      for (unsigned char& byte : bytes_) {
        byte = static_cast<unsigned char>(seed >> 33);
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      }
    }
    used_ = 0;
  }

  std::array<unsigned char, 256> bytes_{};
  std::size_t used_ = 256;
};

std::string chosenLetters() {
  // Each thread draws from its own, so that no lock is needed.
  thread_local RandomBytes random;
  std::string letters;
  // 248 of the 256 values of a byte spread evenly over the 62 letters; the rest are drawn again.
  constexpr unsigned kEven = 256 - 256 % kLetters.size();
  while (letters.size() < kChosenLetters) {
    const unsigned byte = random.next();
    if (byte < kEven) letters += kLetters[byte % kLetters.size()];
  }
  return letters;
}

void closeChecked(int fd, const std::string& path) {
  // After a failed close the descriptor is gone on Linux, so it is never closed twice.
  if (::close(fd) != 0 && errno != EINTR) throwSystemError(errno, path);
}

}  // namespace

bool isTemporaryNameOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 2 + kChosenLetters || !name.starts_with('.')) return false;
  if (name.substr(1, base.size()) != base || name[1 + base.size()] != '.') return false;
  const std::string_view chosen = name.substr(base.size() + 2);
  return std::all_of(chosen.begin(), chosen.end(),
                     [](char c) { return kLetters.find(c) != std::string_view::npos; });
}

void syncFolder(const std::string& folder) {
  const int fd = detail::openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

struct WholeFileWriter::State {
  // First of the members, so that they are there before the file and go after it.
  TemporaryFileGuard removedOnSignal;
  FileSizeSignalIgnored sizeLimitReported;
  std::string target;
  std::string temporary;
  std::string nameForErrors;
  FileAttributes attributes;
  Flush flush = Flush::now;
  int fd = -1;
  bool named = false;  // the new file took a name: nothing is left to remove

  ~State() {
    if (fd >= 0) ::close(fd);
    if (named || temporary.empty()) return;
    const EndingSignalsHeld held;
    ::unlink(temporary.c_str());
    forgetTemporaryFile(temporary);
  }
};

WholeFileWriter::WholeFileWriter(const std::string& target, FileAttributes attributes, Flush flush,
                                 AtName atName, const std::string& nameForErrors)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.nameForErrors = nameForErrors.empty() ? target : nameForErrors;
  state.target = atName == AtName::realFile ? realFileOf(target) : target;
  state.attributes = std::move(attributes);
  state.flush = flush;
  // The new file lies beside the target, so that the rename stays within one file system.
  const std::string stem = directoryOf(state.target) + "/." + baseNameOf(state.target) + ".";
  // A signal that would end the program waits until the file is registered for removal.
  const EndingSignalsHeld held;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Named in the state before it exists, so that whatever fails after its creation (even an
    // allocation) finds it there to remove.
    state.temporary = stem + chosenLetters();
    // Created exclusively, so that nothing planted at the name is ever opened or followed.
    state.fd = detail::openRetrying(state.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (state.fd >= 0) {
      registerTemporaryFile(state.temporary);
      return;
    }
    const int reason = errno;
    state.temporary.clear();
    if (reason != EEXIST) throwSystemError(reason, state.nameForErrors);
  }
  throwSystemError(EEXIST, state.nameForErrors);
}

WholeFileWriter::~WholeFileWriter() = default;
WholeFileWriter::WholeFileWriter(WholeFileWriter&&) noexcept = default;
WholeFileWriter& WholeFileWriter::operator=(WholeFileWriter&&) noexcept = default;

const std::string& WholeFileWriter::target() const { return state_->target; }
const std::string& WholeFileWriter::temporaryName() const { return state_->temporary; }
int WholeFileWriter::fd() const { return state_->fd; }

void WholeFileWriter::write(std::string_view data) { writeAll(state_->fd, data, state_->nameForErrors); }

void WholeFileWriter::complete() {
  State& state = *state_;
  // Given last, once every byte is in: a write by anyone but the superuser clears the set-id
  // bits again.
  giveAttributes(state.fd, state.attributes, state.nameForErrors);
  if (state.flush == Flush::now && ::fsync(state.fd) != 0) throwSystemError(errno, state.nameForErrors);
  const int fd = state.fd;
  state.fd = -1;
  closeChecked(fd, state.nameForErrors);
}

void WholeFileWriter::replace() {
  State& state = *state_;
  // No signal needs holding back here: once renamed, the temporary name is gone, and a handler
  // that removes it meanwhile removes nothing.
  if (::rename(state.temporary.c_str(), state.target.c_str()) != 0)
    throwSystemError(errno, state.nameForErrors);
  state.named = true;
  forgetTemporaryFile(state.temporary);
  if (state.flush == Flush::now) syncFolder(directoryOf(state.target));
}

bool WholeFileWriter::createAs(const std::string& name) {
  State& state = *state_;
  if (::renameat2(AT_FDCWD, state.temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwSystemError(errno, state.nameForErrors);
    // A file system without that kind of rename: a second hard link fails as well when the
    // name is taken.
    if (::link(state.temporary.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) return false;
      throwSystemError(errno, state.nameForErrors);
    }
    ::unlink(state.temporary.c_str());
  }
  state.named = true;
  forgetTemporaryFile(state.temporary);
  if (state.flush == Flush::now) syncFolder(directoryOf(name));
  return true;
}

void WholeFileWriter::commit() {
  complete();
  replace();
}

}  // namespace pel::files
