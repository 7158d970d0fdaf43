#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

// Counts of line texts, for the multiset comparisons of the sync: the reminder file may hold
// the same line more than once, and each occurrence is matched on its own.
namespace pel::sync::detail {

using LineCounts = std::unordered_map<std::string_view, std::size_t>;

// Takes one occurrence of `line` from the counts; false when none is left.
inline bool takeOne(LineCounts& counts, std::string_view line) {
  const auto found = counts.find(line);
  if (found == counts.end() || found->second == 0) return false;
  --found->second;
  return true;
}

}  // namespace pel::sync::detail
