#pragma once

#include <string>
#include <string_view>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace pel::testing {

// A console fed from a key script, working in a fresh directory.
struct DialogHarness {
  TempDir dir;
  ScriptedBackend keys;
  Console console{keys};
};

inline std::string blankRows(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

}  // namespace pel::testing
