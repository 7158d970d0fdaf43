/*
 * Runs the user's editor on the reminder file and then checks what it left. The order matters: the
 * lock is taken, the backup made under it, the editor run and waited for, and only then is the
 * file read again. Each failure ends the sequence with a message and a status. The check reports
 * odd lines but changes nothing in the file.
 */
#include "core/exchange/edit_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/backups.h"
#include "core/files/file_lock.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

extern char** environ;

namespace pel {
namespace {

// The line's four characters from `at` as a number, when they are four digits.
std::optional<int> fourDigitsAt(std::string_view line, std::size_t at) {
  // The length is tested first, so the digit test does not read past the end of the line.
  if (line.size() < at + 4 || !reminder::detail::fourDigits(line.data() + at)) return std::nullopt;
  return reminder::detail::fourDigitValue(line.data() + at);
}

// Why a line does not read as a reminder; "" when it does.
std::string whyOdd(std::string_view line) {
  if (line.starts_with(reminder::kDeletionMark) || line.starts_with(reminder::kSetAsideMark)) return "";
  const std::optional<int> keyDigits = fourDigitsAt(line, 0);
  // Nine characters are enough, a key, a blank and a kind with no text; the blank after the kind
  // is asked for only when the line goes on.
  if (line.size() < 9 || !keyDigits || line[4] != ' ' || (line.size() > 9 && line[9] != ' '))
    return "not four digits, a blank, four characters and a blank before the text";
  const std::string_view kind = reminder::kindField(line);
  const int key = *keyDigits;
  // Four digits in the kind field make it a one-time line. "0229 2023" gives month 2 and day 29,
  // past that February's 28 days, and is odd; "0229 2024" passes.
  if (const std::optional<int> yearDigits = fourDigitsAt(line, 5)) {
    const int year = *yearDigits;
    const int month = key / 100;
    const int day = key % 100;
    if (month < 1 || month > 12 || day < 1 || year < 1 || day > gregorianMonthLength(year, month))
      return "the date " + std::string(line.substr(0, 9)) + " is no day of the calendar";
    return "";
  }
  if (kind == reminder::kDaily) return key == 0 ? "" : "a daily line's key is 0000";
  // The key comes from four digits and cannot be negative, so only the upper bound is tested.
  if (kind == reminder::kWeekly)
    return key <= 6 ? "" : "a weekly line's key is 0000 to 0006, Sunday to Saturday";
  if (kind == reminder::kMonthly) return key >= 1 && key <= 31 ? "" : "a monthly line's key is 0001 to 0031";
  if (kind == reminder::kYearly) {
    const int month = key / 100;
    const int day = key % 100;
    // 2000 is a leap year, so 0229 passes as a yearly day while 0230 and 0431 do not.
    if (month >= 1 && month <= 12 && day >= 1 && day <= gregorianMonthLength(2000, month)) return "";
    return "a yearly line's key is a month and a day, 0101 to 1231";
  }
  return "the kind " + std::string(kind) + " is none of a year, DALY, WEEK, MONT and YEAR";
}

std::string backupNote(const ReminderProgram& program) {
  return "the file as it was before the edit is in " + text::shownSafely(program.backupFileName);
}

}  // namespace

std::vector<OddLine> oddLines(const std::vector<std::string>& lines) {
  std::vector<OddLine> odd;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string why = whyOdd(lines[i]);
    if (!why.empty()) odd.push_back(OddLine{i + 1, std::move(why)});
  }
  return odd;
}

std::vector<std::string> editorCommand(const char* visual, const char* editor, const std::string& path) {
  // A variable that is set but empty counts as unset.
  const char* chosen = visual != nullptr && *visual != '\0'   ? visual
                       : editor != nullptr && *editor != '\0' ? editor
                                                              : "vi";
  std::vector<std::string> words;
  std::string word;
  for (const char* c = chosen; *c != '\0'; ++c) {
    // Quotes and backslashes have no special meaning here and stay part of the word.
    if (*c == ' ' || *c == '\t') {
      // Runs of blanks make no empty words.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += *c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // A variable holding only blanks passes the test above yet gives no words; the program's name
  // must still come first, before the path.
  if (words.empty()) words.emplace_back("vi");
  // A name that begins with a dash would read as an option to the editor.
  words.push_back(path.starts_with('-') ? "./" + path : path);
  return words;
}

int editReminderFile(const ReminderProgram& program, std::ostream& out, std::ostream& err) {
  const std::string& path = program.fileName;
  const std::string shownPath = text::shownSafely(path);
  // Declared outside the try block so that the lock lasts until the function returns, through the
  // reading after the edit.
  std::optional<FileLock> lock;
  try {
    lock.emplace(path);
  } catch (const RuntimeError& error) {
    err << program.name << ": " << error.what() << "; the editor was not started\n";
    return exit_status::kNotRun;
  }
  // Only a busy lock stops the edit; one that is neither held nor busy lets it go on.
  if (!lock->held() && lock->busy()) {
    err << program.name << ": another program is writing " << shownPath
        << " (a sync, an add or a purge); try again when it is done\n";
    return exit_status::kNotRun;
  }
  try {
    backUpFileUnderLock(path, program.backupFileName);
  } catch (const RuntimeError& error) {
    err << program.name << ": the backup before the edit failed: " << error.what()
        << "; the editor was not started\n";
    return exit_status::kNotRun;
  }
  const std::vector<std::string> words = editorCommand(std::getenv("VISUAL"), std::getenv("EDITOR"), path);
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must stay unchanged until the editor is
  // spawned.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The editor owns the terminal meanwhile: the keys that stop a program are its to handle.
  struct sigaction ignored {
  }, oldInterrupt{}, oldQuit{};
  // Set before the spawn, so that Ctrl+C in the editor cannot end this program while it waits.
  ignored.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignored, &oldInterrupt);
  ::sigaction(SIGQUIT, &ignored, &oldQuit);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // Ignored signals stay ignored in a spawned program, so both are put back to their defaults for
  // the editor.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  // The error comes back as the result, not in errno, which is why the message below uses
  // strerror(spawned).
  const int spawned = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (spawned == 0) {
    // A signal handled here can interrupt the wait; without the retry the file would be read while
    // the editor still runs.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (spawned != 0) {
    err << program.name << ": cannot start the editor " << text::shownSafely(words.front()) << ": "
        << std::strerror(spawned) << "; set VISUAL or EDITOR to the editor you use\n";
    return exit_status::kFailed;
  }
  // The exit code means something only after a normal exit, hence the order of the two tests.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    err << program.name << ": the editor " << text::shownSafely(words.front())
        << (WIFSIGNALED(status) ? " was ended by a signal" : " failed") << "; " << backupNote(program)
        << '\n';
    return exit_status::kFailed;
  }
  // The editor may have removed the file even though it ended with 0, so this read can fail.
  std::vector<std::string> lines;
  try {
    lines = readAllLines(path);
  } catch (const RuntimeError& error) {
    err << program.name << ": " << error.what() << "; " << backupNote(program) << '\n';
    return exit_status::kFailed;
  }
  const std::vector<OddLine> odd = oddLines(lines);
  for (const OddLine& line : odd) {
    // Line numbers start at 1 and the vector at 0.
    out << shownPath << ':' << line.number << ": " << line.why << ": "
        << text::shownSafely(lines[line.number - 1]) << '\n';
  }
  out << std::flush;
  return odd.empty() ? exit_status::kSucceeded : exit_status::kFailed;
}

}  // namespace pel
