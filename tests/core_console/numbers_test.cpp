#include <gtest/gtest.h>

#include <string>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/errors/runtime_error.h"

namespace pel {
namespace {

// What one print operation puts on an empty screen, read back from row 1.
template <typename Print>
std::string printed(Print print) {
  ScriptedBackend backend;
  Console console{backend};
  print(console);
  console.print("|");  // shows trailing blanks
  return console.screen().rowText(1);
}

struct IntegerCase {
  long long value;
  const char* shown;
};

TEST(PrintInteger, GivesASignPlaceTheDigitsAndOneBlank) {
  for (const IntegerCase& c : {IntegerCase{0, " 0 |"}, IntegerCase{7, " 7 |"}, IntegerCase{-3, "-3 |"},
                               IntegerCase{1991, " 1991 |"}, IntegerCase{-32768, "-32768 |"}}) {
    EXPECT_EQ(printed([&](Console& console) { console.printInteger(c.value); }), c.shown) << c.value;
  }
}

struct RealCase {
  double value;
  const char* shown;
};

TEST(PrintReal, GivesDigitsWithoutExponentOrTrailingZeros) {
  for (const RealCase& c : {RealCase{1.5, " 1.5 |"}, RealCase{365.0, " 365 |"}, RealCase{-0.25, "-0.25 |"},
                            RealCase{0.0, " 0 |"}, RealCase{1e20, " 100000000000000000000 |"}}) {
    EXPECT_EQ(printed([&](Console& console) { console.printReal(c.value); }), c.shown) << c.value;
  }
}

struct UsingCase {
  const char* pattern;
  double value;
  const char* shown;
};

TEST(PrintUsing, LaysTheValueOutByThePattern) {
  const UsingCase cases[] = {
      {"##", 5, " 5|"},
      {"##", 31, "31|"},
      {"##   ", 5, " 5   |"},  // characters after the digit places stand as they are
      {"##", 2.5, " 2|"},      // halves to the even neighbour
      {"##", 3.5, " 4|"},
      {"##", -5, "-5|"},  // the sign takes a place
      {"###.##", 1, "  1.00|"},
      {"###.##", 12.000000657, " 12.00|"},
      {"###.##", 0.5, "  0.50|"},
      {"###.##", 0.125, "  0.12|"},   // an exact binary tie goes to the even neighbour
      {"###.##", 0.005, "  0.01|"},   // 0.005 lies just above the half in binary
      {"###.##", -0.001, "  0.00|"},  // no sign on a value that rounds to zero
      {"###.##", -1.5, " -1.50|"},
      {"###.##", 999.99, "999.99|"},
      {"Or ###.## Months", 12, "Or  12.00 Months|"},
      {".##", 0.5, ".50|"},
  };
  for (const UsingCase& c : cases) {
    EXPECT_EQ(printed([&](Console& console) { console.printUsing(c.pattern, c.value); }), c.shown)
        << c.pattern << " " << c.value;
  }
}

TEST(PrintUsing, GivesAValueThatDoesNotFitWholeAfterAPercentSign) {
  const UsingCase cases[] = {
      {"###.##", 1234.5, "%1234.50|"},
      {"###.##", 999.996, "%1000.00|"},  // too wide only once rounded
      {"###.##", -999.5, "%-999.50|"},   // the sign needs a place of its own
      {"##", 123, "%123|"},
      {"##", -10, "%-10|"},
      {"##   ", 100, "%100   |"},
  };
  for (const UsingCase& c : cases) {
    EXPECT_EQ(printed([&](Console& console) { console.printUsing(c.pattern, c.value); }), c.shown)
        << c.pattern << " " << c.value;
  }
}

TEST(PrintUsing, ShowsTheDaysBetweenReportFigures) {
  // 365 days: 1.00 years and 12.00 months, the month length held in single precision.
  const double days = 365;
  EXPECT_EQ(printed([&](Console& console) { console.printUsing("###.##", days / 365.25); }), "  1.00|");
  EXPECT_EQ(printed([&](Console& console) { console.printUsing("###.##", days / double{30.417f}); }),
            " 12.00|");
}

TEST(PrintUsing, APatternWithoutDigitPlacesIsAnIllegalFunctionCall) {
  ScriptedBackend backend;
  Console console{backend};
  try {
    console.printUsing("abc", 1);
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error_number::kIllegalFunctionCall);
  }
}

}  // namespace
}  // namespace pel
