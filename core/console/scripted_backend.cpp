/*
 * Feeds queued keys to the console one per wait, in the order they were added.
 */
#include "core/console/scripted_backend.h"

#include <algorithm>
#include <utility>

#include "core/text/glyphs.h"

namespace pel {

void ScriptedBackend::type(std::string_view typed) {
  for (std::size_t position = 0; position < typed.size();) {
    // Taking at least one byte keeps the loop moving.
    const std::size_t length = std::max<std::size_t>(1, glyphs::sequenceLength(typed, position));
    keys_.emplace_back(typed.substr(position, length));
    position += length;
  }
}

void ScriptedBackend::press(std::string key) { keys_.push_back(std::move(key)); }

std::string ScriptedBackend::waitKey(const Screen& screen) {
  // Count and screen are recorded first, so they are current even when InputEnded is thrown.
  ++waits_;
  lastShown_ = screen;
  if (keys_.empty()) throw InputEnded();
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace pel
