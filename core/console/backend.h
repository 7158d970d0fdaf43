#pragma once

#include <stdexcept>
#include <string>

#include "core/console/screen.h"

namespace pel {

// Raised by a backend when no key will ever come (the piped input has ended). It is not a
// run-time error: programs let it pass so that the run ends normally with the last screen.
class InputEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "input ended"; }
};

// What paints the console model and delivers keys: the ncurses terminal, the non-interactive
// mode for piped input, or the scripted backend of the tests.
class Backend {
 public:
  virtual ~Backend() = default;

  // Shows `screen` (as far as this backend shows anything while the program runs) and blocks
  // until a key arrives. The key is given as read key gives it (see keys.h). Throws InputEnded
  // when no key will ever come.
  virtual std::string waitKey(const Screen& screen) = 0;
};

}  // namespace pel
