#include "core/dialogs/purge_edit.h"

#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

std::string firstCharacterUpper(const std::string& answer) { return text::upperCase(text::left(answer, 1)); }

class PurgeEditRoutine {
 public:
  PurgeEditRoutine(Console& console, const ReminderBook& book, const CivilDate& today)
      : console_(console),
        book_(book),
        // The month, then the day, as a reminder line's date key holds them.
        todayKey_(100 * today.month + today.day) {}

  void run() {
    const bool edit = opening();
    if (!book_.program.dialogs.hasPurgePass && !edit) return;
    // The file is held whole in one block, each line in place; a missing file raises 53 for
    // the caller before anything is written. The backup is made of the very bytes the walk
    // starts from.
    // A file the walk's result could not replace is refused now, before the user's time goes
    // into the walk (and before a backup that nothing would need).
    requireReplaceable(book_.program.fileName);
    LineList lines = loadAndBackUp();
    for (std::size_t index = 0; index < lines.size(); ++index) {
      if (edit) {
        editLine(lines, index);
      } else {
        purgeLine(lines, index);
      }
      // Whatever the walk did to the line, its mark alone decides whether it is written back.
      if (lines[index].starts_with(reminder::kDeletionMark)) lines.drop(index);
    }
    // The walk may have waited long for its user; another program may have added to the file
    // meanwhile (kept) or changed it otherwise (then left alone, the result set beside it).
    finishBackup();
    const MergedRewrite rewrite =
        rewriteLineListMerging(book_.program.fileName, lines, book_.program.fileName + ".new");
    if (rewrite.setAside) tellSetAside(rewrite);
  }

 private:
  // The title and the questions; gives whether the user chose the edit pass.
  bool opening() {
    console_.clear();
    console_.printLine(book_.purgeTitle);
    if (book_.program.dialogs.emptyLineAfterTitle) console_.printLine();
    if (book_.program.dialogs.hasPurgePass) {
      const std::string answer = console_.askText(
          "To purge Periodic reminders hit Y then ENTER otherwise just ENTER ", AskForm::plain);
      purgePeriodic_ = firstCharacterUpper(answer) == "Y";
      console_.printLine();
    }
    console_.print("Enter ");
    printGreen("Y");
    console_.print(book_.program.dialogs.legendDelete);
    if (book_.program.dialogs.legendOffersSetAside) printGreen("S");
    console_.printLine(book_.program.dialogs.legendRest);
    console_.printLine();
    return firstCharacterUpper(console_.askText(book_.program.dialogs.modeQuestion, AskForm::question)) ==
           "E";
  }

  void editLine(LineList& lines, std::size_t index) {
    console_.printLine(lines[index]);
    const std::string choice =
        firstCharacterUpper(console_.askText(book_.program.dialogs.lineEditQuestion, AskForm::question));
    if (choice == "E") {
      console_.printLine("Retype the whole line and don't hit enter until you have it right");
      lines.replace(index, console_.askText("", AskForm::question));
    } else if (choice == "D") {
      mark(lines, index, reminder::kDeletionMark);
    }
  }

  void purgeLine(LineList& lines, std::size_t index) {
    // A one-time reminder is past when its month and day come before today's, whatever its
    // year; a kind code reads as 0, so a periodic line never passes the first test.
    const reminder::Record record = reminder::parseRecord(lines[index]);
    if (record.key > 0 && record.key < todayKey_ && record.year > 0) offer(lines, index);
    if (purgePeriodic_ && record.kind != reminder::Kind::dated) offer(lines, index);
  }

  void offer(LineList& lines, std::size_t index) {
    console_.printLine(lines[index]);
    const std::string answer = text::upperCase(console_.askText("Delete ", AskForm::question));
    if (answer == "Y") {
      mark(lines, index, reminder::kDeletionMark);
    } else if (answer == "S") {
      mark(lines, index, reminder::kSetAsideMark);
    }
  }

  static void mark(LineList& lines, std::size_t index, std::string_view mark) {
    std::string marked(mark);
    marked += lines[index];
    lines.replace(index, std::move(marked));
  }

  // Loaded under the writers' lock, so that no append is read half written, and copied to the
  // backup meanwhile: under the lock no writer changes the file, so the backup holds the very
  // bytes the walk starts from. A lock that stays busy only means the rewrite will find the file
  // changed and set its result aside. A backup that failed leaves the earlier one whole; the
  // user learns of it before the walk.
  LineList loadAndBackUp() {
    std::optional<LineList> lines;
    std::optional<std::string> backupFailure;
    {
      const FileLock steady(book_.program.fileName);
      try {
        backup_ = std::make_unique<BackupInProgress>(book_.program.fileName, book_.program.backupFileName);
      } catch (const RuntimeError& failure) {
        backupFailure = failure.what();
      }
      lines.emplace(LineList::load(book_.program.fileName));
      if (backup_) {
        try {
          backup_->copied();
        } catch (const RuntimeError& failure) {
          backupFailure = failure.what();
          backup_.reset();
        }
      }
    }
    if (backupFailure) tellBackupFailed(*backupFailure);
    return std::move(*lines);
  }

  // The backup is on disk before anything replaces the file.
  void finishBackup() {
    if (!backup_) return;
    try {
      backup_->finish();
    } catch (const RuntimeError& failure) {
      tellBackupFailed(failure.what());
    }
    backup_.reset();
  }

  void tellBackupFailed(const std::string& failure) {
    console_.setColour(15);
    console_.printLine(text::shownSafely(failure));
    console_.printLine("No new backup was made; an earlier " + book_.shownBackupName + " is kept as it was.");
    console_.setColour(7);
    console_.askText("Hit ENTER", AskForm::plain);
  }

  void tellSetAside(const MergedRewrite& rewrite) {
    console_.setColour(15);
    switch (rewrite.why) {
      case MergedRewrite::Aside::busy:
        console_.printLine(book_.shownName + " is being rewritten by another program and is left as it is.");
        break;
      case MergedRewrite::Aside::failed:
        console_.printLine(book_.shownName + " could not be replaced (" + text::shownSafely(rewrite.failure) +
                           ") and is left as it is.");
        break;
      case MergedRewrite::Aside::no:
      case MergedRewrite::Aside::changed:
        console_.printLine(book_.shownName +
                           " was changed by another program during the purge and is left as it is.");
        break;
    }
    console_.printLine("The result of this purge is in " + text::shownSafely(rewrite.asidePath) + ".");
    console_.setColour(7);
    console_.askText("Hit ENTER", AskForm::plain);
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
  std::unique_ptr<BackupInProgress> backup_;
};

}  // namespace

void purgeAndEdit(Console& console, const ReminderBook& book, const CivilDate& today) {
  try {
    PurgeEditRoutine(console, book, today).run();
  } catch (const std::bad_alloc&) {
    // The routine's memory (the loaded file, the backup's copy, the new file's pieces) is given
    // back by now, and a rewrite that had not finished left the file as it was.
    throw RuntimeError(error_number::kOutOfMemory, "there is not enough memory to purge " +
                                                       text::shownSafely(book.program.fileName) +
                                                       "; it is left as it was");
  }
}

}  // namespace pel
