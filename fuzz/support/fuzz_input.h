#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/console/screen.h"

// What the harnesses share: the input as text, a failed expectation that the fuzzer reports
// as a crash, and a private working directory for the harnesses that touch files.
namespace pel::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Prints what was expected and of which input, then aborts, which libFuzzer records as a
// crash with the input saved beside it.
[[noreturn]] void fail(std::string_view expectation, std::string_view input);

inline void expect(bool holds, std::string_view expectation, std::string_view input) {
  if (!holds) fail(expectation, input);
}

// The console never leaves its cursor outside the scrolling window or the screen's columns.
inline void expectCursorInWindow(const Screen& screen, std::string_view input) {
  expect(screen.cursorRow >= screen.windowTop && screen.cursorRow <= screen.windowBottom &&
             screen.cursorColumn >= 1 && screen.cursorColumn <= kScreenColumns,
         "the cursor inside the window", input);
}

// Whether typing `text` at a prompt gives back `text` itself: printable ASCII only (control
// keys are not typed into a line) and no longer than a prompted line may be.
bool typesAsItself(std::string_view text);

// The whole content of a file, and a file made to hold exactly `bytes`.
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// A fresh directory below the system's temporary folder for the whole run, removed when the
// run ends normally: what a harness's files are made in.
const std::filesystem::path& workDirectory();

// Makes the work directory the current one for the object's life. The programs open their
// reminder files by name in the current directory; libFuzzer itself names its corpus and
// crash files relative to the directory it was started in, so this is never left changed.
class InWorkDirectory {
 public:
  InWorkDirectory();
  ~InWorkDirectory();
  InWorkDirectory(const InWorkDirectory&) = delete;
  InWorkDirectory& operator=(const InWorkDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace pel::fuzz
