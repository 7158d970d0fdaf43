#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/reminder_generator.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::errorNumberOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Texts = std::vector<std::string>;

Texts linesOf(const LineList& list) {
  Texts lines;
  for (std::size_t i = 0; i < list.size(); ++i) lines.emplace_back(list[i]);
  return lines;
}

struct SplitCase {
  const char* name;
  std::string content;
  Texts expected;
  std::string rewritten;  // what a rewrite with no change writes
};

class LineLists : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The split must agree with readLine's, line ends of every kind included, and a rewrite that
// changes nothing must give the same lines ended with CR LF.
TEST_F(LineLists, SplitLikeWholeLineReadsAndRewriteEndsEveryLineWithCrLf) {
  const std::vector<SplitCase> cases{
      {"empty file", "", {}, ""},
      {"one CR LF line", "0101 YEAR Happy\r\n", {"0101 YEAR Happy"}, "0101 YEAR Happy\r\n"},
      {"LF only", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
      {"no final line end", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"CR inside a line is data", "a\rb\r\n", {"a\rb"}, "a\rb\r\n"},
      {"CR at the very end without LF", "a\r\nb\r", {"a", "b\r"}, "a\r\nb\r\r\n"},
      {"CR before CR LF", "a\r\r\n", {"a\r"}, "a\r\r\n"},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}, "\r\n\r\n\r\n"},
      {"NUL and high bytes",
       std::string("x\0y\xff\r\n", 6),
       {std::string("x\0y\xff", 4)},
       std::string("x\0y\xff\r\n", 6)},
      // Lines ending near and across the eight-byte words the split reads at once.
      {"line feeds at every offset",
       "1234567\n12345678\n\n\n123456789\n1\n",
       {"1234567", "12345678", "", "", "123456789", "1"},
       "1234567\r\n12345678\r\n\r\n\r\n123456789\r\n1\r\n"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("tolva", c.content);
    const LineList list = LineList::load("tolva");
    EXPECT_EQ(linesOf(list), c.expected);
    EXPECT_EQ(linesOf(list), readAllLines("tolva"));
    EXPECT_EQ(list.loaded(), c.content);
    rewriteLineList("tolva", list);
    EXPECT_EQ(readFile("tolva"), c.rewritten);
  }
}

TEST_F(LineLists, RewriteWritesReplacementsAndLeavesOutDroppedLinesInOrder) {
  writeFile("tolva", "0101 YEAR one\r\n0202 1991 two\n0303 YEAR three\r\n0404 MONT four\r\n0505 WEEK five");
  LineList list = LineList::load("tolva");
  list.replace(1, "xx0202 1991 two");
  list.drop(2);
  list.replace(4, "0505 WEEK five again");
  EXPECT_EQ(list[1], "xx0202 1991 two");
  EXPECT_TRUE(list.dropped(2));
  EXPECT_FALSE(list.dropped(3));
  EXPECT_EQ(list[2], "0303 YEAR three");  // a dropped line still reads as it was
  rewriteLineList("tolva", list);
  EXPECT_EQ(readFile("tolva"),
            "0101 YEAR one\r\nxx0202 1991 two\r\n0404 MONT four\r\n0505 WEEK five again\r\n");
}

// A file whose lines all end with CR LF is written from the block between the changed lines
// only: changes at its first and last lines and side by side must land exactly.
TEST_F(LineLists, ChangesInAFileOfCrLfLinesLandExactly) {
  const std::string content = "0101 YEAR one\r\n0202 1991 two\r\n0303 YEAR three\r\n0404 MONT four\r\n";
  struct ChangeCase {
    const char* name;
    std::vector<std::size_t> dropped;
    std::vector<std::size_t> replaced;  // each gets "new" and its index
    std::string rewritten;
  };
  const std::vector<ChangeCase> cases{
      {"first dropped", {0}, {}, "0202 1991 two\r\n0303 YEAR three\r\n0404 MONT four\r\n"},
      {"last dropped", {3}, {}, "0101 YEAR one\r\n0202 1991 two\r\n0303 YEAR three\r\n"},
      {"first and last replaced", {}, {0, 3}, "new 0\r\n0202 1991 two\r\n0303 YEAR three\r\nnew 3\r\n"},
      {"neighbours dropped and replaced", {1}, {2}, "0101 YEAR one\r\nnew 2\r\n0404 MONT four\r\n"},
      {"a replacement beyond the last line is ignored", {}, {9}, content},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("tolva", content);
    LineList list = LineList::load("tolva");
    EXPECT_TRUE(list.allEndWithCrLf());
    for (const std::size_t index : c.dropped) list.drop(index);
    for (const std::size_t index : c.replaced) list.replace(index, "new " + std::to_string(index));
    rewriteLineList("tolva", list);
    EXPECT_EQ(readFile("tolva"), c.rewritten);
  }
}

TEST_F(LineLists, DroppingEveryLineEmptiesTheFile) {
  writeFile("tolva", "zz1\r\nzz2\r\n");
  LineList list = LineList::load("tolva");
  list.drop(0);
  list.drop(1);
  rewriteLineList("tolva", list);
  EXPECT_EQ(readFile("tolva"), "");
}

TEST_F(LineLists, AMissingFileIsError53) {
  EXPECT_EQ(errorNumberOf([] { LineList::load("tolva"); }), error_number::kFileNotFound);
}

// A large generated file: every line as the whole-line reads give it, and an unchanged
// rewrite gives the file back byte for byte, since every generated line ends with CR LF.
TEST_F(LineLists, LargeFileSplitsAsLineReadsDoAndRewritesByteForByte) {
  const std::string content = bench::ReminderGenerator(7).lines(50'000);
  writeFile("tolva", content);
  const LineList list = LineList::load("tolva");
  ASSERT_EQ(list.size(), 50'000u);
  EXPECT_EQ(linesOf(list), readAllLines("tolva"));
  rewriteLineList("tolva", list);
  EXPECT_EQ(readFile("tolva"), content);
}

}  // namespace
}  // namespace pel
