#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/agenda_day.h"

namespace pel::agenda {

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
  // Whether add() would hold anything of a record that starts with these characters (its
  // first nine, where its date key and kind field lie): the others need not be made whole.
  bool wants(std::string_view firstCharacters) const;

  // Every day in date order with the tails of the listings held for it, in the order of the
  // records; the views lie in the index.
  using VisitDay = std::function<void(const Day& day, const std::vector<std::string_view>& tails)>;
  void forEachDay(const VisitDay& visit) const;

 private:
  struct Slots;
  // The one slot a record can be listed under, if it comes up within the days.
  std::size_t slotOf(std::string_view record) const;
  std::vector<Day> days_;
  DayRules rules_;
  Tail tail_;
  bool keepDaily_ = true;
  std::uint64_t listings_ = 0;  // held so far: each one's place in the file's order
  std::unique_ptr<Slots> slots_;
};

}  // namespace pel::agenda
