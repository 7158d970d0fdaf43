/*
 * Pins down how a text file is split when read field by field and when read line by line, and
 * which error numbers the reader raises. The table tests write each content to one scratch file,
 * read it back through a helper until the end and compare the whole list, so a missing or extra
 * item fails as surely as a wrong one. The later tests use the reader directly, for failed opens,
 * reads past the end and the process-wide count of open files, which has to come back to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::errorNumberOf;
using testing::raisesError;
using testing::TempDir;
using testing::writeFile;

// The loop asks atEnd before each read because a read at the end raises error 62 instead of giving
// an empty field. An empty file therefore yields an empty list, while a lone line end yields one
// empty field.
std::vector<std::string> allFields(const std::string& content) {
  writeFile("book", content);
  TextFileReader reader("book");
  std::vector<std::string> fields;
  while (!reader.atEnd()) fields.push_back(reader.readField());
  return fields;
}

std::vector<std::string> allLines(const std::string& content) {
  writeFile("book", content);
  return readAllLines("book");
}

using Texts = std::vector<std::string>;

struct Case {
  const char* name;
  std::string content;
  Texts expected;
};

class FileReads : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the folder exists before the body runs and
  // outlasts every reader the body opens.
  TempDir dir;
};

TEST_F(FileReads, FieldsEndAtCommasLineEndsAndQuotes) {
  // The row with a NUL passes its length, 7, since a string built from the bare literal would stop
  // after the x.
  const Case cases[] = {
      {"two lines", "0101 YEAR Happy\r\n0000 DALY \r\n", {"0101 YEAR Happy", "0000 DALY "}},
      {"comma gives two records", "0315 YEAR Buy milk, eggs\r\n", {"0315 YEAR Buy milk", "eggs"}},
      {"two commas", "a,b,c\r\n", {"a", "b", "c"}},
      {"leading blanks skipped, trailing kept", "   abc  \r\n", {"abc  "}},
      {"tab is data", "\tabc\r\n", {"\tabc"}},
      {"quoted field holds commas", "\"x, y\"\r\n", {"x, y"}},
      {"after closing quote skip to comma", "\"x\" tail,next\r\n", {"x", "next"}},
      {"after closing quote skip to line end", "  \"x\" tail\r\nnext\r\n", {"x", "next"}},
      {"quote inside a field is data", "ab\"c,d\r\n", {"ab\"c", "d"}},
      {"unterminated quote ends at line end", "\"open, still\r\nnext\r\n", {"open, still", "next"}},
      {"comma at line end gives an empty field", "a,\r\nb\r\n", {"a", "", "b"}},
      {"empty lines are empty fields", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"blank line is one empty field", "   \r\n", {""}},
      {"LF alone ends a line", "a\nb\n", {"a", "b"}},
      {"lone CR is data", "a\rb\r\n", {"a\rb"}},
      {"CR before comma is data", "a\r,b\r\n", {"a\r", "b"}},
      {"final line without line end", "a\r\nlast", {"a", "last"}},
      {"lone CR at the very end is data", "a\r", {"a\r"}},
      {"empty file", "", {}},
      {"NUL is data", std::string("x\0y,z\r\n", 7), {std::string("x\0y", 3), "z"}},
      {"bytes above 127 are data", "\xe4\xff,\x80 \xa0\r\n", {"\xe4\xff", "\x80 \xa0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(allFields(c.content), c.expected) << c.name;
}

TEST_F(FileReads, AFieldLongerThan255IsCutAndContinuedByTheNextReads) {
  std::string line;
  // The letters cycle, so a character lost or repeated at a cut shows up: the second piece must
  // start with 'v' (255 % 26 is 21) and the third, of 90 characters, with 'q'.
  for (int i = 0; i < 600; ++i) line += static_cast<char>('a' + i % 26);
  const Texts expected = {line.substr(0, 255), line.substr(255, 255), line.substr(510), "next"};
  EXPECT_EQ(allFields(line + "\r\nnext\r\n"), expected);
}

TEST_F(FileReads, AFieldOfExactly255EndsItsLine) {
  const std::string line(255, 'q');
  // The delimiter right after the 255th character belongs to that field. Were it left for the next
  // read, an empty field would appear between the two lines, or before the x.
  EXPECT_EQ(allFields(line + "\r\n" + line + ",x\r\n"), (Texts{line, line, "x"}));
}

TEST_F(FileReads, ALongQuotedFieldIsCutToo) {
  const std::string inside(300, 'k');
  // The cut ends the quoted state: the second read starts at a k, not a quote, so the closing
  // quote is plain data and the rest is 45 characters plus that quote.
  EXPECT_EQ(allFields("\"" + inside + "\"\r\n"),
            (Texts{inside.substr(0, 255), inside.substr(255, 45) + "\""}));
}

TEST_F(FileReads, LinesKeepCommasAndQuotesAndAcceptEitherLineEnd) {
  const Case cases[] = {
      {"commas kept", "0315 YEAR milk, eggs\r\n", {"0315 YEAR milk, eggs"}},
      {"blanks and quotes kept", "  \"a\" b  \r\n", {"  \"a\" b  "}},
      {"mixed line ends", "a\r\nb\nc\rd\r\n\r\nlast", {"a", "b", "c\rd", "", "last"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"NUL and high bytes", std::string("\0\xfe\r\n", 4), {std::string("\0\xfe", 2)}},
  };
  for (const Case& c : cases) EXPECT_EQ(allLines(c.content), c.expected) << c.name;
}

TEST_F(FileReads, LinesAcrossBlockBoundariesComeOutWhole) {
  // Lengths that do not divide the block size put line ends, CRs and fields at every offset
  // of a block, and one line longer than several blocks makes the buffer grow.
  std::string content;
  Texts expected;
  for (int i = 0; i < 40000; ++i) {
    std::string line = std::to_string(i) + " YEAR " + std::string(static_cast<std::size_t>(i % 23), 'r');
    expected.push_back(line);
    content += line + "\r\n";
    if (i == 20000) {
      // 307,200 characters ended by LF alone, placed mid-file so that the 19,999 lines after it
      // show that reading carries on correctly.
      const std::string huge(std::size_t{300} * 1024, 'h');
      expected.push_back(huge);
      content += huge + "\n";
    }
  }
  EXPECT_EQ(allLines(content), expected);
}

TEST_F(FileReads, AMissingFileIsError53NamingIt) {
  EXPECT_TRUE(raisesError(error_number::kFileNotFound, "File not found: tolva",
                          [] { TextFileReader reader("tolva"); }));
  EXPECT_EQ(errorNumberOf([] { readAllLines("things"); }), error_number::kFileNotFound);
  // Neither failed open may leave an entry in the count.
  EXPECT_EQ(openFileCount(), 0);
}

TEST_F(FileReads, ADirectoryCannotBeRead) {
  std::filesystem::create_directory("tolva");
  EXPECT_THROW(readAllLines("tolva"), RuntimeError);
  EXPECT_EQ(openFileCount(), 0);
}

TEST_F(FileReads, ReadingPastTheEndIsAnError) {
  writeFile("book", "only\r\n");
  TextFileReader reader("book");
  EXPECT_EQ(reader.readLine(), "only");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(errorNumberOf([&] { reader.readLine(); }), 62);
  EXPECT_EQ(errorNumberOf([&] { reader.readField(); }), 62);
}

TEST_F(FileReads, TheRegistryKnowsWhatIsOpenAndClosesIt) {
  writeFile("tolva", "a\r\nb\r\n");
  writeFile("things", "c\r\n");
  {
    TextFileReader first("tolva");
    TextFileReader second("things");
    EXPECT_EQ(openFileCount(), 2);
    second.close();
    EXPECT_EQ(openFileCount(), 1);
    // Moving hands over the open file and its place in the count, so the count stays 1 and the
    // moved-from reader's destructor must not lower it again.
    TextFileReader moved = std::move(first);
    EXPECT_EQ(openFileCount(), 1);
    EXPECT_EQ(moved.readLine(), "a");
  }
  EXPECT_EQ(openFileCount(), 0);

  TextFileReader abandoned("tolva");
  EXPECT_EQ(abandoned.readField(), "a");
  closeAllFiles();
  EXPECT_EQ(openFileCount(), 0);
  // The reader object outlives its file here: after closeAllFiles, both reading and asking for the
  // end raise 52, not the 62 of a read past the end.
  EXPECT_EQ(errorNumberOf([&] { abandoned.readField(); }), 52);
  EXPECT_EQ(errorNumberOf([&] { abandoned.atEnd(); }), 52);
  abandoned.close();  // closing twice is harmless
}

}  // namespace
}  // namespace pel
