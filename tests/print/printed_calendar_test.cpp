/*
 * Prints calendars with the built programs, reads the files back with outside tools and compares
 * them with the programs' own agenda. For a month page, wordsOf extracts positioned words, cellsOf
 * sorts them into days by their coordinates, and agendaOf supplies the text expected for each day.
 * Other tests cover the year page, file names and sizes, refused targets and file permissions.
 * Tests that need the outside tools are skipped where these are not installed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// Printed calendars made by the built programs and read back with poppler's tools: every day's
// cell holds exactly what the plain agenda lists for that day.
namespace pel::testing {
namespace {

// A print, run as runBuiltProgram runs a program. fontconfig keeps its caches, and a thread of
// pango's, for the life of the process, and the leak check that a sanitizer build runs at the
// end stops that thread while the faked clock may hand it a deadline it refuses: so a print
// is run without the leak check (the layout's own code is checked by month_page_test).
PipedRun runPrint(const std::string& program, std::vector<std::string> arguments) {
  PipedProgram run;
  run.program = programPath(program);
  run.arguments = std::move(arguments);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Options already set by the caller stay in front; where a flag is given twice the later setting
  // wins, so only the leak check changes.
  run.environment = {std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0"};
  return runPipedProgram(run);
}

bool printingTools() { return toolAvailable("pdftotext") && toolAvailable("pdffonts") && toolAvailable("pdftoppm"); }

// A word and its top left corner in points. The y grows down the page, so a smaller y is higher
// up.
struct Word {
  double x = 0, y = 0;
  std::string text;
};

std::string unescaped(std::string text) {
  // The ampersand comes last: the page text "&lt;" is written as "&amp;lt;", and decoding &amp;
  // first would turn it into "<". For the same reason the search resumes after each replacement
  // and does not read it again.
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + c.size()))
      text.replace(at, entity.size(), c);
  }
  return text;
}

// The words of each page, as pdftotext -bbox-layout places them.
std::vector<std::vector<Word>> wordsOf(const std::string& pdf) {
  const ToolRun run = runTool({"pdftotext", "-bbox-layout", pdf, "-"});
  EXPECT_EQ(run.status, exit_status::kSucceeded) << run.output;
  std::vector<std::vector<Word>> pages;
  // The raw string needs its own delimiter, re, because the pattern itself contains a closing
  // parenthesis followed by a quote. Matching the text up to the next < is enough, since a <
  // inside a word is written as an entity.
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  std::size_t at = 0;
  while ((at = run.output.find("<page ", at)) != std::string::npos) {
    const std::size_t end = run.output.find("</page>", at);
    // The pattern runs over one page's slice at a time, which keeps each word with its own page.
    const std::string page = run.output.substr(at, end - at);
    std::vector<Word> words;
    for (std::sregex_iterator i(page.begin(), page.end(), word), last; i != last; ++i)
      words.push_back(Word{std::stod((*i)[1]), std::stod((*i)[2]), unescaped((*i)[3])});
    pages.push_back(words);
    at = end;
  }
  return pages;
}

// Turns each run of blanks and newlines into one blank and drops those at both ends, so "  a \n b
// " gives "a b". Both sides of the cell comparison go through it, so differences in spacing do not
// count.
std::string squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Each day's cell of a month page, its words in reading order without the day's number.
std::map<int, std::string> cellsOf(const std::vector<Word>& words, int year, int month) {
  // The left edges of the seven columns, taken from where the weekday names stand, Sunday first.
  std::vector<double> columns;
  double headerY = 0;
  for (const char* name : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
    const auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == name; });
    EXPECT_NE(found, words.end()) << name;
    // ASSERT macros work only in functions that return void, so a failure is recorded by EXPECT
    // and an empty map is returned.
    if (found == words.end()) return {};
    columns.push_back(found->x);
    headerY = found->y;
  }
  // The word Not below the weekday names marks the top of the foot; without a foot the limit stays
  // far below any page. A reminder text used with this function must therefore not contain the
  // word "Not" with a capital.
  double footY = 1e9;
  for (const Word& w : words) {
    if (w.text == "Not" && w.y > headerY) footY = std::min(footY, w.y);
  }
  const CivilDate first{year, month, 1};
  // The number of cells before the 1st. March 2027 begins on a Monday, so the offset is 1, and the
  // 15th gets slot 15: row 2, column 1, counted from 0.
  const int offset = weekdayOf(first);
  const int days = gregorianMonthLength(year, month);
  // The rows start at the day numbers of their first column that has one.
  std::map<int, double> rowY;
  std::map<int, const Word*> numbers;
  for (int day = 1; day <= days; ++day) {
    const int slot = offset + day - 1;
    const double x = columns[static_cast<std::size_t>(slot % 7)];
    // A reminder can hold the same digits as a day number, as "Choir at 8" does. So the word must
    // also stand at the column's left edge and more than 5 points below the number that began the
    // row above, and the highest such word wins. This relies on the days being visited in order,
    // with the earlier row already in rowY.
    const Word* best = nullptr;
    for (const Word& w : words) {
      if (w.text == std::to_string(day) && std::abs(w.x - x) < 1.5 && w.y > headerY && w.y < footY &&
          (best == nullptr || w.y < best->y) && (rowY.count(slot / 7 - 1) == 0 || w.y > rowY[slot / 7 - 1] + 5))
        best = &w;
    }
    EXPECT_NE(best, nullptr) << "no number for day " << day;
    if (best == nullptr) return {};
    numbers[day] = best;
    // The first day found in a row sets the top of that row; in the first week this need not be
    // the Sunday column.
    if (rowY.count(slot / 7) == 0) rowY[slot / 7] = best->y;
  }
  std::map<int, std::vector<const Word*>> cells;
  for (const Word& w : words) {
    // Leaves out what stands level with or above the weekday names, and the foot, whose listings
    // are looked up separately.
    if (w.y <= headerY + 1 || w.y >= footY - 1) continue;
    int column = -1;
    // The last column that starts at or left of the word wins, with 2 points of slack. The rows
    // below work the same way, because rowY is ordered by row number.
    for (std::size_t c = 0; c < 7; ++c) {
      if (w.x >= columns[c] - 2) column = static_cast<int>(c);
    }
    int row = -1;
    for (const auto& [r, y] : rowY) {
      if (w.y >= y - 1) row = r;
    }
    if (column < 0 || row < 0) continue;
    // Reverses the slot formula above: row 2, column 1 and offset 1 give 2 * 7 + 1 - 1 + 1 = 15.
    const int day = row * 7 + column - offset + 1;
    // The day's number is recognised by its address, not its text, so an equal number inside a
    // reminder stays in the cell. The pointers hold because words is not changed here.
    if (day < 1 || day > days || numbers[day] == &w) continue;
    cells[day].push_back(&w);
  }
  std::map<int, std::string> texts;
  for (int day = 1; day <= days; ++day) {
    // Looking up a day without words creates an empty entry, so the result covers every day of the
    // month and empty cells get compared too.
    std::vector<const Word*>& cell = cells[day];
    // Tops within 1 point of each other count as one line, which is then read from left to right.
    std::stable_sort(cell.begin(), cell.end(), [](const Word* a, const Word* b) {
      return std::abs(a->y - b->y) > 1 ? a->y < b->y : a->x < b->x;
    });
    std::string text;
    for (const Word* w : cell) text += (text.empty() ? "" : " ") + w->text;
    texts[day] = text;
  }
  return texts;
}

// What the plain agenda lists for each day of the month, joined as a cell reads them.
std::map<int, std::string> agendaOf(const std::string& program, int year, int month) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-01", year, month);
  // Starting on the 1st and asking for as many days as the month has lists exactly that month.
  const PipedRun run =
      runBuiltProgram(program, {"--agenda=" + std::to_string(gregorianMonthLength(year, month)), date});
  EXPECT_EQ(run.status, exit_status::kSucceeded) << run.errors;
  std::map<int, std::string> days;
  std::size_t at = 0;
  while (at < run.output.size()) {
    const std::size_t end = run.output.find('\n', at);
    const std::string line = run.output.substr(at, end - at);
    // Steps past the newline. The last line must end in one too, for the loop to stop there.
    at = end + 1;
    // The date leads the line as yyyy-mm-dd, so its day stands at index 8; the reminder text
    // starts at index 15. Several lines of one day are joined in the order the agenda gives them.
    const int day = std::stoi(line.substr(8, 2));
    days[day] += (days[day].empty() ? "" : " ") + line.substr(15);
  }
  return days;
}

// One month to print: the program, the reminder file's exact bytes and the month. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct Shape {
  std::string name;
  std::string program;
  std::string reminders;
  int year;
  int month;
};

// Fourteen reminders on one day, more than its cell can show. The foot check in the test below
// counts to the same 14 and must change with it.
std::string crowded() {
  std::string lines;
  for (int i = 1; i <= 14; ++i) lines += "0310 2027 Errand " + std::to_string(i) + "\r\n";
  return lines;
}

std::string longText() {
  return "0312 2027 A long reminder that does not fit one line of its cell and wraps over several of them\r\n";
}

// In EveryKind the 15th has both a dated and a monthly reminder, so one cell holds two, while the
// New Year line must not show up in March. The 1753 and 2078 shapes lie at the ends of the
// calendar, where the month before or the month after is out of range.
const Shape kShapes[] = {
    {"EmptyMonth", "pelmark", "", 2027, 3},
    {"EveryKind", "pelmark",
     "0101 YEAR Happy New Year!!!\r\n0315 2027 Dentist at 3\r\n0002 WEEK Choir at 8\r\n0015 MONT Pay the rent, "
     "on time\r\n0031 MONT Month end\r\n",
     2027, 3},
    {"CrowdedAndLong", "pelmark", crowded() + longText(), 2027, 3},
    {"WideGlyphsAndCodePage437", "tavrin",
     "0320 2027 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xba\x88\xe5\xae\x9a\r\n0321 2027 Caf\x82 au lait\r\n",
     2027, 3},
    {"LeapFebruary", "pelmark", "0229 YEAR Leap day\r\n0028 MONT Near the end\r\n", 2028, 2},
    {"FirstMonthOfTheCalendar", "pelmark", "0101 1753 The calendar begins\r\n", 1753, 1},
    {"LastMonthOfTheCalendar", "pelmark", "1231 2078 The calendar ends\r\n0000 DALY Every day\r\n", 2078, 12},
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class PrintedMonth : public ::testing::TestWithParam<Shape> {};

TEST_P(PrintedMonth, EachDaysCellHoldsWhatTheAgendaListsForIt) {
  if (!printingTools()) GTEST_SKIP() << "poppler-utils is not installed (tools/install-test-deps installs it)";
  const Shape& shape = GetParam();
  TempDir dir;
  const std::string file = shape.program == "pelmark" ? "tolva" : "things";
  writeFile(file, shape.reminders);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-01", shape.year, shape.month);
  const PipedRun print = runPrint(shape.program, {"--print=month.pdf", date});
  ASSERT_EQ(print.status, exit_status::kSucceeded) << print.errors;
  EXPECT_EQ(print.output, "month.pdf\n");
  const std::vector<std::vector<Word>> pages = wordsOf("month.pdf");
  ASSERT_EQ(pages.size(), 1u);
  std::map<int, std::string> expected = agendaOf(shape.program, shape.year, shape.month);
  // The code page 437 bytes as the screens show them.
  for (auto& [day, text] : expected) {
    // The agenda passes the stored byte 0x82 through, while the page shows it as an e with an
    // acute accent. The Japanese text in the same shape has no 0x82 among its bytes, so the
    // replacement leaves it whole.
    for (std::size_t at = text.find('\x82'); at != std::string::npos; at = text.find('\x82')) text.replace(at, 1, "\xc3\xa9");
  }
  const std::map<int, std::string> cells = cellsOf(pages.front(), shape.year, shape.month);
  bool crowdedSeen = false;
  for (const auto& [day, text] : cells) {
    // A day the agenda does not mention yields an empty string here, so its cell must be empty.
    std::string want = squeezed(expected[day]);
    // A crowded cell shows what fits and "+N more"; the rest stands at the foot.
    if (text.find(" more") != std::string::npos && text != want) {
      // The count has to close the cell, after the listings that did fit.
      EXPECT_TRUE(std::regex_search(text, std::regex(R"(\+[0-9]+ more$)"))) << text;
      std::string footText;
      for (const Word& w : pages.front()) footText += w.text + " ";
      // Every listing is somewhere on the page: in the cell or at its foot.
      for (int i = 1; i <= 14 && shape.name == "CrowdedAndLong"; ++i) {
        // The blank at the end keeps "Errand 1" from matching "Errand 10"; for the same reason a
        // blank is added after the cell's text.
        const std::string errand = "Errand " + std::to_string(i) + " ";
        const bool inCell = (text + " ").find(errand) != std::string::npos;
        const bool atFoot = footText.find(std::to_string(day) + " Mar: " + errand) != std::string::npos;
        // Exactly one of the two may hold: neither means a lost listing, both a doubled one.
        // footText covers the whole page, so it is the date in front that tells a foot line from
        // one in the cell.
        EXPECT_TRUE(inCell != atFoot) << errand << " in the cell: " << inCell << ", at the foot: " << atFoot;
      }
      crowdedSeen = true;
      continue;
    }
    EXPECT_EQ(squeezed(text), want) << shape.name << " day " << day;
  }
  // Without this, a crowded month that never showed a count would go unnoticed, as would an
  // ordinary month that did.
  EXPECT_EQ(crowdedSeen, shape.name == "CrowdedAndLong") << "a cell says how many more";
  const ToolRun fonts = runTool({"pdffonts", "month.pdf"});
  EXPECT_EQ(fonts.status, exit_status::kSucceeded);
  std::size_t rows = 0;
  // pdffonts prints a heading, a line of dashes and then one row for each font, so reading starts
  // after the dashes.
  for (std::size_t at = fonts.output.find('\n', fonts.output.find("-----")); at != std::string::npos && at + 1 < fonts.output.size();
       at = fonts.output.find('\n', at + 1)) {
    const std::string row = fonts.output.substr(at + 1, fonts.output.find('\n', at + 1) - at - 1);
    if (row.empty()) continue;
    ++rows;
    EXPECT_NE(row.find(" yes "), std::string::npos) << "a font that is not embedded: " << row;
  }
  // If there were no table, or an empty one, the loop would have checked nothing.
  EXPECT_GT(rows, 0u);
  const ToolRun rendered = runTool({"pdftoppm", "-r", "20", "-png", "month.pdf", "page"});
  EXPECT_EQ(rendered.status, exit_status::kSucceeded) << rendered.output;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PrintedMonth, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST(PrintedYear, TwelveMonthsWithTheDaysThatHaveRemindersMarked) {
  if (!printingTools()) GTEST_SKIP() << "poppler-utils is not installed";
  TempDir dir;
  writeFile("tolva", "0704 YEAR Independence\r\n");
  const PipedRun print = runPrint("pelmark", {"--print=year.pdf", "--year", "2027-05-01"});
  ASSERT_EQ(print.status, exit_status::kSucceeded) << print.errors;
  const std::vector<std::vector<Word>> pages = wordsOf("year.pdf");
  ASSERT_EQ(pages.size(), 1u);
  std::string text;
  for (const Word& w : pages.front()) text += w.text + " ";
  // The year and its first month must open the page's text; rfind with position 0 tests only the
  // very beginning.
  EXPECT_EQ(text.rfind("2027 January", 0), 0u) << text.substr(0, 80);
  for (const char* month : {"February", "June", "July", "December"}) EXPECT_NE(text.find(month), std::string::npos);
}

TEST(PrintedFiles, TheFormatsTheirSizesAndTheMonthsOneFileEach) {
  if (!printingTools() || !toolAvailable("xmllint")) GTEST_SKIP() << "poppler-utils or xmllint is not installed";
  TempDir dir;
  writeFile("tolva", "0315 2027 Dentist & <co>\r\n");
  const PipedRun months = runPrint("pelmark", {"--print=wall.png", "--months=3", "--paper=letter", "2027-03-15"});
  ASSERT_EQ(months.status, exit_status::kSucceeded) << months.errors;
  // An image holds one month, so three months give three files, named on the output in order. The
  // PDF further down keeps its twelve months in one file, a page each.
  EXPECT_EQ(months.output, "wall-2027-03.png\nwall-2027-04.png\nwall-2027-05.png\n");
  // Letter landscape at 150 dots an inch: 11 by 8.5 inches.
  const std::string png = readFile("wall-2027-03.png");
  ASSERT_GT(png.size(), 24u);
  // PNG stores numbers with the highest byte first. The width is at byte 16 and the height at byte
  // 20, after the 8-byte signature and the first chunk's length and type, so the size check above
  // must come first.
  const auto big = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // 11 * 150 = 1650 dots wide, and 8.5 * 150 = 1275 high.
  EXPECT_EQ(big(16), 1650u);
  EXPECT_EQ(big(20), 1275u);
  const PipedRun svg = runPrint("pelmark", {"--print=month.svg", "2027-03-15"});
  ASSERT_EQ(svg.status, exit_status::kSucceeded) << svg.errors;
  EXPECT_EQ(runTool({"xmllint", "--noout", "month.svg"}).status, exit_status::kSucceeded);
  // The &, < and > of the reminder must be escaped, or the SVG would not be well-formed XML.
  EXPECT_NE(readFile("month.svg").find(">Dentist &amp; &lt;co&gt;</text>"), std::string::npos);
  const PipedRun pdf = runPrint("pelmark", {"--print=months.pdf", "--months=12", "--paper=a4", "2027-01-01"});
  ASSERT_EQ(pdf.status, exit_status::kSucceeded) << pdf.errors;
  EXPECT_EQ(wordsOf("months.pdf").size(), 12u);
}

TEST(PrintedFiles, NeverOntoTheReminderFileItsBackupOrItsLockAndFailuresAreSaid) {
  TempDir dir;
  const std::string reminders = "0315 2027 Dentist\r\n";
  writeFile("tolva", reminders);
  // The print target has a harmless name but leads to tolva, so comparing names alone would not
  // detect it.
  std::filesystem::create_symlink("tolva", "link.pdf");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string problem;
  };
  // A request that can be judged from its arguments ends with kNotRun, while the missing folder,
  // met when writing, gives kFailed. The last case asks for December 2078 and the month after it,
  // which the calendar does not cover.
  const Case cases[] = {
      {{"--print=link.pdf"}, exit_status::kNotRun, "is the reminder file, its backup or its lock"},
      {{"--print=calendar.txt"}, exit_status::kNotRun, "the format comes from the file's ending"},
      {{"--print=x.pdf", "--months=0"}, exit_status::kNotRun, "the number of months is 1 to 120"},
      {{"--print=x.pdf", "--paper=a3"}, exit_status::kNotRun, "the paper is a4 or letter"},
      {{"--print=x.pdf", "--months=2", "--year"}, exit_status::kNotRun, "cannot be used together"},
      {{"--print=no-such-folder/x.pdf"}, exit_status::kFailed, "no-such-folder/x.pdf"},
      {{"--print=x.pdf", "2078-12-01", "--months=2"},
       exit_status::kNotRun,
       "outside the days it can compute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const PipedRun run = runPrint("pelmark", c.arguments);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
    // Checked after every case, since the cases share one directory and one reminder file.
    EXPECT_EQ(readFile("tolva"), reminders);
    EXPECT_FALSE(std::filesystem::exists("x.pdf"));
  }
  ::chmod("tolva", 0600);
  ASSERT_EQ(runPrint("pelmark", {"--print=private.pdf", "2027-03-01"}).status, exit_status::kSucceeded);
  struct stat status {};
  ASSERT_EQ(::stat("private.pdf", &status), 0);
  // A new file commonly gets 0644, so 0600 shows that the mode follows the reminder file's.
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "no wider than the reminder file";
}

}  // namespace
}  // namespace pel::testing
