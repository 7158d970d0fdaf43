// Inputs the fuzzers found faults with, kept so that the faults stay mended.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/console/keys.h"
#include "core/terminal/terminal.h"
#include "tests/support/decoded_keys.h"

namespace pel::terminal {
namespace {

using testing::BytesCase;
using testing::decodeAll;

class LongKeyNumbers : public ::testing::TestWithParam<BytesCase> {};

// The number of an "ESC [ n ~" sequence was gathered in an int without a bound, so a long one
// overflowed (undefined behaviour; in practice it wrapped round and could name a real key).
TEST_P(LongKeyNumbers, AreUnknownKeysAndLeaveTheRestAlone) {
  EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Fuzzed, LongKeyNumbers,
    ::testing::Values(
        // As the fuzzer found it, behind a few typed keys and a cut sequence.
        BytesCase{"FoundByTheFuzzer",
                  "aB\x7f\x1b[1\x7f\x1b[4777707777~",
                  // ESC [ that starts no sequence is Alt held with "[".
                  {"a", "B", std::string(1, keys::kBackspace), keys::special(0), "1",
                   std::string(1, keys::kBackspace), keys::special(0)}},
        // 2^32 + 3: wrapped round, this was Delete.
        BytesCase{"WouldWrapToDelete", "\x1b[4294967299~", {keys::special(0)}},
        BytesCase{"FollowedByTypedText", "\x1b[99999999999999~ok", {keys::special(0), "o", "k"}},
        // Zeros in front are no longer number: still Delete and F10.
        BytesCase{"LeadingZerosStillNameTheKey",
                  "\x1b[00000000003~\x1b[000021~",
                  {keys::special(keys::kScanDelete), keys::special(keys::kScanF1 + 9)}}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pel::terminal
