#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/reminders/reminder_program.h"

namespace pel {

// The command line split into the options every Unix program answers, the exchanges a
// program runs instead of its screen, and the words the program itself reads (its date text).
//
// Options are read up to the first "--": --help (or -h) and --version ask for an answer
// instead of a run (the first one given wins); any other argument that starts with "--" and
// is no option below is refused. A "--" on its own ends the options and is dropped, so that
// the words after it reach the program whatever they look like. Every other argument, one
// that starts with a single "-" included, is a word for the program.
//
// -f FILE or --file FILE (also --file=FILE) names the reminder file every mode reads and
// writes instead of the program's own file in the current folder. --where asks which file that
// is and where the choice came from, instead of a run.
//
// The exchanges, one at a time:
//   --export-ics [FILE]   the reminder file as iCalendar to FILE (standard output for "-" or
//                         none)
//   --import-ics FILE     the events of FILE ("-": standard input) into the reminder file
//   --sync DIR            a two-way mirror between the reminder file and the folder DIR;
//                         with --force-delete it carries out a removal of all or most of
//                         one side, which it otherwise refuses
//   --agenda[=N] [DATE]   the reminders due on N days (1 to 3660) from DATE, as plain lines;
//                         with --json as one JSON array
//   --add TEXT [DATE]     one reminder line appended, as the add dialog writes it; with
//                         --every=day|week|month|year a periodic one on DATE's weekday, day
//                         of the month or day of the year
//   --search TEXT [DATE]  every reminder whose text holds TEXT, with its next day from DATE
//   --edit                the reminder file in the user's editor, under the writers' lock
//   --print FILE [DATE]   DATE's month as a printed calendar (PDF, PNG or SVG by FILE's
//                         ending); with --months=N that many, with --year a year planner,
//                         --paper=a4|letter
//   --notify              one notification pass at the current time; with --before=MIN,
//                         --morning=HH:MM|off and --notify-command=PROGRAM
// Any other word of a dash and a letter, or of two dashes, is refused, naming the nearest
// options.
// A value may also follow the option after "=". The exchanges other than the agenda take no
// date words.
class CommandOptions {
 public:
  enum class Request {
    run,
    help,
    version,
    usageError,
    exportIcs,
    importIcs,
    sync,
    agenda,
    add,
    search,
    edit,
    print,
    notify,
    where
  };

  static constexpr int kMaxAgendaDays = 3660;
  static constexpr int kMaxPrintedMonths = 120;

  CommandOptions(int argc, const char* const* argv);

  Request request() const { return request_; }
  // What is wrong with the command line, for a usage error: "unrecognized option '--x'".
  const std::string& usageProblem() const { return usageProblem_; }

  // The file an export writes or an import reads ("-" for standard output or input), the
  // folder a sync mirrors.
  const std::string& exchangePath() const { return exchangePath_; }
  int agendaDays() const { return agendaDays_; }
  // The reminder file named on the command line; "" when none was.
  const std::string& reminderFile() const { return reminderFile_; }
  bool json() const { return json_; }
  // What --notify was told; each unset when its option was not given.
  struct NotifyChoices {
    std::optional<int> before;                  // --before=MIN, 0 to 1440
    std::optional<std::optional<int>> morning;  // --morning=HH:MM in minutes, or off (an empty one)
    std::optional<std::string> command;         // --notify-command=PROGRAM
  };
  const NotifyChoices& notifyChoices() const { return notify_; }
  bool forceDelete() const { return forceDelete_; }
  // With --add: how the reminder recurs, "day", "week", "month" or "year"; "" for one day.
  const std::string& every() const { return every_; }
  // With --print: how many months (--months=N, 1 to 120), a year planner instead (--year), the
  // paper named ("a4", "letter"; "" for the locale's).
  int printMonths() const { return printMonths_; }
  bool printYear() const { return printYear_; }
  const std::string& paper() const { return paper_; }
  // The text to add or to look for, with --add and --search; the file to print to.
  const std::string& text() const { return exchangePath_; }

  // The program name and the words for the program, in the argc/argv form: argv()[argc()] is
  // a null pointer, as for main. The texts are the caller's; they must outlive this object.
  int argc() const { return static_cast<int>(arguments_.size()) - 1; }
  // Those words joined by blanks, as typed: what a date reading or a refusal quotes.
  std::string typedWords() const;
  const char* const* argv() const { return arguments_.data(); }

 private:
  void refuse(std::string problem);

  Request request_ = Request::run;
  std::string usageProblem_;
  std::string exchangePath_;
  std::string reminderFile_;
  int agendaDays_ = 1;
  bool json_ = false;
  bool forceDelete_ = false;
  std::string every_;
  int printMonths_ = 1;
  bool printYear_ = false;
  std::string paper_;
  NotifyChoices notify_;
  std::vector<const char*> arguments_;
};

// What --help and --version say about `program`.
std::string helpText(const ReminderProgram& program);
std::string versionText(const ReminderProgram& program);
// The problem as usageProblem() words it, and where to read more.
std::string usageErrorText(const ReminderProgram& program, std::string_view problem);

// The values of --before and --morning, as the command line and the configuration write them:
// minutes 0 to 1440 in decimal digits; a time "08:00" or "off" (an empty value).
std::optional<int> notifyBeforeValue(std::string_view text);
std::optional<std::optional<int>> notifyMorningValue(std::string_view text);

// Answers --help and --version on `out` (status 0) and a usage error on `err` (status 2).
// Nothing when the program is to run or an exchange is asked for.
std::optional<int> answerCommandOptions(const CommandOptions& options, const ReminderProgram& program,
                                        std::ostream& out, std::ostream& err);

}  // namespace pel
