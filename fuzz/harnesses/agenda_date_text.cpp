// The agenda's date text prompt: no text is refused, what it sets stays within what the agenda
// can reach (a month 1-12, a day 1-99, a year 1900-9999), typing the text and passing it on
// the command line read it alike, and a whole summary pass for the date reached runs through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/command_line/environment.h"
#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/dialogs/reminder_book.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "fuzz/support/fuzz_input.h"
#include "programs/program_descriptions.h"
#include "tavrin/agenda.h"
#include "tavrin/agenda_state.h"
#include "tavrin/date_text_prompt.h"
#include "tavrin/iso_start.h"
#include "tavrin/next_day.h"
#include "tavrin/summary.h"
#include "tavrin/weekday_names.h"

namespace {

using pel::CalendarDate;
using pel::fuzz::expect;

constexpr CalendarDate kToday{1991, 1, 2};
// An ordinary date and the edges of what a typed date can reach.
constexpr CalendarDate kSelectedDates[] = {{1990, 6, 10}, {1900, 1, 1}, {9999, 12, 99}, {2078, 2, 29}};

bool reachable(const CalendarDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 99 && date.year >= 1900 &&
         date.year <= 9999;
}

const pel::AgendaState& baseState() {
  static const pel::AgendaState state{pel::MonthTable::load(), pel::loadWeekdayNames(), kToday, {}, {}};
  return state;
}

std::string datedLine(const CalendarDate& date, std::string_view text) {
  return pel::reminder::datedKey(date.day, date.month, date.year) + " " + std::string{text};
}

// A reminder file holding lines due on the date, the two days after it and every periodic
// kind, enough dated ones to bring the "more" pause.
void writeAgendaFile(const CalendarDate& date) {
  const pel::MonthTable& table = baseState().table;
  const CalendarDate next = pel::nextDay(table, date);
  const CalendarDate afterNext = pel::nextDay(table, next);
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    lines.push_back(datedLine(date, "today, with a comma"));
    lines.push_back(datedLine(next, "tomorrow"));
    lines.push_back(datedLine(afterNext, "coming up"));
  }
  lines.push_back("00" + pel::reminder::twoDigitForm(date.day) + " MONT monthly");
  lines.push_back(pel::reminder::twoDigitForm(date.month) + pel::reminder::twoDigitForm(date.day) +
                  " YEAR yearly");
  lines.push_back("0000 DALY never shown");
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  pel::fuzz::writeBytes(pel::kTavrinProgram.fileName, content);
}

void checkSummary(const CalendarDate& date, std::string_view input) {
  const pel::AgendaState& base = baseState();
  const pel::DayFacts facts = pel::dayFactsOf(base.table, date);
  expect(facts.weekday >= 0 && facts.weekday <= 6, "a weekday 0-6", input);
  expect(facts.dayNumber >= 1, "a day number from 1", input);
  const CalendarDate next = pel::nextDay(base.table, date);
  expect(next.day >= 1 && next.day <= 31 && next.month >= 1 && next.month <= 12, "a real next day", input);

  const pel::fuzz::InWorkDirectory inWorkDirectory;
  writeAgendaFile(date);
  pel::AgendaState state = base;
  state.selected = date;
  pel::ScriptedBackend backend{"\r\r\r\r"};
  pel::Console console{backend};
  pel::runSummaryPass(console, state);
  expect(pel::openFileCount() == 0, "the reminder file closed after the pass", input);
}

// The command-line date reaches the prompt upper-cased and without its leading blanks; the
// agenda starts on the date the bare text names, or the ISO date it is.
void checkStart(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return;  // a command line holds no NUL
  const std::string word{text};
  const char* const argv[] = {"tavrin", word.c_str()};
  pel::Environment environment{"01-02-1991", ""};
  environment.commandLineText = pel::commandLineText(2, argv);
  // As the program gets them: the words as typed beside the text they became.
  environment.commandLineWords = word;
  // A text written the ISO way names that very date or is refused before the screen starts.
  const pel::IsoStart iso = pel::isoStartOf(environment);
  if (!iso.problem.empty()) return;
  pel::ScriptedBackend backend;
  pel::Console console{backend};
  const pel::AgendaState state = pel::startAgenda(console, environment);
  expect(state.today == kToday, "today from the system date", text);
  expect(state.commandText.empty(), "the command text consumed at start-up", text);
  expect(state.selected == (iso.date ? *iso.date : pel::readDateText(text, kToday, kToday).selected),
         "the start on the date the command-line text names", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pel::fuzz::textOf(data, size);

  for (const CalendarDate& selected : kSelectedDates) {
    const pel::DateTextReading reading = pel::readDateText(text, kToday, selected);
    expect(reachable(reading.selected), "a date the agenda can reach", text);
    if (reading.monthText) {
      for (const char c : *reading.monthText) expect(c < 'a' || c > 'z', "an upper-cased month text", text);
    }

    CalendarDate fromCommandLine = selected;
    std::string commandText{text};
    pel::ScriptedBackend silent;
    pel::Console commandConsole{silent};
    if (!text.empty()) {
      pel::dateTextPrompt(commandConsole, kToday, fromCommandLine, commandText);
      expect(commandText.empty(), "the command text consumed", text);
      expect(fromCommandLine == reading.selected, "the command-line text read as the bare text", text);
    }

    if (pel::fuzz::typesAsItself(text)) {
      CalendarDate typed = selected;
      std::string noCommand;
      pel::ScriptedBackend backend{std::string{text} + "\r"};
      pel::Console console{backend};
      pel::dateTextPrompt(console, kToday, typed, noCommand);
      expect(typed == reading.selected, "the typed text read as the bare text", text);
    }
  }
  // One summary pass is enough: the dates differ only in what the text left unchanged.
  checkStart(text);
  checkSummary(pel::readDateText(text, kToday, kSelectedDates[0]).selected, text);
  checkSummary(pel::readDateText(text, kToday, kSelectedDates[2]).selected, text);
  return 0;
}
