#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/errors/runtime_error.h"

namespace pel::testing {

// The number of the RuntimeError that `operation` raises, 0 when it raises none.
template <typename Operation>
int errorNumberOf(Operation&& operation) {
  try {
    operation();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

// Runs `action` and tells whether it raised the run-time error `number`; a failure says what
// was raised instead.
inline ::testing::AssertionResult raisesError(int number, const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    if (error.number() == number) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised error " << error.number() << " (" << error.what() << ")";
  }
  return ::testing::AssertionFailure() << "raised nothing";
}

}  // namespace pel::testing
