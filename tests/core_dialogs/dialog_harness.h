#pragma once

#include <string>
#include <string_view>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {

// A console fed from a key script, working in a fresh directory.
struct DialogHarness {
  TempDir dir;
  ScriptedBackend keys;
  Console console{keys};
};

// Rows from..to of the screen, each followed by a line end, trailing blanks removed.
inline std::string screenRows(const Screen& screen, int from, int to) {
  std::string rows;
  for (int row = from; row <= to; ++row) rows += screen.rowText(row) + "\n";
  return rows;
}

inline std::string blankRows(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// The file's lines as the programs write them, each ended with CR LF.
inline std::string fileOf(std::initializer_list<std::string_view> lines) {
  std::string content;
  for (std::string_view line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

}  // namespace pel::testing
