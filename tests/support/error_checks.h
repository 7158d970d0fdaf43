#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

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

// Runs `action` and tells whether it raised the run-time error `number` with `saying` in its
// whole text (message, what it was about, the system's reason); a failure says what was raised
// instead. Used as EXPECT_TRUE(raisesError(number, saying, action)).
inline ::testing::AssertionResult raisesError(int number, std::string_view saying,
                                              const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    const std::string what = error.what();
    if (error.number() == number && what.find(saying) != std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised error " << error.number() << " (" << what
                                         << "), not error " << number << " saying \"" << saying << "\"";
  }
  return ::testing::AssertionFailure() << "raised nothing";
}

}  // namespace pel::testing
