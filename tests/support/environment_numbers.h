#pragma once

#include <climits>
#include <cstdlib>

namespace pel::testing {

// A whole number a test takes from its environment (a seed, a size to run larger by hand): the
// variable's value when it is set to a number of at least `least`, else `otherwise`.
inline long fromEnvironment(const char* name, long otherwise, long least = LONG_MIN) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return otherwise;
  const long number = std::strtol(value, nullptr, 10);
  return number >= least ? number : otherwise;
}

}  // namespace pel::testing
