#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace pel::testing {

// The seeded models' shrinking: drops steps one at a time as long as the history still fails
// (`fails` plays a history and tells whether it breaks an invariant), so that what is kept as a
// case is short enough to read.
template <typename Step, typename Fails>
std::vector<Step> shrinkHistory(std::vector<Step> history, Fails&& fails) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (std::size_t at = 0; at < history.size(); ++at) {
      std::vector<Step> shorter = history;
      shorter.erase(shorter.begin() + static_cast<long>(at));
      if (fails(shorter)) {
        history = std::move(shorter);
        smaller = true;
        break;
      }
    }
  }
  return history;
}

}  // namespace pel::testing
