// What reaches a terminal of a reminder's text, whatever the locale: the screens and the
// plain agenda in the locale's character set, never a byte that an 8-bit terminal obeys as a
// control (128-159), never a bidirectional override; JSON in UTF-8 with those escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel {
namespace {

using testing::holds;
using testing::TempDir;
using testing::writeFile;

// café, a right-to-left override, a left-to-right isolate and its end, a C1 CSI, U+201B (whose
// last UTF-8 byte is 0x9B), two CJK letters.
const std::string kText =
    "caf\xC3\xA9 \xE2\x80\xAE"
    "evil\xE2\x81\xA6 iso\xE2\x81\xA9 \xC2\x9B"
    "1m \xE2\x80\x9B q \xE4\xB8\xAD\xE6\x96\x87 end";

bool anyByteAbove127(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Whether a bidirectional embedding, override or isolate, or a C1 control, is in `text` as it
// is (as UTF-8).
bool holdsRawOverride(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    const auto c = static_cast<unsigned char>(text[i + 2]);
    if (a == 0xE2 && b == 0x80 && c >= 0xAA && c <= 0xAE) return true;
    if (a == 0xE2 && b == 0x81 && c >= 0xA6 && c <= 0xA9) return true;
  }
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    if (a == 0xC2 && b >= 0x80 && b <= 0x9F) return true;
  }
  return false;
}

struct Output {
  const char* program;
  std::vector<std::string> arguments;
  std::string keys;
};

TEST(LocaleOutput, NothingOfAReminderActsOnTheTerminalAndTheLocalesSetIsKept) {
  TempDir dir;
  writeFile("tolva", "0315 2026 " + kText + "\r\n");
  writeFile("things", "0315 2026 " + kText + "\r\n");
  const std::vector<Output> outputs = {
      {"pelmark", {"3/15/2026"}, ""},
      {"tavrin", {"march", "15,", "2026"}, "E"},
      {"pelmark", {"--agenda", "2026-03-15"}, ""},
      {"tavrin", {"--agenda", "2026-03-15"}, ""},
  };
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    const bool utf8 = std::string(locale) == "C.UTF-8";
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(locale) + " " + output.program + " " + output.arguments.front());
      testing::PipedProgram run;
      run.program = testing::programPath(output.program);
      run.arguments = output.arguments;
      run.keys = output.keys;
      run.environment = {std::string("LANG=") + locale};
      const testing::PipedRun shown = testing::runPipedProgram(run);
      EXPECT_EQ(shown.status, exit_status::kSucceeded) << shown.errors;
      EXPECT_TRUE(holds(shown.output, "evil")) << shown.output;
      EXPECT_FALSE(holdsRawOverride(shown.output)) << shown.output;
      if (utf8) {
        // Printable text stays as it is.
        EXPECT_TRUE(holds(shown.output, "caf\xC3\xA9")) << shown.output;
        EXPECT_TRUE(holds(shown.output, "\xE2\x80\x9B q \xE4\xB8\xAD\xE6\x96\x87 end")) << shown.output;
      } else {
        EXPECT_FALSE(anyByteAbove127(shown.output)) << shown.output;
        EXPECT_TRUE(holds(shown.output, "caf?")) << shown.output;
      }
    }
  }
}

// JSON is UTF-8 in every locale; what would act on a terminal is escaped, so that a parser gets
// the text back whole.
TEST(LocaleOutput, JsonEscapesOverridesAndC1ControlsAndStaysUtf8) {
  TempDir dir;
  writeFile("things", "0315 2026 " + kText + "\r\n");
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    testing::PipedProgram run;
    run.program = testing::programPath("tavrin");
    run.arguments = {"--agenda", "--json", "2026-03-15"};
    run.environment = {std::string("LANG=") + locale};
    const testing::PipedRun shown = testing::runPipedProgram(run);
    ASSERT_EQ(shown.status, exit_status::kSucceeded) << shown.errors;
    EXPECT_FALSE(holdsRawOverride(shown.output)) << shown.output;
    EXPECT_TRUE(holds(shown.output, "\\u202e")) << shown.output;
    EXPECT_TRUE(holds(shown.output, "\\u009b")) << shown.output;
    writeFile("agenda.json", shown.output);
    writeFile("expected.txt", kText);
    // NOLINTBEGIN(bugprone-suspicious-missing-comma): the script is one argument of three lines
    const testing::ToolRun parsed =
        testing::runTool({"/usr/bin/python3", "-c",
                          "import json, sys\n"
                          "e = json.load(open(sys.argv[1], encoding='utf-8'))[0]\n"
                          "print(e['line_text'] == open(sys.argv[2], encoding='utf-8').read())\n",
                          "agenda.json", "expected.txt"});
    // NOLINTEND(bugprone-suspicious-missing-comma)
    EXPECT_EQ(parsed.output, "True\n") << shown.output;
  }
}

}  // namespace
}  // namespace pel
