#pragma once

#include <string>
#include <vector>

namespace pel::testing {

// Records of every shape around the date keys a day's rules compare, for tests that hold a
// quick judgement of records to the rules it stands for: each key, its neighbours and (where
// it fits) the same value written with blanks, a sign or a point, odd and marked keys, each with every
// kind code, `year`, the year after it, kinds written in other ways, no kind and no blank, and
// then the lines of generated reminder files.
std::vector<std::string> recordsAroundKeys(const std::vector<int>& keys, int year);

}  // namespace pel::testing
