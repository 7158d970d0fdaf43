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
  // line. `whole` is the text of the record's whole line, where the screen shows only its
  // first field.
  using Tail =
      std::function<void(Kind kind, std::string_view shown, std::string_view whole, std::string& out)>;
  // A tail made of the shown text alone.
  using ShownTail = std::function<void(Kind kind, std::string_view shown, std::string& out)>;

  // `keepDaily`: whether daily lines are looked at at all (a program that never lists them
  // need not ask).
  DayIndex(std::vector<Day> days, DayRules rules, Tail tail, bool keepDaily);
  DayIndex(std::vector<Day> days, DayRules rules, ShownTail tail, bool keepDaily);
  ~DayIndex();
  DayIndex(DayIndex&&) noexcept;
  DayIndex& operator=(DayIndex&&) noexcept;

  // Where a record would be held, judged from its first characters alone (its first nine,
  // where its date key and kind field lie): nowhere when it is due on none of the days, so
  // that a reader need not make such a record whole.
  class Place {
   public:
    bool held() const { return entry_ != kNowhere; }

   private:
    friend class DayIndex;
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
    explicit Place(std::size_t entry) : entry_(entry) {}
    std::size_t entry_;  // the entry of the record's slot
  };
  Place placeOf(std::string_view firstCharacters) const;

  // One record as the program's daily display reads it: one field of the file, held at
  // `place`, which placeOf() gave for the record's first characters. The rules are asked
  // about the records in batches. `restOfLine` is the record's line from the record on
  // (RecordScan's), for the whole text; empty when the record is the whole line.
  void add(std::string_view record, std::string_view restOfLine, Place place);
  void add(std::string_view record, Place place) { add(record, {}, place); }
  void add(std::string_view record) { add(record, {}, placeOf(record)); }

  // Asks the rules about the records add() has kept back and files what they list in the
  // order of the records; lists() and takeAfter() do it first.
  void settle();

  // Takes in what `later`, indexes of the same days and rules, hold of the records after this
  // one's in the file, one after another: as if they had all been added here. Their listings
  // then lie here.
  void takeAfter(std::vector<DayIndex>& later);

  // Every day in date order with the tails of the listings held for it: the untimed ones in
  // the order of the records, then the timed ones by time; the views lie in the index.
  using VisitDay = std::function<void(const Day& day, const std::vector<std::string_view>& tails)>;
  void forEachDay(const VisitDay& visit);

  // The days' lists made ready once, after the last add(), to be read by day number: any
  // number of threads may read them at once, each over days of its own. The views lie in the
  // index, which must outlive them.
  class Lists {
   public:
    ~Lists();
    Lists(Lists&&) noexcept;
    Lists& operator=(Lists&&) noexcept;
    std::size_t dayCount() const;
    // The days numbered `from` to before `to`, as forEachDay gives them.
    void forEachDay(std::size_t from, std::size_t to, const VisitDay& visit) const;

   private:
    friend class DayIndex;
    struct Runs;
    explicit Lists(std::unique_ptr<Runs> runs);
    std::unique_ptr<Runs> runs_;
  };
  Lists lists();

 public:
  // The index's tables, and the batches of records asked about (day_index.cpp).
  struct Slots;

 private:
  // The one slot a record can be listed under, if it comes up within the days.
  std::size_t slotOf(std::string_view record) const;
  void answerKept();
  std::vector<Day> days_;
  DayRules rules_;
  Tail tail_;
  bool keepDaily_ = true;
  std::unique_ptr<Slots> slots_;
};

}  // namespace pel::agenda
