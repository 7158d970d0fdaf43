/*
 * Lays out month pages from made-up listings and inspects the resulting text lines and boxes
 * directly, without writing a file. monthWith supplies the listings and fixedMeasure replaces real
 * font metrics, so that line breaks follow from letter counts alone. The last two tests check the
 * helpers that number output files and turn stored reminder bytes into UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/print/print_command.h"
#include "core/print/printed_page.h"

// The month page laid out with a measure of fixed-width letters, so that what fits is known.
namespace pel::print {
namespace {

// Every letter 4 points wide; a text breaks at the last blank that fits, or mid-word.
TextMeasure fixedMeasure() {
  TextMeasure measure;
  measure.wrap = [](std::string_view text, double, bool, double width) {
    // A width of 40 gives 10 letters a line, so "Pay the rent" breaks at index 7 into "Pay the"
    // and "rent". The width must be at least 4: perLine is then at least 1, each round takes
    // something off rest, and the loop ends.
    const auto perLine = static_cast<std::size_t>(width / 4);
    std::vector<std::string> lines;
    std::string rest(text);
    while (rest.size() > perLine) {
      std::size_t cut = rest.rfind(' ', perLine);
      // With no blank in reach, or only one at the very front, the word is cut at the full line
      // length, which is how the 300-letter text below gets broken.
      if (cut == std::string::npos || cut == 0) cut = perLine;
      lines.push_back(rest.substr(0, cut));
      rest = rest.substr(cut == perLine ? cut : cut + 1);
    }
    lines.push_back(rest);
    return lines;
  };
  measure.lineHeight = [](double size) { return size * 1.2; };
  measure.baseline = [](double size) { return size; };
  return measure;
}

const std::vector<std::string> kNames = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// Fills in every day of the month, since the page needs the empty days too, and puts `count` dated
// listings on `day`. They are numbered from 1 so that each can be found again, and begin with a
// blank as the text of a stored record does.
MonthOfListings monthWith(int year, int month, int day, int count, const std::string& text) {
  MonthOfListings listings{year, month, {}};
  for (int d = 1; d <= gregorianMonthLength(year, month); ++d) {
    const CalendarDate date{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month), static_cast<std::int16_t>(d)};
    agenda::DayListings dayListings{agenda::Day{date, weekdayOf(CivilDate{year, month, d})}, {}};
    if (d == day) {
      for (int i = 1; i <= count; ++i)
        dayListings.listings.push_back(
            agenda::Listing{agenda::Kind::dated, " " + text + " " + std::to_string(i)});
    }
    listings.days.push_back(dayListings);
  }
  return listings;
}

// A line that holds the text twice still counts once.
int occurrences(const Page& page, const std::string& text) {
  // How many lines hold `text`.
  int found = 0;
  for (const TextLine& line : page.lines) found += line.text.find(text) != std::string::npos ? 1 : 0;
  return found;
}

TEST(MonthPage, ACrowdedDayEndsWithHowManyMoreAndListsThemAtTheFoot) {
  for (const int count : {1, 5, 9, 40, 200}) {
    SCOPED_TRACE(count);
    const Page page = monthPage(monthWith(2027, 3, 15, count, "Item"), kNames, Paper::a4, fixedMeasure());
    // Every listing is on the page exactly once: in its cell, or at the foot.
    int missing = 0;
    for (int i = 1; i <= count; ++i) {
      const std::string item = "Item " + std::to_string(i);
      int seen = 0;
      // Whole lines are compared, not parts of them, because "Item 1" is also contained in "Item
      // 10".
      for (const TextLine& line : page.lines) seen += line.text == item || line.text == "15 Mar: " + item ? 1 : 0;
      if (seen != 1) ++missing;
    }
    bool saidMore = false;
    for (const TextLine& line : page.lines) saidMore = saidMore || line.text.find("more not shown") != std::string::npos;
    // With enough listings even the foot can run out of room; only a line that says so excuses a
    // missing one.
    if (!saidMore) {
      EXPECT_EQ(missing, 0) << "a listing is missing or doubled";
    }
    for (const TextLine& line : page.lines) {
      EXPECT_GE(line.y, 0);
      EXPECT_LE(line.y, page.height);
    }
    const bool more = occurrences(page, " more") > 0;
    // The counts 5 and 9 are not judged here; one listing must fit, and 40 or more must overflow
    // the cell.
    if (count == 1) {
      EXPECT_FALSE(more);
    }
    if (count >= 40) {
      EXPECT_TRUE(more);
    }
  }
}

TEST(MonthPage, LongTextsWrapInsideTheirCellAndLoseNothing) {
  const std::string text(300, 'x');
  const Page page = monthPage(monthWith(2027, 3, 15, 1, text), kNames, Paper::letter, fixedMeasure());
  std::string joined;
  for (const TextLine& line : page.lines) {
    if (line.text.find('x') != std::string::npos) joined += line.text;
  }
  // Joining the lines that hold an x gives back the whole text only if no letter was dropped or
  // doubled at a break, and if the closing " 1" shares a line with the last letters.
  EXPECT_EQ(joined, text + " 1");
  // Letter paper on its side is 11 inches wide, and 11 * 72 points is 792.
  EXPECT_DOUBLE_EQ(page.width, 792);
}

TEST(MonthPage, TheMonthsAroundAndTheShadedWeekends) {
  const Page page = monthPage(monthWith(2027, 1, 1, 0, ""), kNames, Paper::a4, fixedMeasure());
  EXPECT_EQ(occurrences(page, "January, 2027"), 1);
  EXPECT_EQ(occurrences(page, "December, 2026"), 1);
  EXPECT_EQ(occurrences(page, "February, 2027"), 1);
  int shaded = 0;
  for (const Box& box : page.boxes) shaded += box.fillGray >= 0 ? 1 : 0;
  // 1 January 2027 is a Friday, so five cells stand before it, and 5 + 31 = 36 cells need a sixth
  // row. Each row shades its Saturday and Sunday, also where the cell lies outside the month.
  EXPECT_EQ(shaded, 2 * 6) << "January 2027 takes six weeks";
}

TEST(PrintedNames, AMonthOfManyFilesGetsItsYearAndMonthBeforeTheEnding) {
  EXPECT_EQ(monthFileName("wall.png", 2027, 3), "wall-2027-03.png");
  // Only the last dot starts the ending: the dot in a.b stays in the name, and the folder is kept.
  EXPECT_EQ(monthFileName("out/a.b.svg", 1753, 12), "out/a.b-1753-12.svg");
}

TEST(PrintedText, BytesThatAreNoUtf8ReadAsTheScreensReadThem) {
  // An 0xC4 followed by r is not valid UTF-8, so the bytes are read as code page 437, where 0xC4
  // is a line-drawing dash and 0x81 is a u with two dots. Valid UTF-8 passes unchanged, and the
  // leading blank is dropped.
  EXPECT_EQ(shownAsUtf8(" \xc4rger \x81"), "\xe2\x94\x80rger \xc3\xbc");
  EXPECT_EQ(shownAsUtf8(" \xe6\x97\xa5"), "\xe6\x97\xa5");
  // The tab becomes the circle that code page 437 shows for byte 9. The expected literal is split
  // because b is a hex digit and would otherwise be read as part of the escape before it.
  EXPECT_EQ(shownAsUtf8(" a\tb"), "a\xe2\x97\x8b" "b");
}

}  // namespace
}  // namespace pel::print
