#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/command_line/environment.h"
#include "core/console/backend.h"
#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "tavrin/agenda.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace pel::testing {

// Runs the agenda in a fresh directory on a scripted console. The run stops when the script
// is used up (the agenda then waits for a key that never comes) or when the agenda ends.
class AgendaRun {
 public:
  // `things` is the reminder file's content; without it the directory holds no file.
  explicit AgendaRun(const std::string* things = nullptr) {
    if (things) writeFile(dir_.path() / "things", *things);
  }
  explicit AgendaRun(const std::vector<std::string>& lines) {
    writeFile(dir_.path() / "things", fileOf(lines));
  }

  // Returns whether the agenda ended by itself (E or Q) rather than waiting for more keys.
  bool run(const std::string& systemDate, const std::string& commandLine, std::string_view keys = {}) {
    backend_.type(keys);
    try {
      runTavrin(console_, Environment{systemDate, commandLine});
    } catch (const InputEnded&) {
      return false;
    }
    return true;
  }

  ScriptedBackend& backend() { return backend_; }
  const Screen& screen() const { return console_.screen(); }
  std::string text() const { return console_.screen().text(); }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // The summary's lines from the day-number line down to the last line written.
  std::vector<std::string> summaryLines() const {
    std::vector<std::string> lines;
    int row = 1;
    while (row <= kScreenRows && screen().rowText(row).rfind("This is day #", 0) != 0) ++row;
    int last = kScreenRows;
    while (last >= row && screen().rowText(last).empty()) --last;
    for (; row <= last; ++row) lines.push_back(screen().rowText(row));
    return lines;
  }

  // The first row whose text is `text`, 0 when there is none.
  int rowOf(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (screen().rowText(row) == text) return row;
    }
    return 0;
  }

 private:
  TempDir dir_;
  ScriptedBackend backend_;
  Console console_{backend_};
};

}  // namespace pel::testing
