#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "core/console/backend.h"

namespace pel {

// The tests' backend: replays keys from a script and keeps the screen it was last shown.
// In a script, "\r" is Enter, "\b" Backspace, and a special key is keys::special(code);
// `typed` turns "abc\r" into one key per character (UTF-8 sequences as one key).
// When the script is used up, waitKey throws InputEnded.
class ScriptedBackend : public Backend {
 public:
  ScriptedBackend() = default;
  explicit ScriptedBackend(std::string_view typed) { type(typed); }

  // Queues each character of `typed` as one key.
  void type(std::string_view typed);
  // Queues one key as it stands (for instance keys::special(keys::kScanLeft)).
  void press(std::string key);

  std::string waitKey(const Screen& screen) override;

  std::size_t keysLeft() const { return keys_.size(); }
  // How many times a key was waited for.
  int waits() const { return waits_; }
  // The screen as it was when a key was last waited for.
  const Screen& lastShown() const { return lastShown_; }

 private:
  std::deque<std::string> keys_;
  int waits_ = 0;
  Screen lastShown_;
};

}  // namespace pel
