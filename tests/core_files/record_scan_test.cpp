/*
 * Holds RecordScan to the records that TextFileReader's field reads give for the same bytes. A
 * content string goes into the file "book", fieldsRead makes the expected list from it, and the
 * scan then reads it whole and in 3 and 7 parts while expectSameRecords compares. The contents are
 * hand-picked edge cases, seeded random bytes and generated reminder lines. The last three tests
 * turn to the two callbacks, a missing file and an exception thrown out of a callback.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/reminder_generator.h"
#include "core/errors/runtime_error.h"
#include "core/files/record_scan.h"
#include "core/files/text_file.h"
#include "tests/support/error_checks.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::errorNumberOf;
using testing::TempDir;
using testing::writeFile;
using Texts = std::vector<std::string>;

// What the field reads give, one after another: the behaviour the scan must match.
Texts fieldsRead(const std::string& path) {
  TextFileReader reader(path);
  Texts fields;
  while (!reader.atEnd()) fields.emplace_back(reader.readFieldView());
  return fields;
}

Texts recordsScanned(const std::string& path) {
  RecordScan scan(path);
  Texts records;
  // The first callback judges a record by its start and the second takes it, so a judge that says
  // yes to everything yields the full list.
  scan.forEach([](std::string_view) { return true; }, [&](std::string_view record) { records.emplace_back(record); });
  return records;
}

// The records of the file read in `count` parts, one part after another.
Texts recordsScannedInParts(const std::string& path, std::size_t count) {
  const RecordScan scan(path);
  Texts records;
  // The parts go in file order into one list, so a record lost, split or read twice where two
  // parts meet shows up as a difference from the field reads.
  for (const RecordScan::Part& part : scan.parts(count)) {
    scan.forEachIn(part, [](std::string_view) { return true; }, [&](std::string_view record) { records.emplace_back(record); });
  }
  return records;
}

// Reports the first difference rather than two huge lists. The file read whole and read in
// parts gives the same records.
void expectSameRecords(const std::string& content, const std::string& what) {
  writeFile("book", content);
  const Texts expected = fieldsRead("book");
  // 0 stands for the whole read through forEach; 3 and 7 go through parts().
  for (const std::size_t parts : {0, 3, 7}) {
    const Texts scanned = parts == 0 ? recordsScanned("book") : recordsScannedInParts("book", parts);
    // The sizes must agree before the loop indexes both lists by the same i. A failed ASSERT
    // leaves just this helper, so the calling test goes on with its next content.
    ASSERT_EQ(scanned.size(), expected.size()) << what << ", in " << parts << " parts";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(scanned[i], expected[i]) << what << ", in " << parts << " parts: record " << i;
    }
  }
}

// splitmix64, so that every machine makes the same files.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Gives a number from 0 to bound - 1; bound must not be 0, as it is a divisor. A call moves the
  // state on, so adding or reordering calls changes the content that a seed stands for.
  std::uint64_t below(std::uint64_t bound) {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) % bound;
  }

 private:
  std::uint64_t state_;
};

// Bytes that matter to the split come often, and now and then a long run of one of them, so
// that fields get cut, quotes stay open and lines outgrow the scan's buffer.
std::string randomContent(Random& random, std::size_t size) {
  using namespace std::string_view_literals;
  // The sv suffix takes the length from the literal. Built from a plain char pointer, the view
  // would end at the \x00 and lose that byte and the \xff after it.
  static constexpr std::string_view kBytes = " ,\"\r\n\n0123YEAR DALY\t\x00\xff"sv;
  std::string content;
  while (content.size() < size) {
    if (random.below(200) == 0) {
      // Seven runs in eight stay below 600 bytes, around the 255 at which a field is cut; the
      // eighth kind reaches up to 399,999, past the 262,144 of the buffer. The result can
      // therefore be far longer than the size asked for. The length is drawn in a statement of its
      // own because the evaluation order of arguments is unspecified, and two draws in one call
      // could differ between compilers.
      const std::size_t run = random.below(random.below(8) == 0 ? 400'000 : 600);
      content.append(run, kBytes[random.below(kBytes.size())]);
    } else {
      content += kBytes[random.below(kBytes.size())];
    }
  }
  return content;
}

class RecordScans : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(RecordScans, GiveTheFieldReadsOfEdgeCaseFiles) {
  const std::string longLine(300'000, 'x');
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"one line end", "\r\n"},
      {"ordinary lines", "0101 YEAR Happy\r\n0000 DALY \r\n0315 2024 Dentist\r\n"},
      {"comma at line end", "a,\r\nb,\n"},
      {"quotes", "\"x, y\"\r\n\"x\" tail,next\r\n  \"x\" tail\r\n\"open, still\r\nab\"c,d\r\n"},
      {"leading blanks and blank lines", "   abc  \r\n   \r\n\r\n \r\n"},
      {"lone CR is data, a last CR too", "a\rb\r\nlast\r"},
      {"last line without line end", "0315 2024 x\r\n0315 2024 y"},
      // The file's end after a comma starts no field, unlike a line end after one.
      {"comma at the file's end", "a,\r\nb,c,"},
      {"quoted field and comma at the file's end", "\"x\" tail,"},
      {"blank after a comma at the file's end", "a, "},
      {"field of 255, 256 and 600", std::string(255, 'a') + "\r\n" + std::string(256, 'b') + "\n" +
                                        std::string(600, 'c') + ",d\r\n"},
      {"cut field followed by blanks", std::string(255, 'a') + "   b\r\n"},
      {"quoted field of 300", "\"" + std::string(300, 'q') + "\",z\r\n"},
      {"line longer than the buffer", longLine + "\r\n0315 2024 after\r\n"},
      {"long line of fields", [] {
         std::string line;
         // Over 700,000 bytes without a line end span more than two buffers, and the number in a
         // field tells which one went missing or came twice.
         for (int i = 0; line.size() < 700'000; ++i) line += "0315 2024 field " + std::to_string(i) + ",";
         return line + "\r\nnext\r\n";
       }()},
      {"long blank run", std::string(600'000, ' ') + "x\r\n" + std::string(600'000, ' ') + "\r\n"},
      {"closing quote then a long tail", "\"q\"" + longLine + ",after\r\n\"q\"" + longLine + "\r\nnext"},
      {"open quote over a long line", "\"" + longLine + "\r\n"},
      {"long line ended by CR LF at the buffer's end", std::string(256 * 1024 - 1, 'y') + "\r\nz\r\n"},
      {"long line ending in a CR and no line feed", longLine + "\r"},
  };
  for (const auto& c : cases) expectSameRecords(c.content, c.name);

  // A full-length field, then its comma, and an overlong field, each starting a few bytes
  // either side of a field's length before the end of the scan's 256 KiB buffer, behind a run
  // of empty fields.
  constexpr std::size_t kFieldStartBeforeTheBufferEnds = 256 * 1024 - 1 - 255;
  // The starts run from 261,885 to 261,891. From the middle one, 261,888, the 255 letters end at
  // offset 262,142 and the comma is the buffer's last byte, 262,143; one step later the comma
  // falls outside.
  for (std::size_t start = kFieldStartBeforeTheBufferEnds - 3; start <= kFieldStartBeforeTheBufferEnds + 3; ++start) {
    expectSameRecords(std::string(start, ',') + std::string(255, 'a') + ",b\r\n",
                      "full-length field from " + std::to_string(start));
    // The opening quote moves the 255 letters one byte on, and the x is a tail between the closing
    // quote and the comma.
    expectSameRecords(std::string(start, ',') + "\"" + std::string(255, 'a') + "\"x,b\r\n",
                      "full-length quoted field from " + std::to_string(start));
    expectSameRecords(std::string(start, ',') + std::string(1000, 'a') + "\r\n",
                      "overlong field from " + std::to_string(start));
  }
}

TEST_F(RecordScans, GiveTheFieldReadsOfRandomFiles) {
  const struct {
    std::uint64_t seed;
    std::size_t size;
  } cases[] = {{1, 100}, {2, 4'000}, {3, 70'000}, {4, 300'000}, {5, 1'200'000}, {6, 2'000'000}};
  for (const auto& c : cases) {
    // A new generator per case makes its content depend on its own seed and size alone, so a
    // failing seed can be rerun without the others.
    Random random(c.seed);
    expectSameRecords(randomContent(random, c.size), "seed " + std::to_string(c.seed));
  }
}

TEST_F(RecordScans, GiveTheFieldReadsOfGeneratedReminderFiles) {
  for (const bench::Mix mix :
       {bench::Mix::everyday, bench::Mix::lifetime, bench::Mix::paged, bench::Mix::crowded}) {
    expectSameRecords(bench::ReminderGenerator(11, mix).lines(30'000), "mix " + std::to_string(static_cast<int>(mix)));
  }
}

TEST_F(RecordScans, JudgeEachRecordByItsFirstNineCharactersAndTakeOnlyThoseWanted) {
  // The field reads give seven records here: two from the first line, "0315 YEAR Bob" without its
  // leading blanks, "short", an empty one, the 255 letters, and the rest of that line as a record
  // of its own.
  const std::string content = "0315 2024 Dentist at 3, Buy milk\r\n  0315 YEAR Bob\r\nshort\r\n\r\n" +
                              std::string(255, 'a') + "0315 2024 cut piece\r\n";
  writeFile("book", content);
  const Texts fields = fieldsRead("book");

  Texts judged;
  Texts taken;
  RecordScan scan("book");
  scan.forEach(
      [&](std::string_view start) {
        judged.emplace_back(start);
        return start.starts_with("0315");
      },
      [&](std::string_view record) { taken.emplace_back(record); });

  Texts expectedJudged;
  Texts expectedTaken;
  for (const std::string& field : fields) {
    // substr stops at the field's end, so "Buy milk" is judged by its eight characters and the
    // blank line by an empty string.
    expectedJudged.push_back(field.substr(0, 9));
    if (field.starts_with("0315")) expectedTaken.push_back(field);
  }
  EXPECT_EQ(judged, expectedJudged);
  EXPECT_EQ(taken, expectedTaken);
  // The literal list pins the result down even if the field reads and the scan were to change
  // together.
  EXPECT_EQ(taken, (Texts{"0315 2024 Dentist at 3", "0315 YEAR Bob", "0315 2024 cut piece"}));
}

TEST_F(RecordScans, AMissingFileIsError53) {
  // The constructor alone has to fail; no record is asked for.
  EXPECT_EQ(errorNumberOf([] { RecordScan scan("nowhere"); }), 53);
}

TEST_F(RecordScans, WhatTheTakerThrowsEndsTheScan) {
  writeFile("book", "a\r\nb\r\nc\r\n");
  RecordScan scan("book");
  Texts taken;
  // A type used nowhere else, so that an error raised by the scan itself cannot pass for the
  // taker's exception.
  struct Stop {};
  EXPECT_THROW(scan.forEach([](std::string_view) { return true; },
                            [&](std::string_view record) {
                              taken.emplace_back(record);
                              if (record == "b") throw Stop{};
                            }),
               Stop);
  // "b" is stored before the throw, and "c" must not reach the taker after it.
  EXPECT_EQ(taken, (Texts{"a", "b"}));
}

}  // namespace
}  // namespace pel
