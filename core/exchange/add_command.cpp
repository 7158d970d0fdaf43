/*
 * Turns an add request into the one line to append, or into a sentence saying why it cannot be
 * written. The text is checked first, then the recurrence picks the line's key and kind. Nothing
 * is written here: the caller appends the line only when the refusal is empty.
 */
#include "core/exchange/add_command.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// The longest answer the dialog's line reader takes.
constexpr std::size_t kLongestText = text::kMaxFieldLength;

}  // namespace

AddedLine lineToAdd(const ReminderProgram& program, const AddRequest& request) {
  const std::string& text = request.text;
  const auto refused = [](std::string why) { return AddedLine{"", std::move(why)}; };
  if (text.empty()) return refused("the reminder's text is empty");
  // The limit counts bytes, so a letter that UTF-8 writes in two bytes counts twice.
  if (text.size() > kLongestText) {
    return refused("the text is " + std::to_string(text.size()) + " bytes long; a reminder's text is " +
                   std::to_string(kLongestText) + " at most");
  }
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
    // refusing every accented letter.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n')
      return refused("a reminder is one line: its text cannot hold a line break");
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
      return refused("the text holds a control character, which no one can type at the add prompt");
  }
  // The monthly and yearly texts are read as one field, which a comma would end.
  if ((request.every == "month" || request.every == "year") && text.find(',') != std::string::npos)
    return refused("a comma ends the text on the screens; use ';'");
  const CivilDate& date = request.date;
  using reminder::Kind;
  if (request.every.empty())
    return {reminder::datedLine(date.day, date.month, static_cast<int>(date.year), text), ""};
  if (request.every == "day") {
    if (!program.keepsDailyLines) {
      return refused("daily reminders are pelmark's alone: " + program.name +
                     " neither lists nor writes them; use --every=week, month or year");
    }
    return {reminder::periodicLine(0, Kind::daily, text), ""};
  }
  if (request.every == "week") return {reminder::periodicLine(weekdayOf(date), Kind::weekly, text), ""};
  if (request.every == "month") return {reminder::periodicLine(date.day, Kind::monthly, text), ""};
  // The key is the month times 100 plus the day, so 25 December gives 1225; the year is dropped.
  return {reminder::periodicLine(100 * date.month + date.day, Kind::yearly, text), ""};
}

}  // namespace pel
