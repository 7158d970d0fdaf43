#include "core/dialogs/purge_edit.h"

#include <string_view>
#include <vector>

#include "core/files/text_file.h"
#include "core/platform/shell.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

std::string firstCharacterUpper(const std::string& answer) { return text::upperCase(text::left(answer, 1)); }

bool startsWith(std::string_view line, std::string_view mark) { return line.substr(0, mark.size()) == mark; }

class PurgeEditRoutine {
 public:
  PurgeEditRoutine(Console& console, const ReminderBook& book, const std::string& systemDateText)
      : console_(console),
        book_(book),
        // "mm-dd-yyyy": the month, then the day.
        todayKey_(static_cast<int>(
            text::numericValue(text::left(systemDateText, 2) + text::mid(systemDateText, 4, 2)))) {}

  void run() {
    const bool edit = opening();
    if (!book_.hasPurgePass && !edit) return;
    runCommand(console_, book_.backupCommand());
    // The file is read once, whole; a missing file raises 53 for the caller before anything
    // is rewritten.
    std::vector<std::string> lines = readAllLines(book_.fileName);
    for (std::string& line : lines) {
      if (edit) {
        editLine(line);
      } else {
        purgeLine(line);
      }
    }
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (std::string& line : lines) {
      if (!startsWith(line, reminder::kDeletionMark)) kept.push_back(std::move(line));
    }
    rewriteLines(book_.fileName, kept);
  }

 private:
  // The title and the questions; gives whether the user chose the edit pass.
  bool opening() {
    console_.clear();
    console_.printLine(book_.purgeTitle);
    if (book_.emptyLineAfterTitle) console_.printLine();
    if (book_.hasPurgePass) {
      const std::string answer = console_.askText(
          "To purge Periodic reminders hit Y then ENTER otherwise just ENTER ", AskForm::plain);
      purgePeriodic_ = firstCharacterUpper(answer) == "Y";
      console_.printLine();
    }
    console_.print("Enter ");
    printGreen("Y");
    console_.print(book_.legendDelete);
    if (book_.legendOffersSetAside) printGreen("S");
    console_.printLine(book_.legendRest);
    console_.printLine();
    return firstCharacterUpper(console_.askText(book_.modeQuestion, AskForm::question)) == "E";
  }

  void editLine(std::string& line) {
    console_.printLine(line);
    const std::string choice =
        firstCharacterUpper(console_.askText(book_.lineEditQuestion, AskForm::question));
    if (choice == "E") {
      console_.printLine("Retype the whole line and don't hit enter until you have it right");
      line = console_.askText("", AskForm::question);
    } else if (choice == "D") {
      line = std::string(reminder::kDeletionMark) + line;
    }
  }

  void purgeLine(std::string& line) {
    // A one-time reminder is past when its month and day come before today's, whatever its
    // year; a kind code reads as 0, so a periodic line never passes the first test.
    const double key = reminder::keyValue(line);
    if (key > 0 && key < todayKey_ && reminder::kindValue(line) > 0) offer(line);
    if (purgePeriodic_ && reminder::isKindCode(reminder::kindField(line))) offer(line);
  }

  void offer(std::string& line) {
    console_.printLine(line);
    const std::string answer = text::upperCase(console_.askText("Delete ", AskForm::question));
    if (answer == "Y") {
      line = std::string(reminder::kDeletionMark) + line;
    } else if (answer == "S") {
      line = std::string(reminder::kSetAsideMark) + line;
    }
  }

  void printGreen(std::string_view piece) {
    console_.setColour(2);
    console_.print(piece);
    console_.setColour(7);
  }

  Console& console_;
  const ReminderBook& book_;
  const int todayKey_;
  bool purgePeriodic_ = false;
};

}  // namespace

void purgeAndEdit(Console& console, const ReminderBook& book, const std::string& systemDateText) {
  PurgeEditRoutine(console, book, systemDateText).run();
}

}  // namespace pel
