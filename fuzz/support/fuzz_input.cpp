/*
 * Reports a failed expectation by printing the input and aborting, and gives harnesses file
 * helpers and a scratch directory. The directory is made on the first request for it and shared by
 * the whole process. Entering it saves the current directory, and leaving restores that, so
 * relative names given to the byte helpers resolve inside it only while an InWorkDirectory lives.
 */
#include "fuzz/support/fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/console/console.h"

namespace pel::fuzz {
namespace {

// Control bytes shown as \xNN so that the report names the input exactly.
void printEscaped(std::string_view input) {
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash is escaped too, as \x5c, so that a literal \x41 in the input can't be mistaken
    // for the byte 0x41.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
}

// The file services flush every rewrite and append to disk; on a memory file system that costs
// nothing, which keeps a harness at thousands of runs a second instead of hundreds.
std::filesystem::path baseDirectory() {
  std::error_code error;
  const std::filesystem::path memory{"/dev/shm"};
  // With the error code, a failed lookup gives false instead of throwing, and the temporary
  // directory is used.
  if (std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0) return memory;
  return std::filesystem::temp_directory_path();
}

class WorkDirectory {
 public:
  WorkDirectory() {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
    std::string pattern = (baseDirectory() / "pel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("pel fuzz: cannot make a working directory");
      std::abort();
    }
    path_ = pattern;
  }
  ~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

void fail(std::string_view expectation, std::string_view input) {
  std::fprintf(stderr, "\npel fuzz: expected %.*s\ninput (%zu bytes): \"",
               static_cast<int>(expectation.size()), expectation.data(), input.size());
  printEscaped(input);
  std::fputs("\"\n", stderr);
  std::abort();
}

bool typesAsItself(std::string_view text) {
  if (text.size() > Console::kMaxLineLength) return false;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
    // unsigned, the second.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a failed open or write, which the stream's destructor would swallow.
  if (!out.flush()) fail("the harness to write its input file", path.string());
}

const std::filesystem::path& workDirectory() {
  // abort() skips static destructors, so a failed expectation leaves this directory behind.
  static const WorkDirectory directory;
  return directory.path();
}

InWorkDirectory::InWorkDirectory() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(workDirectory());
}

InWorkDirectory::~InWorkDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace pel::fuzz
