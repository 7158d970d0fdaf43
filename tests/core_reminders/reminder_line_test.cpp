#include "core/reminders/reminder_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace pel::reminder {
namespace {

TEST(TwoDigitForm, PadsBelowTenAndKeepsTheLastTwoCharactersOtherwise) {
  struct Case {
    long long n;
    std::string_view expected;
  };
  const Case cases[] = {{7, "07"},
                        {12, "12"},
                        {0, "00"},
                        {-3, "03"},
                        {123, "23"},
                        {9, "09"},
                        {10, "10"},
                        {31, "31"},
                        {-12, "02"},
                        {1990, "90"},
                        {std::numeric_limits<long long>::min(), "08"},
                        {std::numeric_limits<long long>::max(), "07"}};
  for (const Case& c : cases) EXPECT_EQ(twoDigitForm(c.n), c.expected) << c.n;
}

// The number the form spells, as a periodic line's key takes it: the same two digits come out
// of periodicLine.
TEST(TwoDigitValue, IsTheNumberTheTwoDigitFormSpells) {
  for (const long long n : {7LL, 12LL, 0LL, -3LL, 123LL, 9LL, 10LL, 31LL, -12LL, 1990LL, -100LL}) {
    const std::string form = twoDigitForm(n);
    EXPECT_EQ(twoDigitValue(n), std::stoi(form)) << n;
    EXPECT_EQ(periodicLine(twoDigitValue(n), Kind::monthly, "x"), "00" + form + " MONT x") << n;
  }
}

TEST(DatedKey, IsMonthDayAndTheYearTextWithItsLeadingBlank) {
  struct Case {
    int day;
    int month;
    int year;
    std::string_view expected;
  };
  const Case cases[] = {{5, 3, 1991, "0305 1991"},
                        {25, 12, 1990, "1225 1990"},
                        {1, 1, 1753, "0101 1753"},
                        // Typed numbers get no range test; the two-digit form applies as it stands.
                        {45, 13, 1991, "1345 1991"}};
  for (const Case& c : cases) EXPECT_EQ(datedKey(c.day, c.month, c.year), c.expected) << c.expected;
}

TEST(ReminderFields, AreReadFromTheirPositions) {
  struct Case {
    std::string_view line;
    double key;
    std::string_view kind;
    double kindNumber;
    std::string_view shown;
  };
  const Case cases[] = {
      {"0315 1991 Dentist at 3", 315, "1991", 1991, " Dentist at 3"},
      {"0000 DALY Vitamins", 0, "DALY", 0, " Vitamins"},
      {"0005 WEEK Choir", 5, "WEEK", 0, " Choir"},
      {"0015 MONT Water plants", 15, "MONT", 0, " Water plants"},
      {kSeedLine, 101, "YEAR", 0, " Happy New Year!!!"},
      // An empty reminder text: the line is ten characters and ends with the separator.
      {"0000 DALY ", 0, "DALY", 0, " "},
      // A set-aside line: its fields have moved two places and hold no kind code.
      {"xx0015 MONT Water plants", 0, "5 MO", 5, "NT Water plants"},
      {"zz0315 1991 Dentist", 0, "5 19", 5, "91 Dentist"},
      // The numeric value passes over blanks in front of the key's digits.
      {"  15 MONT x", 15, "MONT", 0, " x"},
      // Short lines give shorter or empty fields.
      {"0000 DALY", 0, "DALY", 0, ""},
      {"0015 MO", 15, "MO", 0, ""},
      {"0015", 15, "", 0, ""},
      {"12", 12, "", 0, ""},
      // A hand-typed decimal point stays in the value, so such a key matches no day.
      {"14.6 MONT x", 14.6, "MONT", 0, " x"},
      {"", 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(keyValue(c.line), c.key);
    EXPECT_EQ(kindField(c.line), c.kind);
    EXPECT_EQ(kindValue(c.line), c.kindNumber);
    EXPECT_EQ(shownText(c.line), c.shown);
    // The parsed record says the same of every line, at once.
    const Record record = parseRecord(c.line);
    EXPECT_EQ(record.key, c.key);
    EXPECT_EQ(record.kindField, c.kind);
    EXPECT_EQ(record.year, c.kindNumber);
    EXPECT_EQ(record.kind == Kind::dated, !isKindCode(c.kind));
    EXPECT_EQ(c.line.substr(record.textStart), c.shown);
  }
}

TEST(WrittenLines, AreWhatTheReaderReadsBack) {
  EXPECT_EQ(datedLine(5, 3, 1991, "Dentist"), "0305 1991 Dentist");
  EXPECT_EQ(periodicLine(15, Kind::monthly, "Water plants"), "0015 MONT Water plants");
  EXPECT_EQ(periodicLine(1225, Kind::yearly, "Christmas"), "1225 YEAR Christmas");
  EXPECT_EQ(periodicLine(3, Kind::weekly, "Choir"), "0003 WEEK Choir");
  EXPECT_EQ(periodicLine(0, Kind::daily, "Vitamins"), "0000 DALY Vitamins");
  const Record record = parseRecord(periodicLine(6, Kind::weekly, "Gym"));
  EXPECT_EQ(record.kind, Kind::weekly);
  EXPECT_EQ(record.key, 6);
}

TEST(ParsedRecord, NamesEachKindCode) {
  EXPECT_EQ(parseRecord("0000 DALY x").kind, Kind::daily);
  EXPECT_EQ(parseRecord("0003 WEEK x").kind, Kind::weekly);
  EXPECT_EQ(parseRecord("0015 MONT x").kind, Kind::monthly);
  EXPECT_EQ(parseRecord("1225 YEAR x").kind, Kind::yearly);
  EXPECT_EQ(parseRecord("1225 year x").kind, Kind::dated);
  EXPECT_EQ(parseRecord("1225 2026 x").kind, Kind::dated);
}

TEST(KindCode, IsOneOfTheFourUpperCaseCodesExactly) {
  struct Case {
    std::string_view field;
    bool code;
  };
  const Case cases[] = {{"DALY", true},  {"WEEK", true},   {"MONT", true},  {"YEAR", true},
                        {"daly", false}, {"Mont", false},  {"1991", false}, {"5 MO", false},
                        {"MON", false},  {"YEARS", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(isKindCode(c.field), c.code) << c.field;
}

TEST(ParseRecord, ReadsTheKindTheKeyTheYearAndWhereTheTextStarts) {
  struct Case {
    std::string_view line;
    Kind kind;
    double key;
    double year;
    std::size_t textStart;
  };
  const Case cases[] = {
      {"0000 DALY coffee", Kind::daily, 0, 0, 9},
      {"0003 WEEK wednesday", Kind::weekly, 3, 0, 9},
      {"0015 MONT rent", Kind::monthly, 15, 0, 9},
      {"1225 YEAR Christmas", Kind::yearly, 1225, 0, 9},
      {"0315 2024 dentist", Kind::dated, 315, 2024, 9},
      {"9999 WEEK no weekday", Kind::weekly, 9999, 0, 9},
      {"0101 2026", Kind::dated, 101, 2026, 9},
      {"0101 abcd no code", Kind::dated, 101, 0, 9},
      {"0101 DAL. no code", Kind::dated, 101, 0, 9},
      {"0101 -999 negative year", Kind::dated, 101, -999, 9},
      // Hand-typed fields keep their numeric values, unrounded; a lower-case code is no code.
      {"14.6 2024 odd key", Kind::dated, 14.6, 2024, 9},
      {"  12 year lower", Kind::dated, 12, 0, 9},
      {"0101  999 short year", Kind::dated, 101, 999, 9},
      // Short lines: the fields they have, the text at their end.
      {"0101 YEAR", Kind::yearly, 101, 0, 9},
      {"0101 YE", Kind::dated, 101, 0, 7},
      {"12", Kind::dated, 12, 0, 2},
      {"", Kind::dated, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Record record = parseRecord(c.line);
    EXPECT_EQ(record.kind, c.kind) << c.line;
    EXPECT_EQ(record.key, c.key) << c.line;
    EXPECT_EQ(record.year, c.year) << c.line;
    EXPECT_EQ(record.textStart, c.textStart) << c.line;
    // The same reading as the single fields give.
    EXPECT_EQ(record.key, keyValue(c.line)) << c.line;
    if (c.kind == Kind::dated) {
      EXPECT_EQ(record.year, kindValue(c.line)) << c.line;
    }
    EXPECT_EQ(std::string(c.line.substr(record.textStart)), shownText(c.line)) << c.line;
  }
}

// The four-digit reading takes the four characters as one number: every byte value in each
// place, and every four-digit value, read as the characters one by one read.
TEST(FourDigits, TellDigitsFromEveryOtherByteInEachPlaceAndGiveTheirValue) {
  for (int place = 0; place < 4; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      char text[4] = {'1', '9', '0', '5'};
      text[place] = static_cast<char>(byte);
      EXPECT_EQ(detail::fourDigits(text), byte >= '0' && byte <= '9')
          << "byte " << byte << " in place " << place;
    }
  }
  for (int value = 0; value <= 9999; ++value) {
    const char text[4] = {static_cast<char>('0' + value / 1000), static_cast<char>('0' + value / 100 % 10),
                          static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    ASSERT_TRUE(detail::fourDigits(text)) << value;
    ASSERT_EQ(detail::fourDigitValue(text), value);
  }
}

}  // namespace
}  // namespace pel::reminder
