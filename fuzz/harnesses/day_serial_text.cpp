// The day-serial date text parser: any text is either refused with error 5 or gives the serial
// of a real date in range, and that date's own slash text reads back as the same serial.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"
#include "fuzz/support/fuzz_input.h"

namespace {

// The current year only matters for texts without one; the range's last year makes a
// month/day text land on the range's edge.
constexpr int kCurrentYears[] = {1990, 2078};

void checkText(std::string_view text, int currentYear) {
  using pel::fuzz::expect;
  pel::DaySerial serial = 0;
  try {
    serial = pel::daySerialOfText(text, currentYear);
  } catch (const pel::RuntimeError& error) {
    expect(error.number() == pel::error_number::kIllegalFunctionCall, "a refused text to be error 5", text);
    return;
  }
  expect(serial >= pel::kFirstDaySerial && serial <= pel::kLastDaySerial, "a serial within the range", text);
  expect(serial == std::floor(serial), "a whole-day serial", text);

  const pel::CalendarDate date = pel::dateOfSerial(serial);
  expect(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31, "a real date", text);
  expect(pel::yearOf(serial) == date.year && pel::monthOf(serial) == date.month &&
             pel::dayOf(serial) == date.day,
         "the serial's parts to agree with its date", text);
  expect(pel::daySerialOfDate(date.year, date.month, date.day) == serial, "the date to give the same serial",
         text);
  const std::string slash = pel::slashDateText(date.year, date.month, date.day);
  expect(pel::daySerialOfText(slash, currentYear) == serial, "the date's slash text to read back the same",
         text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pel::fuzz::textOf(data, size);
  for (const int year : kCurrentYears) checkText(text, year);
  return 0;
}
