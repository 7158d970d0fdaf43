/*
 * Runs the two built programs, pelmark and tavrin, on reminder files with damaged or extreme
 * content and checks the screen output, the exit status and the bytes left on disk. badFiles()
 * pairs each content with the text its listing must show, and both tests walk that same list. Each
 * round plants the content in a fresh temporary folder, runs the program once to show it, then
 * again with a purge, and compares the file with what rewritten() computes. The agenda test skips
 * the second run for the two huge entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"
#include "tests/support/tmux_terminal.h"

namespace pel {
namespace {

using testing::holds;
using testing::linesOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using namespace std::string_literals;

// What a rewrite that changed nothing must leave: the same lines, less those that begin with
// "zz", each ended with CR LF.
std::string rewritten(const std::string& content) {
  std::string result;
  // For "0015 MONT Water\r\nzzgone\r\n0315 2026 Dentist" the result is the Water line and "0315
  // 2026 Dentist\r\n": the last line gains an end that the input lacked.
  for (const std::string& line : linesOf(content)) {
    if (!line.starts_with("zz")) result += line + "\r\n";
  }
  return result;
}

std::string manyLines(int count) {
  std::string content;
  // A line takes 15 characters of fixed text, at most six digits for indexes below 1,000,000, and
  // CR LF: 23 in all, so 24 per line spares the string from growing again.
  content.reserve(static_cast<std::size_t>(count) * 24);
  for (int i = 0; i < count; ++i) content += "1225 YEAR line " + std::to_string(i) + "\r\n";
  // The only line for the tested day comes last, so it is listed only if the program reads past
  // all the others.
  return content + "0315 2026 Last line\r\n";
}

struct BadFile {
  std::string name;
  std::string content;
  std::vector<std::string> shown;  // parts of the listing for 15 March 2026
  bool editPass = true;            // small enough to answer every line of the agenda's edit pass
};

std::vector<BadFile> badFiles() {
  // The s suffix keeps the whole length of the first literal; made from a plain char pointer, the
  // string would stop at the NUL after "Den".
  return {
      {"NUL bytes", "0315 2026 Den\0tist\r\n0015 MONT \0\0\r\n\0\0\0\r\nzz\0\r\n"s, {" Den"}},
      {"invalid UTF-8",
       "0315 2026 Caf\xe9 \xff\xfe\xc3\r\n\x80\x81\xc0\xaf\r\n0015 MONT Water\r\n",
       {" Caf", " Water"}},
      {"a 10 MB line",
       // NOLINTNEXTLINE(bugprone-string-constructor): the length is the point
       "0315 2026 " + std::string(10'000'000, 'x') + "\r\n0015 MONT Water\r\nzzgone\r\n",
       {" xxxxxxxx", " Water"},
       false},
      {"1,000,000 lines", manyLines(1'000'000), {" Last line"}, false},
      {"CR-only line ends", "0315 2026 One\r0015 MONT Two\rzzThree\r", {" One"}},
      {"LF-only line ends", "0315 2026 Dentist\n0015 MONT Water\nzzgone\n", {" Dentist", " Water"}},
      {"no final line end", "0015 MONT Water\r\nzzgone\r\n0315 2026 Dentist", {" Water", " Dentist"}},
      {"an empty file", "", {}},
      {"blank and short lines", "\r\n \r\n0\r\n03\r\n0315\r\n0315 2026\r\n0315 2026 \r\n,,,\r\n\"\r\n", {}},
  };
}

testing::PipedProgram programRun(const std::string& program, const std::string& keys) {
  testing::PipedProgram run;
  run.program = testing::programPath(program);
  run.keys = keys;
  return run;
}

// Nothing crashes or hangs; the listing shows what the rules pick; a purge that the user
// answers with Enter only writes back every line but the "zz" ones.
TEST(BadFiles, TheCalendarShowsAndRewritesThemSoundly) {
  for (const BadFile& file : badFiles()) {
    SCOPED_TRACE(file.name);
    TempDir dir;
    writeFile("tolva", file.content);
    const testing::PipedRun shown = testing::runPipedProgram(programRun("pelmark", ""));
    EXPECT_FALSE(shown.hung);
    EXPECT_EQ(shown.status, exit_status::kSucceeded) << shown.errors;
    for (const std::string& part : file.shown) EXPECT_TRUE(holds(shown.output, part)) << part;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both contents on a mismatch, and
    // some run to millions of characters.
    EXPECT_TRUE(readFile("tolva") == file.content) << "showing changed the file";

    const testing::PipedRun purged = testing::runPipedProgram(programRun("pelmark", "P\r\r"));
    EXPECT_FALSE(purged.hung);
    EXPECT_EQ(purged.status, exit_status::kSucceeded) << purged.errors;
    EXPECT_TRUE(readFile("tolva") == rewritten(file.content)) << "the rewrite changed more than the zz lines";
    EXPECT_TRUE(readFile("tolva.bak") == file.content) << "the backup differs";
  }
}

TEST(BadFiles, TheAgendaShowsAndRewritesThemSoundly) {
  for (const BadFile& file : badFiles()) {
    SCOPED_TRACE(file.name);
    TempDir dir;
    writeFile("things", file.content);
    const testing::PipedRun shown = testing::runPipedProgram(programRun("tavrin", "E"));
    EXPECT_FALSE(shown.hung);
    EXPECT_EQ(shown.status, exit_status::kSucceeded) << shown.errors;
    for (const std::string& part : file.shown) EXPECT_TRUE(holds(shown.output, part)) << part;
    // For entries without expected parts the loop above checks nothing; this line still shows that
    // the agenda reached its menu.
    EXPECT_TRUE(holds(shown.output, "Scan or End or Type things or Add or Date or Purge"));
    if (!file.editPass) continue;
    // The zz lines are counted too. Three lines give the keys "PE\r\r\r\rE": one Enter after PE,
    // three for the lines, and E to end.
    const std::size_t lines = linesOf(file.content).size();
    const testing::PipedRun edited =
        testing::runPipedProgram(programRun("tavrin", "PE\r" + std::string(lines, '\r') + "E"));
    EXPECT_FALSE(edited.hung);
    EXPECT_EQ(edited.status, exit_status::kSucceeded) << edited.errors;
    EXPECT_TRUE(readFile("things") == rewritten(file.content))
        << "the rewrite changed more than the zz lines";
  }
}

}  // namespace
}  // namespace pel
