#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/errors/exit_status.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::agenda {
namespace {

using testing::runTool;
using testing::TempDir;
using testing::writeFile;

TEST(AgendaWriter, WritesOneLinePerListingWithTheTextAfterOneBlank) {
  std::ostringstream out;
  AgendaWriter writer(out, false);
  const Day wednesday{{2026, 12, 23}, 3};
  writer.add(wednesday, Kind::dated, " Dentist at 3");
  writer.add(wednesday, Kind::daily, " ");                  // an empty text
  writer.add(Day{{2026, 12, 27}, 0}, Kind::weekly, "  two blanks");  // typed by hand
  writer.finish();
  EXPECT_EQ(out.str(), "2026-12-23 Wed Dentist at 3\n2026-12-23 Wed \n2026-12-27 Sun  two blanks\n");
}

// The writer holds what it is given in room that grows with it and goes out when full: lines
// of every length, one longer than all the room it ever holds among them, through the plain
// and the day-at-once ways of adding, in JSON too, come out whole and in their order.
TEST(AgendaWriter, LinesOfEveryLengthComeOutWholeAndInOrderThroughTheGrowingBuffer) {
  const Day wednesday{{2026, 12, 23}, 3};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 20000; ++i)
    texts.push_back(" " + std::string(i % 97, static_cast<char>('a' + i % 26)));
  texts.insert(texts.begin() + 3, " " + std::string(300000, 'L'));
  texts.insert(texts.begin() + 9000, " " + std::string(70000, 'M'));
  for (const bool json : {false, true}) {
    std::ostringstream out;
    AgendaWriter writer(out, json);
    std::string expected = json ? "[" : "";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // A line is the day's part and the listing's tail, as appendTail makes it.
      std::string tail;
      writer.appendTail(Kind::dated, texts[i], {}, tail);
      const std::string line = (json ? "{\"date\": \"2026-12-23\", \"kind\": \"" : "2026-12-23 Wed ") + tail;
      expected += (json ? (i == 0 ? "\n" : ",\n") : "") + line;
      if (i % 2 == 0) {
        writer.add(wednesday, Kind::dated, texts[i]);
      } else {
        writer.addDay(wednesday, {tail});
      }
    }
    writer.finish();
    expected += json ? "\n]\n" : "";
    ASSERT_EQ(out.str().size(), expected.size()) << "json " << json;
    EXPECT_TRUE(out.str() == expected) << "json " << json;
  }
}

// A reminder's bytes reach a terminal in a login script or a status bar: shown as the screens
// show them, no escape sequence of the file can act on it.
TEST(AgendaWriter, ShowsControlAndStrayBytesAsTheScreensGlyphs) {
  const std::pair<std::string, std::string> cases[] = {
      {" \x1b]0;owned\x07", "\u2190]0;owned\u2022"},  // ESC and BEL as code page 437's arrow and bullet
      {" tab\there", "tab\u25cbhere"},
      {" del\x7f", "del\u2302"},
      {" caf\xe9", "caf\u0398"},                    // a Latin-1 byte is no UTF-8: its cp437 glyph
      {" \xc2\x9b" "2J", "\u252c\u00a2" "2J"},            // nor is a C1 control (8-bit CSI)
      {" f\xc3\xa9te \xf0\x9f\x8e\x82", "f\u00e9te \U0001f382"},  // UTF-8 passes as it is
  };
  for (const auto& [shown, expected] : cases) {
    std::ostringstream out;
    AgendaWriter writer(out, false);
    writer.add(Day{{2026, 12, 23}, 3}, Kind::dated, shown);
    writer.finish();
    EXPECT_EQ(out.str(), "2026-12-23 Wed " + expected + "\n") << shown;
  }
}

TEST(AgendaWriter, WritesAnEmptyJsonArrayWhenNothingIsDue) {
  std::ostringstream out;
  AgendaWriter writer(out, true);
  writer.finish();
  EXPECT_EQ(out.str(), "[]\n");
}

TEST(JsonString, EscapesWhatJsonRequiresAndReplacesInvalidUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"tab\there\r\x01\x1f\x7f", "\"tab\\there\\r\\u0001\\u001f\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x82", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x82\""},
      // A code page's e-acute, a lone continuation byte, a cut sequence, an overlong slash,
      // a surrogate and a code point beyond U+10FFFF.
      {"caf\xe9", "\"caf\xef\xbf\xbd\""},
      {"\x80x", "\"\xef\xbf\xbdx\""},
      {"\xe2\x82", "\"\xef\xbf\xbd\""},
      {"\xe2\x82x", "\"\xef\xbf\xbdx\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xff", "\"\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.expected) << c.expected;
}

// Python's own JSON parser reads the array back: every object's fields, the texts as the
// UTF-8 bytes it decoded them to.
TEST(AgendaWriter, JsonIsReadBackByARealParser) {
  TempDir dir;
  std::ostringstream out;
  AgendaWriter writer(out, true);
  const std::vector<std::string> texts{" Dentist at 3", " \"quoted\" \\ back", " \t\x01\x1b[31m", " caf\xe9",
                                       " \xe2\x82\xac\xf0\x9f\x8e\x82", " ", " \xed\xa0\x80 \xc3"};
  const Kind kinds[] = {Kind::dated,  Kind::daily, Kind::weekly, Kind::monthly,
                        Kind::yearly, Kind::dated, Kind::daily};
  for (std::size_t i = 0; i < texts.size(); ++i) writer.add(Day{{2026, 12, 23}, 3}, kinds[i], texts[i]);
  // Enough listings to pass the writer's buffer more than once.
  for (int i = 0; i < 5000; ++i) writer.add(Day{{2026, 12, 24}, 4}, Kind::yearly, " filler");
  writer.finish();
  writeFile("agenda.json", out.str());
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/python3")) << "the JSON is read back by python3 (apt-get install python3)";

  const testing::ToolRun parsed =
      runTool({"/usr/bin/python3", "-c",
               "import json, sys\n"
               "entries = json.load(open(sys.argv[1], encoding='utf-8', errors='strict'))\n"
               "for e in entries[:8]:\n"
               "    assert sorted(e) == ['date', 'end', 'kind', 'line_text', 'text', 'time'], e\n"
               "    assert e['line_text'] == e['text'], e\n"
               "    print(e['date'], e['kind'], e['text'].encode('utf-8').hex())\n"
               "print(len(entries))\n",
               "agenda.json"});
  ASSERT_EQ(parsed.status, exit_status::kSucceeded) << out.str().substr(0, 400);
  const auto hex = [](std::string_view text) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
      out += kDigits[static_cast<unsigned char>(c) >> 4];
      out += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
  };
  const std::string replacement = "\xef\xbf\xbd";
  EXPECT_EQ(parsed.output, "2026-12-23 once " + hex("Dentist at 3") + "\n" +
                               "2026-12-23 daily " + hex("\"quoted\" \\ back") + "\n" +
                               "2026-12-23 weekly " + hex("\t\x01\x1b[31m") + "\n" +
                               "2026-12-23 monthly " + hex("caf" + replacement) + "\n" +
                               "2026-12-23 yearly " + hex("\xe2\x82\xac\xf0\x9f\x8e\x82") + "\n" +
                               "2026-12-23 once \n" +
                               "2026-12-23 daily " + hex(replacement + replacement + replacement + " " + replacement) +
                               "\n" + "2026-12-24 yearly " + hex("filler") + "\n5007\n");
}

}  // namespace
}  // namespace pel::agenda
