/*
 * Feeds single lines to field_split::split together with the kinds of field expected, and checks
 * the outcome and the values. A line is cut at commas outside quotes, and the number of pieces
 * must match the number of kinds. The outcome is ok, redo for a line that does not fit its kinds,
 * or overflow for a well-formed number out of range; the fields are looked at only when it is ok.
 * Text and integer rules each have a table of cases, and two further tests mix the kinds.
 */
#include "core/console/field_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pel {
namespace {

using field_split::Outcome;

constexpr FieldKind kText = FieldKind::text;
constexpr FieldKind kInteger = FieldKind::integer;

struct TextCase {
  const char* line;
  std::vector<FieldKind> kinds;
  Outcome outcome;
  std::vector<std::string> texts;  // the text fields' values when the line is accepted
};

TEST(FieldSplit, TextFields) {
  // Blanks and tabs in front of an unquoted text go, but behind it only blanks do. An empty line
  // counts as one empty field, so it satisfies one kind but not two, while a lone comma makes two.
  const TextCase cases[] = {
      {"Dentist at 3", {kText}, Outcome::ok, {"Dentist at 3"}},
      {"", {kText}, Outcome::ok, {""}},
      {"   \t  leading gone, ", {kText, kText}, Outcome::ok, {"leading gone", ""}},
      {"trailing blanks go   ", {kText}, Outcome::ok, {"trailing blanks go"}},
      {"trailing tab stays\t", {kText}, Outcome::ok, {"trailing tab stays\t"}},
      {"  inner  blanks  stay", {kText}, Outcome::ok, {"inner  blanks  stay"}},
      {"\"quoted, with comma\"", {kText}, Outcome::ok, {"quoted, with comma"}},
      {"  \"  kept blanks  \"   ", {kText}, Outcome::ok, {"  kept blanks  "}},
      {"\"a\" , b", {kText, kText}, Outcome::ok, {"a", "b"}},
      {"\"unclosed, runs on", {kText}, Outcome::ok, {"unclosed, runs on"}},
      {"\"\"", {kText}, Outcome::ok, {""}},
      {"mid\"quote\"", {kText}, Outcome::ok, {"mid\"quote\""}},  // only a leading quote quotes
      {"\"a\"b", {kText}, Outcome::redo, {}},                    // only blanks may follow the quote
      {"Dentist, bring card", {kText}, Outcome::redo, {}},       // too many fields
      {"one,", {kText}, Outcome::redo, {}},
      {"only one", {kText, kText}, Outcome::redo, {}},  // too few fields
      {"", {kText, kText}, Outcome::redo, {}},
      {",", {kText, kText}, Outcome::ok, {"", ""}},
  };
  for (const TextCase& c : cases) {
    const field_split::Result result = field_split::split(c.line, c.kinds);
    EXPECT_EQ(result.outcome, c.outcome) << "[" << c.line << "]";
    if (c.outcome != Outcome::ok) continue;
    // Ends the test on a wrong count, since the loop below would otherwise index past the fields.
    ASSERT_EQ(result.fields.size(), c.texts.size()) << "[" << c.line << "]";
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_EQ(result.fields[i].text, c.texts[i]) << "[" << c.line << "]";
  }
}

struct IntegerCase {
  const char* line;
  Outcome outcome;
  // Compared only when the outcome is ok; the 0 in the other cases is a filler.
  int value;
};

TEST(FieldSplit, IntegerFields) {
  // A number is rounded first and checked against -32768 to 32767 afterwards. So -32768.5 passes,
  // as its even neighbour is -32768, while 32767.5 rounds to 32768 and overflows. Anything left
  // over after the number, an exponent or quotes included, makes the line a redo.
  const IntegerCase cases[] = {
      {"15", Outcome::ok, 15},
      {"  -3  ", Outcome::ok, -3},
      {"+7", Outcome::ok, 7},
      {"\t12", Outcome::ok, 12},
      {"", Outcome::ok, 0},
      {"    ", Outcome::ok, 0},
      {"0045", Outcome::ok, 45},
      {"2.5", Outcome::ok, 2},  // halves to the even neighbour
      {"3.5", Outcome::ok, 4},
      {"2.51", Outcome::ok, 3},
      {"2.500001", Outcome::ok, 3},
      {"-2.5", Outcome::ok, -2},
      {"-0.4", Outcome::ok, 0},
      {"7.", Outcome::ok, 7},
      {".6", Outcome::ok, 1},
      {"32767", Outcome::ok, 32767},
      {"-32768", Outcome::ok, -32768},
      {"-32768.5", Outcome::ok, -32768},
      {"32767.4", Outcome::ok, 32767},
      {"32768", Outcome::overflow, 0},
      {"-32769", Outcome::overflow, 0},
      {"32767.5", Outcome::overflow, 0},  // rounds up to 32768
      {"99999999999999999999999", Outcome::overflow, 0},
      {"12x", Outcome::redo, 0},
      {"x", Outcome::redo, 0},
      {"1 2", Outcome::redo, 0},
      {"-", Outcome::redo, 0},
      {".", Outcome::redo, 0},
      {"- 5", Outcome::redo, 0},
      {"1.2.3", Outcome::redo, 0},
      {"1e3", Outcome::redo, 0},
      {"\"5\"", Outcome::redo, 0},
      {"5,6", Outcome::redo, 0},  // two fields for one
  };
  const FieldKind kinds[] = {kInteger};
  for (const IntegerCase& c : cases) {
    const field_split::Result result = field_split::split(c.line, kinds);
    EXPECT_EQ(result.outcome, c.outcome) << "[" << c.line << "]";
    if (c.outcome == Outcome::ok) {
      ASSERT_EQ(result.fields.size(), 1u);
      EXPECT_EQ(result.fields[0].integer, c.value) << "[" << c.line << "]";
    }
  }
}

TEST(FieldSplit, MixedFieldsKeepTheirOrder) {
  const FieldKind kinds[] = {kInteger, kText, kInteger};
  // The comma inside the quotes belongs to the text, so this is three fields and not four, and the
  // blanks around each field are dropped.
  const field_split::Result result = field_split::split(" 12 , \"a, b\" , -4", kinds);
  ASSERT_EQ(result.outcome, Outcome::ok);
  ASSERT_EQ(result.fields.size(), 3u);
  EXPECT_EQ(result.fields[0].integer, 12);
  EXPECT_EQ(result.fields[1].text, "a, b");
  EXPECT_EQ(result.fields[2].integer, -4);
}

TEST(FieldSplit, AnOutOfRangeNumberIsReportedAsOverflowEvenBesideOtherFields) {
  const FieldKind kinds[] = {kText, kInteger};
  // 40000 is a proper number that is too large, whereas 4x is not a number at all; the good text
  // field in front changes neither outcome.
  EXPECT_EQ(field_split::split("name, 40000", kinds).outcome, Outcome::overflow);
  EXPECT_EQ(field_split::split("name, 4x", kinds).outcome, Outcome::redo);
}

}  // namespace
}  // namespace pel
