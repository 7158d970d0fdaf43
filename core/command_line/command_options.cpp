/*
 * Turns a command line into one request with its values, and itself answers help, version and
 * usage errors. The constructor walks the words once, taking options and setting the date words
 * aside, then checks which options may go together, since that is known only at the end. The
 * request starts as a plain run and the first decision made holds, so later refusals change
 * nothing. The caller then passes the result to answerCommandOptions, which gives an exit status,
 * or nothing when the program has work to do.
 */
#include "core/command_line/command_options.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/reminders/reminder_time.h"
#include "core/text/text.h"

// The build gives the project's version.
#ifndef PEL_VERSION
#define PEL_VERSION "0.0.0"
#endif

namespace pel {
namespace {

constexpr std::string_view kEndOfOptions = "--";

// The bare "--" passes this test too, so the constructor looks for it before it reads a word as a
// long option.
bool looksLikeLongOption(std::string_view argument) { return argument.starts_with(kEndOfOptions); }

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

namespace {

// How an option treats a value: none refuses one after '=', required takes the next word when
// there is no '=', and optional does without. What an optional value may look like is decided in
// the constructor, apart for --agenda and --export-ics.
enum class Value { none, optional, required };

// One option that names a job of its own. At most one of these can be used on a command line, and
// the constructor tells them apart by their address in the table below.
struct ExchangeOption {
  std::string_view name;
  CommandOptions::Request request;
  Value value;
  std::string_view valueName;  // what a required value is, for the refusal
};

constexpr ExchangeOption kExchangeOptions[] = {
    {"--export-ics", CommandOptions::Request::exportIcs, Value::optional, ""},
    {"--import-ics", CommandOptions::Request::importIcs, Value::required, "a FILE (- for standard input)"},
    {"--sync", CommandOptions::Request::sync, Value::required, "a folder DIR"},
    {"--agenda", CommandOptions::Request::agenda, Value::optional, ""},
    {"--add", CommandOptions::Request::add, Value::required, "the reminder's TEXT"},
    {"--search", CommandOptions::Request::search, Value::required, "a TEXT to look for"},
    {"--edit", CommandOptions::Request::edit, Value::none, ""},
    {"--print", CommandOptions::Request::print, Value::required, "a FILE ending in .pdf, .png or .svg"},
    {"--notify", CommandOptions::Request::notify, Value::none, ""},
};

// The match is exact, case included, on the part before '='. The pointer leads into the static
// table, so it stays valid and two lookups of one name give the same address.
const ExchangeOption* exchangeOption(std::string_view name) {
  for (const ExchangeOption& option : kExchangeOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Every option either program takes, as --help names it: what a typo is held against.
constexpr std::string_view kKnownOptions[] = {
    "-f",           "--file",           "-h",       "--help",   "--version", "--json",   "--force-delete",
    "--export-ics", "--import-ics",     "--sync",   "--agenda", "--add",     "--every",  "--search",
    "--edit",       "--print",          "--months", "--paper",  "--year",    "--notify", "--before",
    "--morning",    "--notify-command", "--where",
};

std::string_view withoutDashes(std::string_view name) {
  while (name.starts_with('-')) name.remove_prefix(1);
  return name;
}

// Only ASCII letters change, whatever the locale; other bytes are compared as they are.
char lowerCased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Levenshtein's distance, ignoring case: how many letters a typo changed, added or dropped.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: before step i, row[j] is the distance from the first
  // i - 1 letters of a to the first j of b. The starting row is that of an empty a, where j
  // letters must be added.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value for j - 1, which the inner loop has overwritten by the time
    // it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (lowerCased(a[i - 1]) == lowerCased(b[j - 1]) ? 0 : 1);
      // The cheapest of dropping a letter of a, adding one of b, or changing one. Two swapped
      // letters cost 2, so "agneda" is 2 away from "agenda".
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known options a mistyped one most likely meant: those that begin with what was typed
// (-v for --version), and those a letter or two away (--agneda, -F), nearest first.
std::vector<std::string_view> nearestOptions(std::string_view typed) {
  // The value is cut off first, so "--agneda=7" is compared as "agneda". A word of dashes alone
  // leaves nothing to compare and gets no suggestion.
  const std::string_view word = withoutDashes(typed.substr(0, typed.find('=')));
  if (word.empty()) return {};
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (const std::string_view option : kKnownOptions) {
    const std::string_view name = withoutDashes(option);
    // The name must be longer than the word: "v" begins "version", while an equal name is left to
    // the distance below, which is 0 as well.
    const bool begins = name.size() > word.size() && editDistance(name.substr(0, word.size()), word) == 0;
    const std::size_t distance = begins ? 0 : editDistance(word, name);
    // One or two letters are too few to tell a typo from another option: they count as the
    // beginning of a name, or that name in another case.
    const std::size_t allowed =
        word.size() <= 2 ? 0 : std::max<std::size_t>(1, std::min(word.size(), name.size()) / 3);
    // The limit is a third of the shorter word, but at least 1 from three letters on. "agneda"
    // against "agenda" may differ by 6 / 3 = 2, and does, so --agenda is suggested.
    if (distance <= allowed) near.emplace_back(distance, option);
  }
  // The sort is stable, so options at the same distance keep the order of kKnownOptions. "-F" is
  // at 0 from "-f" and also begins --file and --force-delete, and they are named in that order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> names;
  for (const auto& [distance, option] : near) {
    if (names.size() < 3) names.push_back(option);
  }
  return names;
}

std::string unknownOptionProblem(std::string_view argument) {
  std::string problem = joined({"unrecognized option '", argument, "'"});
  const std::vector<std::string_view> near = nearestOptions(argument);
  for (std::size_t i = 0; i < near.size(); ++i) {
    // Each piece closes the quote of the option before it and opens the next, and the last quote
    // is closed after the loop. Three options read "; did you mean '-f', '--file' or
    // '--force-delete'?".
    problem += i == 0 ? "; did you mean '" : (i + 1 == near.size() ? "' or '" : "', '");
    problem += near[i];
  }
  if (!near.empty()) problem += "'?";
  return problem;
}

// A word of a dash and a letter is an option, known or not: no date is written so, while a
// dash and a digit may be a date ("-5", five days back).
bool looksLikeShortOption(std::string_view argument) {
  // A lone "-" is too short to count and goes with the date words, unless an option before it has
  // taken it as its value.
  return argument.size() >= 2 && argument[0] == '-' &&
         ((argument[1] >= 'a' && argument[1] <= 'z') || (argument[1] >= 'A' && argument[1] <= 'Z'));
}

// "1" to "3660" in plain decimal digits; anything else is no number of days.
std::optional<int> agendaDayCount(std::string_view text) {
  // Four characters are enough for 3660 and keep the sum at 9999 or less, so it cannot overflow.
  // Leading zeros count as characters: "0007" is 7, "00007" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int count = 0;
  for (const char c : text) {
    if (!pel::text::isDigit(c)) return std::nullopt;
    count = count * 10 + (c - '0');
  }
  if (count < 1 || count > CommandOptions::kMaxAgendaDays) return std::nullopt;
  return count;
}

}  // namespace

// Unlike the number of days, 0 is allowed here; the top, 1440, is the minutes of a whole day. An
// empty result means the text is no such number, and the constructor turns it into a refusal.
std::optional<int> notifyBeforeValue(std::string_view text) {
  if (text.empty() || text.size() > 4 || !pel::text::isDigits(text)) return std::nullopt;
  int minutes = 0;
  for (const char c : text) minutes = minutes * 10 + (c - '0');
  if (minutes > 1440) return std::nullopt;
  return minutes;
}

// Two layers tell three cases apart: an empty outer optional is text that can't be read, a filled
// outer one with nothing inside is "off", and otherwise the inner one holds the minutes.
std::optional<std::optional<int>> notifyMorningValue(std::string_view text) {
  // The inner optional is built by name because std::nullopt here would empty the outer one and
  // make "off" look like a bad time.
  if (text == "off") return std::optional<int>();
  if (const std::optional<int> minutes = reminder::clockMinutes(text)) return minutes;
  return std::nullopt;
}

// Records a usage error only while nothing is decided. "--help --bogus" therefore still shows the
// help, while "--bogus --help" reports the unknown option. The constructor goes on reading after a
// refusal, so callers of this need not stop.
void CommandOptions::refuse(std::string problem) {
  if (request_ != Request::run) return;  // the first answer stands
  request_ = Request::usageError;
  usageProblem_ = std::move(problem);
}

CommandOptions::CommandOptions(int argc, const char* const* argv) {
  // The list keeps the shape of argv: the program's name first, even when argv is empty, then the
  // date words. A size above 1 thus means that a date was typed.
  arguments_.push_back(argc > 0 && argv != nullptr ? argv[0] : "");
  bool optionsEnded = false;
  const ExchangeOption* exchange = nullptr;
  bool jsonAsked = false;
  bool forceDeleteAsked = false;
  bool everyAsked = false;
  bool monthsAsked = false;
  bool paperAsked = false;
  std::string_view notifyOption;  // the first option that goes only with --notify
  bool whereAsked = false;
  const auto givenTwice = [this](std::string_view name) {
    refuse(joined({"option '", name, "' is given twice"}));
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && (argument == "-f" || argument == "--file")) {
      // The file is the next word, whatever it looks like.
      if (i + 1 < argc) reminderFile_ = argv[++i];
      if (reminderFile_.empty()) refuse(joined({"option '", argument, "' needs a reminder FILE"}));
      continue;
    }
    // Date words are kept for later. This takes whatever follows "--", and before it the words
    // that look like no option, such as "friday", "+3" or "-5".
    if (optionsEnded ||
        (!looksLikeLongOption(argument) && argument != "-h" && !looksLikeShortOption(argument))) {
      arguments_.push_back(argv[i]);
      continue;
    }
    // Only the first "--" is dropped. A second one meets the test above with optionsEnded set and
    // is kept as a date word.
    if (argument == kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits, so "--add=a=b" has the value "a=b". Without one, find gives npos
    // and the name is the whole argument. Options compared through argument rather than name take
    // no value: "--json=1" ends up as an unrecognized option.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view();
    // The first of --help, --version and a refused option decides, as when each is acted on
    // as soon as it is read.
    if ((argument == "--help" || argument == "-h") && request_ == Request::run) {
      request_ = Request::help;
    } else if (argument == "--version" && request_ == Request::run) {
      request_ = Request::version;
    } else if (argument == "--where") {
      if (whereAsked) givenTwice(argument);
      whereAsked = true;
    } else if (name == "--file" && hasValue) {
      // Named again, the last one counts (an alias names one file, the command line another).
      if (value.empty()) refuse("option '--file' needs a reminder FILE");
      reminderFile_ = value;
    } else if (argument == "--json") {
      if (jsonAsked) givenTwice(argument);
      jsonAsked = true;
    } else if (argument == "--force-delete") {
      if (forceDeleteAsked) givenTwice(argument);
      forceDeleteAsked = true;
    } else if (name == "--before" || name == "--morning" || name == "--notify-command") {
      // Kept for the check after the loop, where only one name is needed for the refusal.
      if (notifyOption.empty()) notifyOption = name;
      std::string_view given = value;
      // Of these three options, only --notify-command may take its value from the next word.
      // --before and --morning must have theirs after '=', and a word that follows them is not
      // consumed.
      if (!hasValue && name == "--notify-command" && i + 1 < argc) {
        given = argv[++i];
      } else if (!hasValue) {
        refuse(joined({"option '", name, "' needs a value after '='"}));
        continue;
      }
      if (name == "--before") {
        if (notify_.before) givenTwice(name);
        notify_.before = notifyBeforeValue(given);
        if (!notify_.before) refuse(joined({"'", argument, "': the minutes before are 0 to 1440"}));
      } else if (name == "--morning") {
        if (notify_.morning) givenTwice(name);
        notify_.morning = notifyMorningValue(given);
        if (!notify_.morning)
          refuse(joined({"'", argument, "': the morning is a time such as 08:00, or off"}));
      } else {
        if (notify_.command) givenTwice(name);
        if (given.empty()) refuse("option '--notify-command' needs a PROGRAM");
        notify_.command = std::string(given);
      }
    } else if (name == "--every") {
      if (everyAsked) givenTwice(name);
      everyAsked = true;
      // Without '=', the next word is taken as the kind even if it looks like an option. At the
      // end of the line the kind is empty, which the comparison below refuses.
      const std::string_view kind = hasValue ? value : (i + 1 < argc ? std::string_view(argv[++i]) : "");
      if (kind == "day" || kind == "week" || kind == "month" || kind == "year") {
        every_ = kind;
      } else {
        refuse(joined({"'--every", hasValue ? "=" : " ", kind,
                       "': the reminder recurs every day, week, month or year"}));
      }
    } else if (name == "--months") {
      if (monthsAsked) givenTwice(name);
      monthsAsked = true;
      const std::string_view count = hasValue ? value : (i + 1 < argc ? std::string_view(argv[++i]) : "");
      int months = 0;
      // Up to three digits can't overflow the sum. Any other text, such as "1000" or "2x", leaves
      // months at 0, which the range check below refuses.
      const bool digitsOnly = !count.empty() && count.size() <= 3 && pel::text::isDigits(count);
      for (const char c : count) months = digitsOnly ? months * 10 + (c - '0') : 0;
      if (months >= 1 && months <= kMaxPrintedMonths) {
        printMonths_ = months;
      } else {
        refuse(joined({"'--months", hasValue ? "=" : " ", count, "': the number of months is 1 to 120"}));
      }
    } else if (name == "--paper") {
      if (paperAsked) givenTwice(name);
      paperAsked = true;
      const std::string_view paper = hasValue ? value : (i + 1 < argc ? std::string_view(argv[++i]) : "");
      if (paper == "a4" || paper == "letter") {
        paper_ = paper;
      } else {
        refuse(joined({"'--paper", hasValue ? "=" : " ", paper, "': the paper is a4 or letter"}));
      }
    } else if (argument == "--year") {
      if (printYear_) givenTwice(argument);
      printYear_ = true;
    } else if (const ExchangeOption* option = exchangeOption(name)) {
      // The address of the table entry identifies the option, so this is the same option again,
      // with or without a value.
      if (exchange == option) {
        givenTwice(option->name);
      } else if (exchange != nullptr) {
        refuse(joined({"options '", exchange->name, "' and '", option->name, "' cannot be used together"}));
      }
      // Set even after a refusal. That does no harm, as request_ has then left run and the option
      // is not acted on.
      exchange = option;
      if (option->request == Request::agenda) {
        // Without '=', agendaDays_ keeps the value it had. "--agenda=" has an empty value, which
        // agendaDayCount turns down like any other bad number.
        if (hasValue) {
          if (const auto days = agendaDayCount(value)) {
            agendaDays_ = *days;
          } else {
            refuse(joined({"'", argument, "': the number of days is 1 to 3660"}));
          }
        }
        // "--agenda 7" reads as seven days to some and as the 7th to others: neither is
        // guessed, the words to write are named.
        if (!hasValue && i + 1 < argc && pel::text::isDigits(argv[i + 1])) {
          // Only a word made of digits alone is stopped here. "--agenda 2027-01-20" goes on to
          // have its date read as a date word, and in "--agenda -- 7" the next word is "--", so
          // the 7 is kept as a date.
          refuse(joined({"'--agenda ", argv[i + 1], "': write '--agenda=", argv[i + 1], "' for ", argv[i + 1],
                         " days, or put a date of digits alone after '--'"}));
        }
      } else if (option->value == Value::none) {
        if (hasValue) refuse(joined({"option '", option->name, "' takes no value"}));
      } else if (hasValue) {
        if (value.empty()) refuse(joined({"option '", option->name, "' needs a value after '='"}));
        // One field holds the value of whichever option was given: a FILE, a folder, or the TEXT
        // of --add and --search. That works because two such options are refused together.
        exchangePath_ = value;
      } else if (option->value == Value::required) {
        // A required value is the next word, whatever it looks like ("-" included).
        if (i + 1 < argc) {
          exchangePath_ = argv[++i];
        } else {
          refuse(joined({"option '", option->name, "' needs ", option->valueName}));
        }
      } else if (i + 1 < argc && !looksLikeLongOption(argv[i + 1]) && std::string_view(argv[i + 1]) != "-f") {
        // Only --export-ics gets here, since --agenda has its own branch. A next word that begins
        // with "--", or is "-f", is left for the loop to read as an option; "-" and "out.ics" are
        // taken.
        exchangePath_ = argv[++i];  // the export's optional FILE
      }
    } else if (request_ == Request::run) {
      // Reached only while nothing is decided. A --help or --version that comes after a decision
      // falls through to this last test as well, and is passed over in silence.
      refuse(unknownOptionProblem(argument));
    }
  }
  // The checks from here on wait for the end of the line so that order doesn't matter: "--json
  // --agenda" is as good as "--agenda --json". With no such option asked is run, so each option
  // that needs a partner is refused.
  const Request asked = exchange != nullptr ? exchange->request : Request::run;
  if (jsonAsked && asked != Request::agenda && asked != Request::search) {
    refuse("option '--json' goes only with '--agenda' or '--search'");
  }
  if (forceDeleteAsked && asked != Request::sync) refuse("option '--force-delete' goes only with '--sync'");
  if (everyAsked && asked != Request::add) refuse("option '--every' goes only with '--add'");
  for (const auto& [given, option] : {std::pair{monthsAsked, "--months"}, std::pair{paperAsked, "--paper"},
                                      std::pair{printYear_, "--year"}}) {
    if (given && asked != Request::print) refuse(joined({"option '", option, "' goes only with '--print'"}));
  }
  if (monthsAsked && printYear_) refuse("options '--months' and '--year' cannot be used together");
  if (!notifyOption.empty() && asked != Request::notify) {
    refuse(joined({"option '", notifyOption, "' goes only with '--notify'"}));
  }
  if (whereAsked && request_ == Request::run) {
    // Options that need a partner, such as --json, were already refused above when they stand with
    // --where alone. -f and --file are not counted here, so they may go with it.
    if (exchange != nullptr || arguments_.size() > 1) {
      refuse("option '--where' takes no other option and no date");
    } else {
      request_ = Request::where;
    }
  }
  if (request_ == Request::run && exchange != nullptr) {
    // Typed words beyond the program's name are a date only for these requests. "--sync DIR
    // friday" has two entries in arguments_ and is refused.
    const bool takesDate = asked == Request::agenda || asked == Request::add || asked == Request::search ||
                           asked == Request::print;
    if (!takesDate && arguments_.size() > 1) {
      refuse(joined({"option '", exchange->name, "' takes no date"}));
    } else {
      // The request is set this late so that each refusal above comes first. Until then request_
      // is run, which is also what lets refuse() work.
      request_ = exchange->request;
    }
  }
  // "--export-ics" without a FILE means standard output, written "-" as if it had been typed.
  if (asked == Request::exportIcs && exchangePath_.empty()) exchangePath_ = "-";
  json_ = jsonAsked;
  forceDelete_ = forceDeleteAsked;
  // Ends the list with a null pointer, as argv ends. It must come after the checks above: they
  // count the entries, and one more would look like a date.
  arguments_.push_back(nullptr);
}

// Joins the date words with single spaces, leaving out the program's name, so that january 20,
// 2027 typed without quotes as three words reads the same as one quoted argument.
std::string CommandOptions::typedWords() const {
  std::string words;
  for (int i = 1; i < argc(); ++i) {
    if (i > 1) words += ' ';
    words += arguments_[static_cast<std::size_t>(i)];
  }
  return words;
}

// Builds the whole help from the program's own name, operands, summary and file name around text
// shared by the programs. The option list is plain text, not made from the tables above, so a
// change to an option has to be made here too.
std::string helpText(const ReminderProgram& program) {
  const std::string_view file = program.ownFileName;
  std::string text;
  text += joined({"Usage: ", program.name, " [-f FILE] ", program.help.operands, "\n"});
  text += joined({"       ", program.name, " [-f FILE] --agenda[=N] [--json] [DATE]\n"});
  text += joined({"       ", program.name, " [-f FILE] --add=TEXT [--every=day|week|month|year] [DATE]\n"});
  text += joined({"       ", program.name, " [-f FILE] --search=TEXT [--json] [DATE]\n"});
  text += joined({"       ", program.name, " [-f FILE] --edit\n"});
  text += joined({"       ", program.name, " [-f FILE] --print=FILE [--months=N | --year] [DATE]\n"});
  text += joined({"       ", program.name, " [-f FILE] --export-ics [OUT] | --import-ics IN | --sync DIR\n"});
  text += joined({"       ", program.name,
                  " [-f FILE] --notify [--before=MIN] [--morning=HH:MM|off]\n"
                  "               [--notify-command=PROGRAM]\n"});
  text += joined({"       ", program.name, " [-f FILE] --where\n"});
  text += joined({"       ", program.name, " -h | --help | --version\n\n"});
  text += joined({program.help.summary, "\n\n", program.help.details, "\n"});
  text += "Options:\n";
  // NOLINTBEGIN(bugprone-suspicious-missing-comma): each option's lines are one piece
  text +=
      joined({"  --agenda[=N]         print the reminders due on N days (1 to 3660, default\n"
              "                       1) from DATE (default today), one line each\n"
              "  --json               with --agenda or --search: one JSON array instead of\n"
              "                       lines\n"
              "  --add=TEXT           add a reminder for DATE (default today), as the A\n"
              "                       dialog writes it, and print the line\n"
              "  --every=KIND         with --add: every day (pelmark only), week (DATE's\n"
              "                       weekday), month (its day) or year (its month and day)\n"
              "  --search=TEXT        list the reminders whose text holds TEXT (any case),\n"
              "                       each with its next day from DATE (default today)\n"
              "  --print=FILE         DATE's month (default today's) as a calendar to hang\n"
              "                       up: FILE's ending gives PDF, PNG or SVG\n"
              "  --months=N           with --print: N months (1 to 120), one page each\n"
              "  --year               with --print: a one-page planner of DATE's year\n"
              "  --paper=KIND         with --print: a4 or letter (default: the locale's)\n"
              "  --edit               edit ",
              file,
              " in $VISUAL or $EDITOR (else vi), after a\n"
              "                       backup and under the writers' lock\n"
              "  --export-ics [FILE]  write ",
              file,
              " as iCalendar to FILE (standard output\n"
              "                       for - or none)\n"
              "  --import-ics FILE    add the events of an iCalendar FILE (- for standard\n"
              "                       input) to ",
              file,
              "\n"
              "  --sync DIR           mirror ",
              file,
              " with the folder DIR of .ics files, one\n"
              "                       event a file, as vdirsyncer keeps it\n"
              "  --notify             tell the reminders fallen due since the last pass: a\n"
              "                       timed one (text beginning HH:MM) MIN minutes ahead,\n"
              "                       the day's others at the first pass from the morning\n"
              "  --before=MIN         with --notify: minutes ahead (0 to 1440, default 10)\n"
              "  --morning=HH:MM|off  with --notify: when the untimed ones are told (08:00)\n"
              "  --notify-command=PROGRAM\n"
              "                       with --notify: run PROGRAM SUMMARY BODY instead of a\n"
              "                       desktop notification\n"
              "  --where              print the reminder file a run would use, and why\n"
              "  -f, --file FILE      use FILE as the reminder file instead of ",
              file,
              " in\n"
              "                       the current directory (also: the variable ",
              program.fileVariable,
              ",\n"
              "                       then ~/.config/pelmark/config)\n"
              "  --force-delete       with --sync: carry out a sync that removes all or most\n"
              "                       of ",
              file,
              " or of DIR (refused without it)\n"
              "  -h, --help           show this help and exit\n"
              "  --version            show the version and exit\n"
              "  --                   end of the options: what follows is the date\n"
              "\n"
              "DATE, for --agenda, --add, --search and --print: 2027-01-20, 1/20/2027\n"
              "(month first), \"january 20, 2027\", today, tomorrow, yesterday, +N or -N\n"
              "days, or a weekday (friday, fri: the next one, today included).\n"
              "\n"
              "Exit status: 0 normally, 1 after an error (for an import or a sync: events\n"
              "not taken in), 2 for a bad command line or unreadable input.\n"});
  // NOLINTEND(bugprone-suspicious-missing-comma)
  text += joined({"The manual page ", program.name, "(1) tells the whole story.\n"});
  return text;
}

std::string versionText(const ReminderProgram& program) {
  // The version is joined to its neighbours as adjacent string literals, so PEL_VERSION has to
  // expand to a quoted string. With the default, the line ends in " 0.0.0".
  return joined({program.name, " " PEL_VERSION "\n"});
}

std::string usageErrorText(const ReminderProgram& program, std::string_view problem) {
  // The problem quotes what was typed; none of its bytes may act on the terminal.
  return joined({program.name, ": ", text::shownSafely(problem), "\n",  //
                 "Try '", program.name, " --help' for more information.\n"});
}

// An empty result tells the caller to carry on with the request; a status tells it to exit with
// that. Help and version go to out, and problems go to err.
std::optional<int> answerCommandOptions(const CommandOptions& options, const ReminderProgram& program,
                                        std::ostream& out, std::ostream& err) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // request that is not handled here.
  switch (options.request()) {
    case CommandOptions::Request::run:
    case CommandOptions::Request::exportIcs:
    case CommandOptions::Request::importIcs:
    case CommandOptions::Request::sync:
    case CommandOptions::Request::agenda:
    case CommandOptions::Request::add:
    case CommandOptions::Request::search:
    case CommandOptions::Request::edit:
    case CommandOptions::Request::print:
    case CommandOptions::Request::notify:
    case CommandOptions::Request::where:
      return std::nullopt;
    case CommandOptions::Request::usageError:
      err << usageErrorText(program, options.usageProblem()) << std::flush;
      return exit_status::kNotRun;
    case CommandOptions::Request::help:
      out << helpText(program);
      break;
    case CommandOptions::Request::version:
      out << versionText(program);
      break;
  }
  // Help sent into a full disk or a closed pipe is not a success.
  if (!out.flush()) {
    // The flush pushes buffered text out now, so a failed write shows in the stream's state while
    // the exit status can still report it.
    err << program.name << ": write error\n" << std::flush;
    return exit_status::kFailed;
  }
  return exit_status::kSucceeded;
}

}  // namespace pel
