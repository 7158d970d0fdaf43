#include "core/dialogs/add_reminder.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// Thursday has four letters, so Friday starts at 17 and Saturday at 20; rounding (p - 1) / 3
// to the nearest integer still gives each its weekday number.
constexpr std::string_view kWeekdayString = "SUNMONTUEWEDTHURFRISAT";
constexpr std::string_view kMonthString = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// A month number n gives the position 3 (n - 1) + 1, which must stay a 16-bit position.
constexpr long long kLargestMonthNumber = (INT16_MAX - 1) / 3 + 1;

// Weekdays count from 0 (Sunday) to 6 (Saturday).
constexpr long long kLastWeekday = 6;

// Nearest integer to (p - 1) / 3, which for positions is (2p + 1) div 6 (no exact halves).
long long weekdayOfPosition(long long position) { return (2 * position + 1) / 6; }

// Nearest integer to (p - 1) / 3 + 1.
long long monthOfPosition(long long position) { return text::roundHalfEven((position - 1) / 3.0 + 1); }

// The position of the month answer in the month string, a number taken as the month it
// counts; nothing when the answer names no month.
std::optional<long long> monthPosition(const std::string& answer) {
  const double value = text::numericValue(answer);
  if (value > 0) {
    if (value >= kLargestMonthNumber + 0.5) return std::nullopt;
    const long long month = text::roundHalfEven(value);
    if (month < 1) return std::nullopt;
    return 3 * (month - 1) + 1;
  }
  const std::size_t found = text::find(kMonthString, text::left(text::upperCase(answer), 3));
  if (found == 0) return std::nullopt;
  return static_cast<long long>(found);
}

class AddReminderDialog {
 public:
  AddReminderDialog(Console& console, const MonthTable& table, const ReminderBook& book, int day, int month,
                    int year)
      : console_(console), table_(table), book_(book), day_(day), month_(month), year_(year) {}

  void run() {
    const std::string datedKey = reminder::datedKey(day_, month_, year_);
    const std::string answer = openingAnswer();
    const std::string choice = text::upperCase(answer);
    if (choice == "NONE") {
      console_.printLine("Canceled");
      console_.askText("", AskForm::question);
      closing();
    } else if (choice == "D" && book_.program.keepsDailyLines) {
      daily();
    } else if (choice == "W") {
      weekly();
    } else if (choice == "M") {
      monthly();
    } else if (choice == "Y") {
      yearly();
    } else {
      oneTime(datedKey + " " + answer);
    }
  }

 private:
  std::string openingAnswer() {
    console_.printLine();
    console_.print("You have chosen to add something on ");
    console_.setColour(14);
    console_.printInteger(day_);
    console_.print(table_.trimmedNameOf(month_));
    console_.printInteger(year_);
    console_.printLine();
    console_.setColour(7);
    console_.printLine("Enter NONE if you don't want an addition on this date or");
    console_.print("    Enter ");
    printHighlighted(book_.program.dialogs.periodicLegend, 15);
    console_.print("or ");
    printHighlighted("Y", 15);
    console_.printLine(" plus ENTER For periodic reminders or");
    console_.printLine("What do you want to be reminded of (and what time)?");
    return console_.readLine("");
  }

  void oneTime(const std::string& line) {
    console_.printLine(book_.oneTimeHeading);
    console_.setColour(14);
    console_.printLine(line);
    console_.setColour(7);
    const std::string answer = console_.askText("OK", AskForm::question);
    // Only N alone refuses here; "No" is taken as consent, unlike the periodic kinds.
    if (text::upperCase(answer) != "N") appendOrReport(line, [this] { closing(); });
    closing();
  }

  void daily() {
    beginPeriodic();
    console_.printLine("You have chosen to add a DAILY reminder");
    console_.printLine("You will be reminded of this every day until it is purged");
    const std::string reminderText = console_.readLine("What do you want to say? ");
    summaryStart(reminderText);
    console_.printLine("every day");
    confirm(reminder::periodicLine(0, reminder::Kind::daily, reminderText));
  }

  void weekly() {
    beginPeriodic();
    console_.printLine("You have chosen to add a WEEKLY reminder");
    console_.printLine("What day of the week do you want to be reminded");
    console_.printLine("SUN MON TUE WED THU FRI SAT or NONE");
    const std::string weekday = text::left(text::upperCase(console_.askText("", AskForm::question)), 3);
    const std::size_t position = text::find(kWeekdayString, weekday);
    if (weekday == "NON" || position == 0) return closing();
    // "A" and "AT" are found inside SAT, past its start, and round to 7: a weekly line with
    // that digit is due on no day, so such an answer names no weekday and leaves as one found
    // nowhere does.
    const long long weekdayNumber = weekdayOfPosition(static_cast<long long>(position));
    if (weekdayNumber > kLastWeekday) return closing();
    const std::string reminderText = console_.readLine("What do you want to say? ");
    summaryStart(reminderText);
    console_.printLine("on every " + text::mid(kWeekdayString, static_cast<long long>(position), 3));
    confirm(reminder::periodicLine(static_cast<int>(weekdayNumber), reminder::Kind::weekly, reminderText));
  }

