#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <random>
#include <string_view>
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

// A seeded model's run: for each seed from `firstSeed` on, draws a history of `length` steps
// (`draw(random, length)`) and plays it (`play(history)`: the broken invariant, or nothing); the
// first that fails is shrunk and reported with its seed and its shortest history (`shown`).
template <typename Draw, typename Play, typename Show>
void expectRandomHistoriesHold(std::string_view model, int firstSeed, int histories, int length, Draw&& draw,
                               Play&& play, Show&& shown) {
  std::cout << model << ": seeds " << firstSeed << " to " << firstSeed + histories - 1 << "\n";
  for (int seed = firstSeed; seed < firstSeed + histories; ++seed) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto history = draw(random, length);
    if (!play(history)) continue;
    const auto shortest = shrinkHistory(history, [&](const auto& steps) { return play(steps).has_value(); });
    ADD_FAILURE() << "seed " << seed << ": " << play(shortest).value_or("(passes once shrunk)")
                  << "\nshortest history:\n"
                  << shown(shortest);
    return;
  }
}

}  // namespace pel::testing
