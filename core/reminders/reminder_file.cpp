/*
 * Builds the texts for a reminder file that is missing or not a regular file, returning them
 * without writing or creating anything. Paths pass through shownSafely; the one inside the
 * suggested command is first quoted by shellWord.
 */
#include "core/reminders/reminder_file.h"

#include <cstdlib>
#include <utility>

#include "core/text/text.h"

namespace pel {

std::string missingReminderFileAdvice(std::string_view path) {
  // Shown safely: a name may hold control characters, which must not reach the terminal.
  return "create it with `: > " + text::shownSafely(shellWord(path)) + "`";
}

std::string missingReminderFileMessage(std::string_view programName, std::string_view path) {
  const std::string name(programName);
  return name + ": File not found: " + text::shownSafely(path) + "\n" + name + ": " +
         missingReminderFileAdvice(path) + "\n";
}

std::string notRegularReminderFileMessage(std::string_view programName, std::string_view path) {
  return std::string(programName) + ": the reminder file " + text::shownSafely(path) +
         " is not a regular file\n";
}

std::string shellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%";
  // An empty word is quoted too, as '', or the shell would see no word at all.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace pel
