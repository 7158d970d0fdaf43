#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_program.h"

// The plain agenda: the reminders a program lists on each of a run of days, read from its
// reminder file in one pass and written one per line or as one JSON array, for scripts,
// login shells and status bars. Nothing here reaches a console.
namespace pel::agenda {

enum class Kind { once, daily, weekly, monthly, yearly };

// "once", "daily", "weekly", "monthly" or "yearly".
std::string_view kindName(Kind kind);

// One day of the agenda: a real calendar date and its weekday (0 = Sunday ... 6 = Saturday).
struct Day {
  CalendarDate date;
  int weekday = 0;
};

// One reminder a program lists for a record on a day: its kind and what the program's screen
// prints for it (the record from its 10th character on: the separator blank, then the text).
struct Listing {
  Kind kind = Kind::once;
  std::string shown;
};

// A program's rules for a single day: every listing `record` gives on `day`, in the order the
// program's screen prints them; none for a record that is not due. Any text is a record.
using DayRules = std::function<std::vector<Listing>(std::string_view record, const Day& day)>;

// The days of an agenda: `count` consecutive days from `first`, which must be a real date.
// Days after 31 December 9999 are left out, as four-digit years end there.
std::vector<Day> agendaDays(const CalendarDate& first, int count);

// Whether a date lies within its month (and the month within the year), from 1 January 1753
// to 31 December 9999: the dates an agenda can start on.
bool isAgendaDate(const CalendarDate& date);

// What the agenda lists: the reminders of a file due on `days`, judged by a program's rules.
// The records are indexed once as they are read (add), and the listings then come out day by
// day and, within a day, in the order of the file (forEachDay).
//
// A record is due only on the days its date key and kind field name: a dated record on its
// date, a weekly, monthly or yearly one on its weekday, day of the month or month and day, a
// daily one on every day. The index asks the program's rules about each record once, on the
// first of those days within the range, and holds only what they list then: its kind and the
// text the screen shows, both taken from the record alone and so the same on every such day.
// A record due on none of the days is not held at all. So a year's agenda of a million lines
// costs one read, one question per record and little memory.
class DayIndex {
 public:
  // What the index holds for a listing: the bytes an agenda line has after the day's part
  // (AgendaWriter::appendTail), appended to `out`; made once per record rather than once per
  // line.
  using Tail = std::function<void(Kind kind, std::string_view shown, std::string& out)>;

  // `keepDaily`: whether daily lines are looked at at all (a program that never lists them
  // need not ask).
  DayIndex(std::vector<Day> days, DayRules rules, Tail tail, bool keepDaily);
  ~DayIndex();
  DayIndex(DayIndex&&) noexcept;
  DayIndex& operator=(DayIndex&&) noexcept;

  // One record as the program's daily display reads it: one field of the file.
  void add(std::string_view record);

  // Every day in date order with the tails of the listings held for it, in the order of the
  // records; the views lie in the index.
  using VisitDay = std::function<void(const Day& day, const std::vector<std::string_view>& tails)>;
  void forEachDay(const VisitDay& visit) const;

 private:
  struct Slots;
  std::vector<Day> days_;
  DayRules rules_;
  Tail tail_;
  bool keepDaily_ = true;
  std::uint64_t listings_ = 0;  // held so far: each one's place in the file's order
  std::unique_ptr<Slots> slots_;
};

// A shown text without the separator blank the screens print before the text.
std::string_view textOf(std::string_view shown);

// Writes the listings as they come: one line each ("2026-12-23 Wed Dentist at 3"), or, with
// `json`, one JSON array of {"date", "kind", "text"} objects whose texts are valid UTF-8
// (invalid bytes replaced by U+FFFD, control characters escaped). A line is the day's part,
// the same for every line of the day, and the listing's tail. Output is buffered; finish()
// writes what is left (and closes the array).
class AgendaWriter {
 public:
  AgendaWriter(std::ostream& out, bool json);
  // The rest of a line after the day's part: the text and the line end, or for JSON the kind
  // and the text to the object's end.
  void appendTail(Kind kind, std::string_view shown, std::string& out) const;
  void add(const Day& day, Kind kind, std::string_view shown);
  void addDay(const Day& day, const std::vector<std::string_view>& tails);
  void finish();

 private:
  void startDay(const Day& day);
  void append(std::string_view tail);
  void write(std::string_view bytes);
  void flush();

  std::ostream& out_;
  bool json_;
  bool first_ = true;
  std::string buffer_;  // its size is its room; the first `used_` bytes are written
  std::size_t used_ = 0;
  // What every line of the current day starts with, made once a day.
  CalendarDate prefixDate_;
  std::string prefix_;
};

// A JSON string literal of `text`, quotes included, as AgendaWriter writes it.
std::string jsonString(std::string_view text);
// ISO 8601 date text: "2026-12-23".
std::string isoDate(const CalendarDate& date);

// What the command line asked for.
struct Request {
  CalendarDate first;  // a real date (isAgendaDate)
  int days = 1;
  bool json = false;
};

// The whole agenda of `program`'s reminder file on `out`, messages on `err`: read once, never
// created or written. A missing file or one that is not a regular file (a folder, a pipe) is
// refused with a message naming it; so is a read error. Returns the exit status: 0, or 1 for a
// file that could not be read.
int printAgenda(const ReminderProgram& program, const Request& request, const DayRules& rules, std::ostream& out,
                std::ostream& err);

}  // namespace pel::agenda