  void monthly() {
    beginPeriodic();
    console_.printLine("You have chosen to add a MONTHLY reminder");
    console_.printLine(book_.program.dialogs.monthlyDayQuestion);
    const std::int16_t dayOfMonth = console_.askInteger("", AskForm::question);
    console_.print("What do you want to be reminded on the ");
    console_.printInteger(dayOfMonth);
    console_.printLine("of each month ");
    const std::string reminderText = console_.askText("", AskForm::stay);
    summaryStart(reminderText);
    console_.print("on the ");
    console_.printInteger(dayOfMonth);
    console_.printLine("of every month");
    confirm(
        reminder::periodicLine(reminder::twoDigitValue(dayOfMonth), reminder::Kind::monthly, reminderText));
  }

  void yearly() {
    beginPeriodic();
    console_.printLine("You have chosen to add a YEARLY reminder");
    console_.printLine("In what MONTH do you want to be reminded");
    const std::string monthAnswer = console_.askText("", AskForm::question);
    if (text::upperCase(monthAnswer) == "NONE") return closing();
    const std::optional<long long> position = monthPosition(monthAnswer);
    if (!position) return closing();
    // Past December (a typed 13 or more) the abbreviation is empty.
    const std::string abbreviation = text::mid(kMonthString, *position, 3);
    console_.printLine(std::string(book_.program.dialogs.yearlyDayQuestionStart) + abbreviation +
                       " do you want to be reminded");
    const std::int16_t dayOfMonth = console_.askInteger("", AskForm::question);
    console_.print("What do you want to be reminded on the ");
    console_.printInteger(dayOfMonth);
    console_.printLine(" of every " + abbreviation + " each YEAR ");
    const std::string reminderText = console_.askText("", AskForm::stay);
    summaryStart(reminderText);
    console_.print("on the ");
    console_.printInteger(dayOfMonth);
    console_.printLine(" of " + abbreviation + " every Year");
    const int key =
        100 * reminder::twoDigitValue(monthOfPosition(*position)) + reminder::twoDigitValue(dayOfMonth);
    confirm(reminder::periodicLine(key, reminder::Kind::yearly, reminderText));
  }

  void beginPeriodic() {
    console_.setWindow(16, 25);
    console_.clear();
    console_.printLine();
  }

  // The summary's first lines, common to every periodic kind; the kind adds when it is due.
  void summaryStart(const std::string& reminderText) {
    console_.clear();
    console_.printLine();
    console_.print("You have chosen to be reminded ");
    console_.setColour(15);
    console_.printLine(reminderText);
    console_.setColour(7);
  }

  void confirm(const std::string& line) {
    const std::string answer = console_.askText("OK", AskForm::question);
    if (text::left(text::upperCase(answer), 1) == "N") {
      console_.askText("CANCELED", AskForm::plain);
      return closing();
    }
    const auto finish = [this] {
      console_.clear();
      console_.resetWindow();
    };
    appendOrReport(line, finish);
    finish();
  }

  // A failed append must not pass unnoticed, nor leave the dialog's window behind: the
  // screen is put back as on any return, and the caller learns which line is missing.
  template <typename Finish>
  void appendOrReport(const std::string& line, Finish finish) {
    try {
      appendLine(book_.program.fileName, line);
    } catch (const RuntimeError& failure) {
      finish();
      throw LineNotAdded(failure, line);
    }
  }

  void closing() {
    console_.setWindow(16, 25);
    console_.clear();
    console_.resetWindow();
  }

  void printHighlighted(std::string_view piece, int colour) {
    console_.setColour(colour);
    console_.print(piece);
    console_.setColour(7);
  }

  Console& console_;
  const MonthTable& table_;
  const ReminderBook& book_;
  const int day_;
  const int month_;
  const int year_;
};

}  // namespace

LineNotAdded::LineNotAdded(const RuntimeError& cause, std::string line)
    : RuntimeError(cause.number(), {}, cause.systemError()),
      line_(std::move(line)),
      whole_(std::string(cause.what()) + "; not added: " + line_) {}

void addReminder(Console& console, const MonthTable& table, const ReminderBook& book, int day, int month,
                 int year) {
  AddReminderDialog(console, table, book, day, month, year).run();
}

}  // namespace pel
