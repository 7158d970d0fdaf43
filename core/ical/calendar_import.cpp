#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/ical/calendar_prepare.h"
#include "core/ical/event_text.h"
#include "core/ical/ical_exchange.h"
#include "core/ical/libical_api.h"
#include "core/ical/local_zone.h"
#include "core/ical/rule_lines.h"
#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_time.h"

namespace pel::ical {

namespace {

using detail::LibicalApi;

constexpr std::string_view kPlaceholderText = "(no title)";
// A rule is followed at most this many steps, inside the range or not: more than a daily rule
// across the calendar's 326 years takes (119,000), and a bound for a COUNT far beyond them.
constexpr std::size_t kMaxRuleSteps = 200'000;
// libical walks a rule step by step at its frequency and tests each step against the rule's
// BY parts; only an end stops it, so a rule of fine steps whose parts never match
// (FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30) would walk to libical's last year. Every walk is
// given an end, and its steps are counted against what one event and one calendar may take:
// well under a second of libical's work for an event, a few seconds for a calendar.
constexpr long long kMaxWalkStepsPerEvent = 300'000;
constexpr long long kMaxWalkStepsPerCalendar = 2'000'000;

// What an event holds that the lines need or that only keeps the calendar's books: nothing of
// it is lost by the import. Everything else an event holds is named in the report.
constexpr std::string_view kCarriedProperties[] = {
    "UID",    "DTSTAMP",  "DTSTART", "SUMMARY",       "LOCATION", "RRULE",         "RDATE",       "EXDATE",
    "STATUS", "SEQUENCE", "CREATED", "LAST-MODIFIED", "TRANSP",   "RECURRENCE-ID", "X-LIC-ERROR",
    detail::kWriterProperty,
};

// The properties whose loss changes the dates an event falls on.
constexpr std::string_view kRecurrenceProperties[] = {"RRULE", "RDATE", "EXDATE", "EXRULE"};

// A moment as a reminder line holds it: a local date, and the local time for a timed event.
struct LocalMoment {
  int year = 0;
  int month = 0;
  int day = 0;
  bool timed = false;
  int hour = 0;
  int minute = 0;

  auto key() const { return std::tie(year, month, day, timed, hour, minute); }
  bool operator<(const LocalMoment& other) const { return key() < other.key(); }
  bool operator==(const LocalMoment& other) const { return key() == other.key(); }
};

// The date `days` after 1 January 1970 as a moment of its own (no time of day).
LocalMoment momentOnDay(long long days) {
  const CivilDate date = civilFromDays(days);
  return {static_cast<int>(date.year), date.month, date.day};
}

// libical keeps a date as written, so "20240100" arrives as day 0 of January.
bool isRealMoment(const LocalMoment& moment) {
  return moment.month >= 1 && moment.month <= 12 && moment.day >= 1 &&
         moment.day <= gregorianMonthLength(moment.year, moment.month) && moment.hour >= 0 && moment.hour < 24 &&
         moment.minute >= 0 && moment.minute < 60;
}

bool inCalendarYears(const LocalMoment& moment) {
  return moment.year >= kFirstCalendarYear && moment.year <= kLastCalendarYear;
}

bool isSet(const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// A time as seconds from 1970 as written, its zone left aside: what a walk's length is
// measured in, where hours of offset do not matter.
long long secondsOf(const icaltimetype& time) {
  return daysFromCivil({time.year, time.month, time.day}) * 86400 + time.hour * 3600LL + time.minute * 60LL +
         time.second;
}

// `like` (its zone and whether it is a date) at `seconds`.
icaltimetype timeAt(long long seconds, icaltimetype like) {
  const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const LocalMoment date = momentOnDay(days);
  const long long rest = seconds - days * 86400;
  like.year = date.year;
  like.month = date.month;
  like.day = date.day;
  if (!like.is_date) {
    like.hour = static_cast<int>(rest / 3600);
    like.minute = static_cast<int>(rest / 60 % 60);
    like.second = static_cast<int>(rest % 60);
  }
  return like;
}

// The seconds between two of a rule's steps: libical walks a rule period by period at its
// frequency.
long long stepSecondsOf(const icalrecurrencetype& rule) {
  long long unit = 86400;
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
      unit = 1;
      break;
    case ICAL_MINUTELY_RECURRENCE:
      unit = 60;
      break;
    case ICAL_HOURLY_RECURRENCE:
      unit = 3600;
      break;
    case ICAL_WEEKLY_RECURRENCE:
      unit = 7 * 86400LL;
      break;
    case ICAL_MONTHLY_RECURRENCE:
      unit = 28 * 86400LL;
      break;
    case ICAL_YEARLY_RECURRENCE:
      unit = 365 * 86400LL;
      break;
    default:
      break;
  }
  return unit * std::max<long long>(rule.interval, 1);
}

// How many times libical tests a step: every value of a BY list finer than the frequency
// (BYHOUR in a daily rule, BYMINUTE in an hourly one) and every day of a week, month or year
// that day lists pick from is a candidate of its own.
long long triesPerStep(const icalrecurrencetype& rule) {
  long long tries = 1;
  const auto times = [&](bool finer, const auto& list) {
    if (!finer) return;
    long long values = 0;
    while (values < static_cast<long long>(std::size(list)) && list[values] != ICAL_RECURRENCE_ARRAY_MAX)
      ++values;
    tries *= std::max(values, 1LL);
  };
  times(rule.freq > ICAL_SECONDLY_RECURRENCE, rule.by_second);
  times(rule.freq > ICAL_MINUTELY_RECURRENCE, rule.by_minute);
  times(rule.freq > ICAL_HOURLY_RECURRENCE, rule.by_hour);
  if (rule.freq > ICAL_DAILY_RECURRENCE &&
      (isSet(rule.by_day) || isSet(rule.by_month_day) || isSet(rule.by_year_day) || isSet(rule.by_week_no))) {
    tries *= rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : rule.freq == ICAL_MONTHLY_RECURRENCE ? 31 : 366;
  }
  return tries;
}

std::string stepName(const icalrecurrencetype& rule) {
  const char* unit = "day";
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
      unit = "second";
      break;
    case ICAL_MINUTELY_RECURRENCE:
      unit = "minute";
      break;
    case ICAL_HOURLY_RECURRENCE:
      unit = "hour";
      break;
    case ICAL_WEEKLY_RECURRENCE:
      unit = "week";
      break;
    case ICAL_MONTHLY_RECURRENCE:
      unit = "month";
      break;
    case ICAL_YEARLY_RECURRENCE:
      unit = "year";
      break;
    default:
      break;
  }
  return rule.interval > 1 ? "every " + std::to_string(rule.interval) + " " + unit + "s"
                           : "every " + std::string(unit);
}

template <std::size_t N>
std::vector<int> valuesOf(const short (&list)[N]) {
  std::vector<int> values;
  for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(list[i]);
  return values;
}

// One line of plain text: line breaks and tabs become blanks, other control characters go,
// and blanks at either end go.
std::string plainText(std::string_view text) {
  std::string plain;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') {
      if (!plain.empty() && plain.back() != ' ') plain += ' ';
    } else if (u >= 0x20 && u != 0x7F) {
      plain += c;
    }
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  std::size_t start = 0;
  while (start < plain.size() && plain[start] == ' ') ++start;
  return plain.substr(start);
}

// The text of this system's own export as a line holds it: every blank and tab where the
// line had it. Only a line break or another control character, which the export never
// writes and a line cannot hold, becomes a blank.
std::string ownText(std::string_view text) {
  std::string own(text);
  for (char& c : own) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) c = ' ';
  }
  return own;
}

// The hash of the line an event of this system's own export was made from, which its UID
// carries ("<file>-<16 hex digits>[-<copy>]@pelmark"); nothing for another UID.
std::optional<std::uint64_t> exportedLineHash(std::string_view uid) {
  constexpr std::string_view kEnd = "@pelmark";
  if (!uid.ends_with(kEnd)) return std::nullopt;
  uid.remove_suffix(kEnd.size());
  const auto allOf = [](std::string_view part, std::string_view digits) {
    return !part.empty() && part.find_first_not_of(digits) == std::string_view::npos;
  };
  std::size_t dash = uid.rfind('-');
  if (dash != std::string_view::npos && uid.size() - dash - 1 != 16 &&
      allOf(uid.substr(dash + 1), "0123456789")) {
    uid = uid.substr(0, dash);
    dash = uid.rfind('-');
  }
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view hex = uid.substr(dash + 1);
  if (hex.size() != 16 || !allOf(hex, "0123456789abcdef")) return std::nullopt;
  std::uint64_t hash = 0;
  for (const char c : hex) hash = hash * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  return hash;
}

std::string datedLine(const LocalMoment& moment, std::string_view text) {
  return reminder::datedLine(moment.day, moment.month, moment.year, text);
}

std::string clockOf(int minutes) {
  char time[64];
  std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60 % 24, minutes % 60);
  return time;
}

class EventMapper {
 public:
  EventMapper(const LibicalApi& api, const ReminderProgram& program, CalendarDate today, ImportResult& result)
      : api_(api), program_(program), result_(result) {
    const long long first = daysFromCivil({today.year, today.month, today.day});
    windowStart_ = momentOnDay(first);
    windowEnd_ = momentOnDay(first + kExpansionWindowDays - 1);
  }

  void mapCalendar(icalcomponent* calendar, bool ownCalendar,
                   const std::unordered_map<std::string, std::string>& edgeBlankSummaries) {
    ownCalendar_ = ownCalendar;
    edgeBlankSummaries_ = ownCalendar ? edgeBlankSummaries : std::unordered_map<std::string, std::string>{};
    // Occurrences moved or changed by an event of their own (RECURRENCE-ID) are left out of
    // their rule's expansion; the moved event brings them in.
    overrides_.clear();
    for (icalcomponent* event = api_.icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event != nullptr; event = api_.icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      const icaltimetype recurrenceId = api_.icalcomponent_get_recurrenceid(event);
      if (api_.icaltime_is_null_time(recurrenceId)) continue;
      // In its TZID's zone, as the occurrence it names is: the plain getter leaves it floating.
      icalproperty* const named = api_.icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
      overrides_[uidOf(event)].push_back(localOf(named != nullptr ? dateTimeOf(named, event) : recurrenceId));
    }
    std::size_t others = 0;
    for (icalcomponent* part = api_.icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
         part != nullptr; part = api_.icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
      const icalcomponent_kind kind = api_.icalcomponent_isa(part);
      if (kind == ICAL_VEVENT_COMPONENT) {
        mapEvent(part);
      } else if (kind == ICAL_VTODO_COMPONENT || kind == ICAL_VJOURNAL_COMPONENT) {
        ++others;
      }
    }
    if (others > 0) {
      result_.leniencyNotes.push_back(std::to_string(others) +
                                      (others == 1 ? " to-do or journal entry" : " to-dos and journal entries") +
                                      " left out: only events become reminders");
    }
  }

 private:
  std::string uidOf(icalcomponent* event) const {
    const char* const uid = api_.icalcomponent_get_uid(event);
    return uid != nullptr && *uid != '\0' ? plainText(uid) : std::string("(no UID)");
  }

  LocalMoment localOf(const icaltimetype& time) const {
    if (time.is_date) return {time.year, time.month, time.day};
    if (time.zone == nullptr) return {time.year, time.month, time.day, true, time.hour, time.minute};
    const std::time_t moment = api_.icaltime_as_timet_with_zone(time, time.zone);
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return {time.year, time.month, time.day, true, time.hour, time.minute};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, true, local.tm_hour, local.tm_min};
  }

  std::string textOf(icalcomponent* event) const {
    const char* const summary = api_.icalcomponent_get_summary(event);
    // This system's own export writes every text as the line holds it, an empty one too
    // (which libical reads as no SUMMARY at all).
    if (ownCalendar_) {
      const auto edged = edgeBlankSummaries_.find(uidOf(event));
      if (edged != edgeBlankSummaries_.end()) return ownText(edged->second);
      return summary != nullptr ? ownText(summary) : std::string();
    }
    std::string text = summary != nullptr ? plainText(summary) : std::string();
    if (!text.empty()) return text;
    if (const char* const description = api_.icalcomponent_get_description(event)) {
      std::string_view first(description);
      first = first.substr(0, first.find_first_of("\r\n"));
      text = plainText(first);
    }
    return text.empty() ? std::string(kPlaceholderText) : text;
  }

  // The line's text: the title, and the place after " @ " when the event has one. The export
  // writes a timed line's " @ place" as the LOCATION, which comes back as it was.
  std::string shownTextOf(icalcomponent* event) const {
    std::string text = textOf(event);
    const char* const location = api_.icalcomponent_get_location(event);
    const std::string place = location == nullptr ? std::string()
                              : ownCalendar_      ? ownText(location)
                                                  : plainText(location);
    if (!place.empty()) text += (text.empty() && !ownCalendar_ ? "@ " : " @ ") + place;
    return text;
  }

  // The text of a line at `moment`: for a timed one its time first ("15:00 Haircut"). An event
  // of this system's own export also gives its end where it is not one hour after the start
  // ("15:00-16:30 Haircut"), and a time alone where its line had no text, as the line was.
  std::string timedText(const LocalMoment& moment, const std::string& text) const {
    if (!moment.timed) return text;
    const int start = moment.hour * 60 + moment.minute;
    std::string timed = clockOf(start);
    if (ownLength_ && *ownLength_ != 60) timed += "-" + clockOf(start + *ownLength_);
    if (ownCalendar_ && text.empty()) return timed;
    return timed + " " + text;
  }

  // An own event's length in minutes, from its local start to its local end, as its line's
  // times say it: less than a day, nothing for another length.
  std::optional<int> ownLengthOf(icalcomponent* event, const icaltimetype& start) const {
    if (!ownCalendar_ || start.is_date) return std::nullopt;
    const icaltimetype end = api_.icalcomponent_get_dtend(event);
    if (api_.icaltime_is_null_time(end)) return 0;
    const LocalMoment from = localOf(start);
    const LocalMoment to = localOf(end);
    if (!to.timed) return std::nullopt;
    const long long minutes =
        (daysFromCivil({to.year, to.month, to.day}) - daysFromCivil({from.year, from.month, from.day})) *
            1440 +
        (to.hour * 60 + to.minute) - (from.hour * 60 + from.minute);
    if (minutes < 0 || minutes >= 1440) return std::nullopt;
    return static_cast<int>(minutes);
  }

  // The one line of an own timed event as its line had it: the line an import writes by
  // itself leaves out an end one hour after the start, and a blank after a time without a
  // text, which the line may have had. The event's UID names the line by its hash, so the
  // form whose hash it is, is the line.
  void restoreOwnTimedForm(EventReport& report) const {
    if (!ownCalendar_ || !ownLength_ || report.lines.size() != 1) return;
    const std::optional<std::uint64_t> exported = exportedLineHash(report.uid);
    std::string& line = report.lines.front();
    constexpr std::size_t kTimeAt = 10;  // after "MMDD YYYY "
    if (!exported || *exported == detail::lineHash(line) || line.size() < kTimeAt + 5) return;
    const std::optional<int> start = reminder::clockMinutes(std::string_view(line).substr(kTimeAt, 5));
    if (!start) return;
    std::vector<std::string> forms{line};
    if (*ownLength_ == 60)
      forms.push_back(line.substr(0, kTimeAt + 5) + "-" + clockOf(*start + 60) + line.substr(kTimeAt + 5));
    for (std::size_t i = 0, n = forms.size(); i < n; ++i) {
      const std::size_t timeEnd =
          kTimeAt + (forms[i].size() > kTimeAt + 5 && forms[i][kTimeAt + 5] == '-' ? 11 : 5);
      if (forms[i].size() == timeEnd) forms.push_back(forms[i] + " ");
    }
    for (const std::string& form : forms) {
      if (detail::lineHash(form) == *exported) {
        line = form;
        return;
      }
    }
  }

  // Whether the line's text holds all of the DESCRIPTION: it stood in for a missing SUMMARY
  // and is one line.
  bool descriptionShown(icalcomponent* event) const {
    if (ownCalendar_) return false;
    const char* const summary = api_.icalcomponent_get_summary(event);
    if (summary != nullptr && !plainText(summary).empty()) return false;
    const char* const description = api_.icalcomponent_get_description(event);
    return description != nullptr &&
           std::string_view(description).find_first_of("\r\n") == std::string_view::npos;
  }

  // Counts what of the event no line carries, by name, once per event.
  void noteNotCarried(icalcomponent* event) {
    // Asked before the walk through the properties: libical's getters move the one cursor
    // that walk uses.
    const bool descriptionInText = descriptionShown(event);
    std::set<std::string> names;
    for (icalproperty* property = api_.icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY);
         property != nullptr; property = api_.icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
      const char* const name = api_.icalproperty_get_property_name(property);
      if (name == nullptr) continue;
      const std::string shown = plainText(name);
      if (std::find(std::begin(kCarriedProperties), std::end(kCarriedProperties), shown) !=
          std::end(kCarriedProperties)) {
        continue;
      }
      if (shown == "DESCRIPTION" && descriptionInText) continue;
      // An own timed event's line holds its end.
      if ((shown == "DTEND" || shown == "DURATION") && ownLength_) continue;
      names.insert(shown);
    }
    for (icalcomponent* part = api_.icalcomponent_get_first_component(event, ICAL_ANY_COMPONENT);
         part != nullptr; part = api_.icalcomponent_get_next_component(event, ICAL_ANY_COMPONENT)) {
      const char* const name = api_.icalcomponent_kind_to_string(api_.icalcomponent_isa(part));
      names.insert(name != nullptr && *name != '\0' ? plainText(name) : std::string("(a component)"));
    }
    for (const std::string& name : names) ++result_.notCarried[name];
  }

  // A TZID that neither the calendar nor the system knows leaves the time floating.
  void noteUnknownZone(icalcomponent* event, const icaltimetype& start, const std::string& uid) {
    if (start.is_date || start.zone != nullptr) return;
    icalproperty* const property = api_.icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (property == nullptr) return;
    const char* const zone = api_.icalproperty_get_parameter_as_string(property, "TZID");
    if (zone == nullptr) return;
    result_.leniencyNotes.push_back("UID " + uid + ": the time zone " + plainText(zone) +
                                    " is not known; its times were taken as local times");
  }

  void notImported(EventReport& report, std::string reason) {
    report.outcome = EventOutcome::notImported;
    report.reason = std::move(reason);
    report.lines.clear();
  }

  void mapEvent(icalcomponent* event) {
    EventReport report;
    report.uid = uidOf(event);
    const std::string text = shownTextOf(event);
    report.summary = text;

    std::string unreadRecurrence;
    for (icalproperty* error = api_.icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
         error != nullptr; error = api_.icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
      const char* const message = api_.icalproperty_get_xlicerror(error);
      // An empty value (an empty DESCRIPTION, say) is only empty, not an error.
      if (message != nullptr && std::string_view(message).starts_with("No value for ")) continue;
      // libical drops a recurrence it cannot read; the event's dates would then be wrong.
      if (message != nullptr && unreadRecurrence.empty()) {
        for (const std::string_view name : kRecurrenceProperties) {
          if (std::string_view(message).find(" in " + std::string(name) + " property") !=
              std::string_view::npos) {
            const std::string_view value =
                std::string_view(message).substr(std::string_view(message).find(": ") + 1);
            unreadRecurrence = std::string(name) + ":" + plainText(value);
          }
        }
        if (!unreadRecurrence.empty()) continue;
      }
      result_.leniencyNotes.push_back("UID " + report.uid + ": a line that could not be read was skipped (" +
                                      plainText(message != nullptr ? message : "") + ")");
    }

    const icaltimetype start = api_.icalcomponent_get_dtstart(event);
    noteUnknownZone(event, start, report.uid);
    ownLength_ = api_.icaltime_is_null_time(start) ? std::nullopt : ownLengthOf(event, start);
    if (api_.icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
      notImported(report, "the event is cancelled");
    } else if (api_.icaltime_is_null_time(start)) {
      notImported(report, "it has no start date (DTSTART)");
    } else if (!isRealMoment(localOf(start))) {
      notImported(report, "its start (DTSTART) is no real date or time");
    } else if (!unreadRecurrence.empty()) {
      notImported(report, "libical cannot read its recurrence (" + unreadRecurrence + ")");
    } else {
      mapTimes(event, start, text, report);
    }
    if (report.outcome == EventOutcome::exact) {
      restoreOwnTimedForm(report);
      noteChangedLine(report);
    }
    if (report.outcome != EventOutcome::notImported) {
      noteNotCarried(event);
      if (!start.is_date && result_.localZone.empty()) result_.localZone = detail::localZoneName();
    }
    // Each event's lines count: two events that give the same line (two copies of a line in
    // an exported file) give it twice.
    result_.lines.insert(result_.lines.end(), report.lines.begin(), report.lines.end());
    result_.events.push_back(std::move(report));
  }

  // An event of this system's own export names, in its UID, the line it was made from: a line
  // the import gives otherwise (the export could not carry all of it) is said to have changed,
  // never to have come in exactly.
  void noteChangedLine(EventReport& report) const {
    if (!ownCalendar_ || report.lines.size() != 1) return;
    const std::optional<std::uint64_t> exported = exportedLineHash(report.uid);
    if (!exported || *exported == detail::lineHash(report.lines.front())) return;
    report.outcome = EventOutcome::changed;
    report.reason = "the line reads \"" + report.lines.front() +
                    "\", which is not the line this event was exported from (blanks before its date "
                    "key, a date written otherwise, control characters and bytes that are not UTF-8 do "
                    "not come back)";
  }

  void mapTimes(icalcomponent* event, const icaltimetype& start, const std::string& text, EventReport& report) {
    std::vector<icalrecurrencetype> rules;
    bool hasExceptions = false;
    for (icalproperty* property = api_.icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY);
         property != nullptr; property = api_.icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
      const icalproperty_kind kind = api_.icalproperty_isa(property);
      if (kind == ICAL_RRULE_PROPERTY) rules.push_back(api_.icalproperty_get_rrule(property));
      if (kind == ICAL_EXDATE_PROPERTY || kind == ICAL_RDATE_PROPERTY) hasExceptions = true;
    }
    const bool recurrenceId = !api_.icaltime_is_null_time(api_.icalcomponent_get_recurrenceid(event));
    if (recurrenceId) rules.clear();  // a moved occurrence is one event of its own
    const auto overridden = overrides_.find(report.uid);
    if (overridden != overrides_.end() && !recurrenceId) hasExceptions = true;

    const LocalMoment first = localOf(start);
    if (rules.empty() && !hasExceptions) {
      mapSingle(event, start, first, text, report);
      return;
    }
    if (rules.size() == 1 && !hasExceptions && tookExactLines(rules.front(), start, first, text, report))
      return;
    expand(event, start, rules, text, report);
  }

  void mapSingle(icalcomponent* event, const icaltimetype& start, const LocalMoment& first, const std::string& text,
                 EventReport& report) {
    // An all-day event over several days is due on each of them.
    long long days = 1;
    if (start.is_date) {
      const icaltimetype end = api_.icalcomponent_get_dtend(event);
      if (!api_.icaltime_is_null_time(end) && end.is_date) {
        days = daysFromCivil({end.year, end.month, end.day}) -
               daysFromCivil({start.year, start.month, start.day});
        days = std::max(days, 1LL);
      }
    }
    if (static_cast<std::size_t>(days) > kMaxLinesPerEvent) {
      notImported(report, "it lasts " + std::to_string(days) + " days, more than " +
                              std::to_string(kMaxLinesPerEvent) + " reminders");
      return;
    }
    std::size_t outside = 0;
    const long long base = daysFromCivil({first.year, first.month, first.day});
    for (long long d = 0; d < days; ++d) {
      LocalMoment moment = momentOnDay(base + d);
      moment.timed = first.timed;
      moment.hour = first.hour;
      moment.minute = first.minute;
      if (!inCalendarYears(moment)) {
        ++outside;
        continue;
      }
      report.lines.push_back(datedLine(moment, timedText(moment, text)));
    }
    if (report.lines.empty()) {
      notImported(report, "its date lies outside the years " + std::to_string(kFirstCalendarYear) + "-" +
                              std::to_string(kLastCalendarYear));
      return;
    }
    report.outcome = days > 1 ? EventOutcome::expanded : EventOutcome::exact;
    if (days > 1) {
      report.reason = "an event of " + std::to_string(days) + " days, one reminder each";
      if (outside > 0) report.reason += " (" + std::to_string(outside) + " outside the calendar's years left out)";
    }
  }

  // The lines that say exactly what one rule says, when there are such lines (see
  // exactLinesOf); whether there were.
  bool tookExactLines(const icalrecurrencetype& rule, const icaltimetype& start, const LocalMoment& first,
                      const std::string& text, EventReport& report) {
    // A timed event whose local date differs from its own zone's date falls on other days of
    // the week and month here: only its occurrences tell.
    if (!start.is_date && (first.year != start.year || first.month != start.month || first.day != start.day)) {
      return false;
    }
    const std::optional<std::vector<std::string>> lines =
        exactLinesOf(simpleRuleOf(rule), CivilDate{first.year, first.month, first.day},
                     timedText(first, text), program_.keepsDailyLines);
    if (!lines || !keepsLocalDayAndTime(rule, start, first)) return false;
    report.lines.insert(report.lines.end(), lines->begin(), lines->end());
    report.outcome = EventOutcome::exact;
    return true;
  }

  // An occurrence as the rule gives it, in the start's zone. A rule of days or longer steps
  // without its own hours, minutes or seconds keeps the start's time of day in every
  // occurrence; libical carries the time an occurrence in a day's gap was moved to (02:30 on
  // the day the clocks go forward made 03:30) into the next ones, which are put back. In the
  // gap itself the time stays as libical moved it, as RFC 5545 reads a time that does not exist.
  icaltimetype asTheRuleGivesIt(icaltimetype time, const icalrecurrencetype& rule,
                                const icaltimetype& start) const {
    time.zone = start.zone;
    if (start.is_date || rule.freq < ICAL_DAILY_RECURRENCE || rule.freq > ICAL_YEARLY_RECURRENCE ||
        isSet(rule.by_hour) || isSet(rule.by_minute) || isSet(rule.by_second) ||
        (time.hour == start.hour && time.minute == start.minute && time.second == start.second)) {
      return time;
    }
    icaltimetype nominal = time;
    nominal.hour = start.hour;
    nominal.minute = start.minute;
    nominal.second = start.second;
    return existsInItsZone(nominal) ? nominal : time;
  }

  // Whether the clocks of the time's zone show that time on that day (not in the gap when
  // they go forward).
  bool existsInItsZone(const icaltimetype& time) const {
    if (time.zone == nullptr || time.is_date) return true;
    const icaltimetype back =
        api_.icaltime_from_timet_with_zone(api_.icaltime_as_timet_with_zone(time, time.zone), 0, time.zone);
    return back.day == time.day && back.hour == time.hour && back.minute == time.minute;
  }

  // Whether every occurrence of an endless rule of a timed event in a zone falls here on its
  // own date and at the first one's local time, as a periodic line says: where either zone
  // changes its clocks and the other does not (or on other days), or an occurrence falls in a
  // day's gap, some occurrences move by an hour or to another day, and only one-time lines
  // say where each one lands. The occurrences are looked at from today (or the start, when
  // later) over the years in which the clocks' changes meet every occurrence the rule can have:
  // two for a weekly or daily rule, whose occurrences meet every week of the year each year;
  // 28 for a monthly or yearly one, whose days come round to the same weekdays (on which
  // clocks change) only once in 28 years. A rule that would take more steps than an event may
  // is expanded.
  bool keepsLocalDayAndTime(icalrecurrencetype rule, const icaltimetype& start,
                            const LocalMoment& first) const {
    if (start.is_date || start.zone == nullptr) return true;  // a floating time is local time
    icaltimetype from = start;
    {
      icaltimetype jump = start;
      jump.year = windowStart_.year;
      jump.month = windowStart_.month;
      jump.day = windowStart_.day;
      jump.hour = jump.minute = jump.second = 0;
      if (api_.icaltime_compare(jump, start) > 0) from = jump;
    }
    const int years = rule.freq == ICAL_WEEKLY_RECURRENCE || rule.freq == ICAL_DAILY_RECURRENCE ? 2 : 28;
    const long long to = std::min(secondsOf(from) + years * 366LL * 86400,
                                  daysFromCivil({kLastCalendarYear, 12, 31}) * 86400 + 86399);
    const long long needed =
        (to > secondsOf(from) ? (to - secondsOf(from)) / stepSecondsOf(rule) + 1 : 1) * triesPerStep(rule);
    if (needed > kMaxWalkStepsPerEvent) return false;
    rule.until = timeAt(to, start);
    icalrecur_iterator* const iterator = api_.icalrecur_iterator_new(rule, start);
    if (iterator == nullptr) return false;
    if (from.year != start.year || from.month != start.month || from.day != start.day) {
      api_.icalrecur_iterator_set_start(iterator, from);
    }
    bool same = true;
    for (icaltimetype time = api_.icalrecur_iterator_next(iterator);
         same && !api_.icaltime_is_null_time(time); time = api_.icalrecur_iterator_next(iterator)) {
      time = asTheRuleGivesIt(time, rule, start);
      const LocalMoment here = localOf(time);
      same = here == LocalMoment{time.year, time.month, time.day, true, first.hour, first.minute};
    }
    api_.icalrecur_iterator_free(iterator);
    return same;
  }

  // libical's rule as the values the mapping to lines looks at.
  SimpleRule simpleRuleOf(const icalrecurrencetype& rule) const {
    SimpleRule simple;
    switch (rule.freq) {
      case ICAL_SECONDLY_RECURRENCE:
        simple.frequency = Frequency::secondly;
        break;
      case ICAL_MINUTELY_RECURRENCE:
        simple.frequency = Frequency::minutely;
        break;
      case ICAL_HOURLY_RECURRENCE:
        simple.frequency = Frequency::hourly;
        break;
      case ICAL_DAILY_RECURRENCE:
        simple.frequency = Frequency::daily;
        break;
      case ICAL_WEEKLY_RECURRENCE:
        simple.frequency = Frequency::weekly;
        break;
      case ICAL_MONTHLY_RECURRENCE:
        simple.frequency = Frequency::monthly;
        break;
      case ICAL_YEARLY_RECURRENCE:
        simple.frequency = Frequency::yearly;
        break;
      default:
        simple.frequency = Frequency::unknown;
        break;
    }
    simple.interval = rule.interval;
    simple.ends = rule.count != 0 || !api_.icaltime_is_null_time(rule.until);
    simple.finerParts = isSet(rule.by_second) || isSet(rule.by_minute) || isSet(rule.by_hour) ||
                        isSet(rule.by_year_day) || isSet(rule.by_week_no) || isSet(rule.by_set_pos);
    for (const int encoded : valuesOf(rule.by_day)) {
      if (api_.icalrecurrencetype_day_position(static_cast<short>(encoded)) != 0)
        simple.positionedWeekday = true;
      simple.weekdays.push_back(
          static_cast<int>(api_.icalrecurrencetype_day_day_of_week(static_cast<short>(encoded))) - 1);
    }
    simple.monthDays = valuesOf(rule.by_month_day);
    simple.months = valuesOf(rule.by_month);
    return simple;
  }

  icaltimetype dateTimeOf(icalproperty* property, icalcomponent* event) const {
    return api_.icalproperty_get_datetime_with_component(property, event);
  }

  // The occurrences of an event gathered so far, within the range its lines may cover: from
  // the window's or the calendar's first day to its last.
  struct Expansion {
    LocalMoment from;
    LocalMoment to;
    bool endless = false;
    // Each with the occurrence as the event's start writes it ("20260317T200000"), for what
    // names it (an exception, a moved occurrence); "" for one in another zone than the start's.
    std::map<LocalMoment, std::string> occurrences;
    std::size_t outside = 0;  // occurrences left out, outside the range
    bool tooMany = false;

    bool beforeRange(const LocalMoment& m) const {
      return LocalMoment{m.year, m.month, m.day} < LocalMoment{from.year, from.month, from.day};
    }
    bool afterRange(const LocalMoment& m) const {
      return LocalMoment{to.year, to.month, to.day} < LocalMoment{m.year, m.month, m.day};
    }
  };

  void take(Expansion& expansion, const icaltimetype& time, const icaltimetype& start) const {
    const LocalMoment moment = localOf(time);
    if (!isRealMoment(moment) || expansion.beforeRange(moment) || expansion.afterRange(moment) ||
        !inCalendarYears(moment)) {
      ++expansion.outside;
      return;
    }
    expansion.occurrences.emplace(moment, time.zone == start.zone ? ownValueOf(time) : std::string());
    if (expansion.occurrences.size() > kMaxLinesPerEvent) expansion.tooMany = true;
  }

  void expand(icalcomponent* event, const icaltimetype& start, const std::vector<icalrecurrencetype>& rules,
              const std::string& text, EventReport& report) {
    Expansion expansion;
    for (const icalrecurrencetype& rule : rules) {
      if (rule.count == 0 && api_.icaltime_is_null_time(rule.until)) expansion.endless = true;
    }
    expansion.from = expansion.endless ? windowStart_ : LocalMoment{kFirstCalendarYear, 1, 1};
    expansion.to = expansion.endless ? windowEnd_ : LocalMoment{kLastCalendarYear, 12, 31, true, 23, 59};

    // The start is the first occurrence, whether or not the rule names it.
    take(expansion, start, start);
    long long eventSteps = std::min(kMaxWalkStepsPerEvent, calendarSteps_);
    for (const icalrecurrencetype& rule : rules) {
      if (!walk(expansion, rule, start, eventSteps, report)) return;
    }
    takeDatesAndExceptions(expansion, event, start, report.uid);
    reportExpansion(expansion, text, report);
  }

  // Follows one rule from `start` through the expansion's range, within the steps left for
  // the event (`eventSteps`, which it lessens) and the calendar; false when the event is
  // refused (and reported) instead.
  bool walk(Expansion& expansion, icalrecurrencetype rule, const icaltimetype& start, long long& eventSteps,
            EventReport& report) {
    const LocalMoment& from = expansion.from;
    const LocalMoment& to = expansion.to;
    icaltimetype walkStart = start;
    {
      icaltimetype jump = start;
      jump.year = from.year;
      jump.month = from.month;
      jump.day = from.day;
      if (!start.is_date) jump.hour = jump.minute = jump.second = 0;
      // Where the rule allows it (it has no COUNT, which counts from the start), the walk
      // starts at the window or the calendar's first day: a daily rule from the year 24 would
      // otherwise step through seventeen centuries before its first line.
      if (rule.count == 0 && api_.icaltime_compare(jump, start) > 0) walkStart = jump;
    }
    // The walk ends a little after the range's last day whatever the zone, or at the rule's own end.
    const long long rangeEnd = daysFromCivil({to.year, to.month, to.day}) * 86400 + 2LL * 86400;
    const long long step = stepSecondsOf(rule);
    const long long tries = triesPerStep(rule);
    const long long walkFrom = secondsOf(walkStart);
    long long naturalEnd = rangeEnd;
    if (!api_.icaltime_is_null_time(rule.until)) naturalEnd = std::min(naturalEnd, secondsOf(rule.until));
    const long long needed = (naturalEnd > walkFrom ? (naturalEnd - walkFrom) / step + 1 : 1) * tries;
    // A rule with COUNT may end long before its range does, so it is walked as far as the
    // steps left allow; any other rule walks to its end, so its steps are known beforehand.
    if ((rule.count == 0 && needed > eventSteps) || eventSteps < tries) {
      refuseWalk(report, rule, eventSteps, 0);
      return false;
    }
    const long long walkEnd =
        rule.count == 0 ? naturalEnd : std::min(naturalEnd, walkFrom + eventSteps / tries * step);
    // The rule's own UNTIL stays as written where it ends the walk: it may be in UTC for a
    // start in a zone, which the seconds above leave aside.
    const bool ownEnd = !api_.icaltime_is_null_time(rule.until) && walkEnd >= secondsOf(rule.until);
    if (!ownEnd) rule.until = timeAt(walkEnd, start);
    icalrecur_iterator* const iterator = api_.icalrecur_iterator_new(rule, start);
    if (iterator == nullptr) {
      notImported(report, "its recurrence rule (RRULE) cannot be followed");
      return false;
    }
    if (walkStart.year != start.year || walkStart.month != start.month || walkStart.day != start.day) {
      api_.icalrecur_iterator_set_start(iterator, walkStart);
    }
    std::size_t steps = 0;
    int found = 0;
    // Where the walk got to: the last occurrence when it stopped there, its end when libical
    // searched on to it.
    long long reached = walkEnd;
    for (icaltimetype time = api_.icalrecur_iterator_next(iterator);
         !api_.icaltime_is_null_time(time) && !expansion.tooMany;
         time = api_.icalrecur_iterator_next(iterator)) {
      ++found;
      reached = rule.count != 0 && found >= rule.count ? secondsOf(time) : walkEnd;
      time = asTheRuleGivesIt(time, rule, start);
      if (api_.icaltime_compare(time, start) == 0) continue;  // taken already
      const LocalMoment moment = localOf(time);
      if (expansion.afterRange(moment) || moment.year > kLastCalendarYear || ++steps > kMaxRuleSteps) {
        reached = secondsOf(time);
        expansion.tooMany = expansion.tooMany || steps > kMaxRuleSteps;
        break;
      }
      take(expansion, time, start);
    }
    api_.icalrecur_iterator_free(iterator);
    const long long walked =
        rule.count == 0 ? needed : std::max(1LL, (reached - walkFrom) / step + 1) * tries;
    if (rule.count != 0 && found < rule.count && walkEnd < naturalEnd && !expansion.tooMany) {
      refuseWalk(report, rule, eventSteps, walked);
      return false;
    }
    eventSteps -= std::min(walked, eventSteps);
    calendarSteps_ -= std::min(walked, calendarSteps_);
    return true;
  }

  // The event's own extra dates (RDATE) join its occurrences; its exceptions (EXDATE, and the
  // occurrences moved by an event of their own) leave them.
  void takeDatesAndExceptions(Expansion& expansion, icalcomponent* event, const icaltimetype& start,
                              const std::string& uid) const {
    std::vector<LocalMoment> excluded;
    for (icalproperty* property = api_.icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY);
         property != nullptr; property = api_.icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
      const icalproperty_kind kind = api_.icalproperty_isa(property);
      if (kind == ICAL_RDATE_PROPERTY) {
        const icaldatetimeperiodtype value = api_.icalproperty_get_rdate(property);
        if (!api_.icaltime_is_null_time(value.time)) {
          take(expansion, dateTimeOf(property, event), start);
        } else if (!api_.icaltime_is_null_time(value.period.start)) {
          icaltimetype periodStart = value.period.start;
          const icaltimetype resolved = dateTimeOf(property, event);
          if (periodStart.zone == nullptr) periodStart.zone = resolved.zone;
          take(expansion, periodStart, start);
        }
      } else if (kind == ICAL_EXDATE_PROPERTY) {
        excluded.push_back(localOf(dateTimeOf(property, event)));
      }
    }
    if (const auto overridden = overrides_.find(uid); overridden != overrides_.end()) {
      excluded.insert(excluded.end(), overridden->second.begin(), overridden->second.end());
    }
    // Only the occurrences of an excluded date's own day are looked at: an event may list
    // thousands of dates to leave out.
    std::map<LocalMoment, std::string>& occurrences = expansion.occurrences;
    for (const LocalMoment& gone : excluded) {
      for (auto it = occurrences.lower_bound(LocalMoment{gone.year, gone.month, gone.day});
           it != occurrences.end() && it->first.year == gone.year && it->first.month == gone.month &&
           it->first.day == gone.day;) {
        if (!gone.timed || !it->first.timed ||
            (it->first.hour == gone.hour && it->first.minute == gone.minute)) {
          it = occurrences.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  // The expansion's lines, and what the report says of them.
  void reportExpansion(const Expansion& expansion, const std::string& text, EventReport& report) {
    if (expansion.tooMany) {
      notImported(report, "its rule gives more than " + std::to_string(kMaxLinesPerEvent) +
                              " occurrences to expand");
      return;
    }
    for (const auto& [moment, own] : expansion.occurrences) {
      report.lines.push_back(datedLine(moment, timedText(moment, text)));
      if (!own.empty()) report.occurrenceOf.emplace(report.lines.back(), own);
    }
    const LocalMoment& from = expansion.from;
    const std::string range =
        expansion.endless
            ? "the " + std::to_string(kExpansionWindowDays) + " days from " + std::to_string(from.year) +
                  "-" + twoDigits(from.month) + "-" + twoDigits(from.day)
            : "the years " + std::to_string(kFirstCalendarYear) + "-" + std::to_string(kLastCalendarYear);
    if (report.lines.empty()) {
      notImported(report, "none of its occurrences falls within " + range);
      return;
    }
    report.outcome = EventOutcome::expanded;
    report.reason = std::to_string(report.lines.size()) +
                    (report.lines.size() == 1 ? " occurrence" : " occurrences") + " within " + range +
                    (expansion.endless ? " (the rule has no end)" : "");
    if (!expansion.endless && expansion.outside > 0) {
      report.reason += "; " + std::to_string(expansion.outside) + " outside those years left out";
    }
  }

  // A rule whose walk needs more steps than are left for it: for its event (`allowed`), or for
  // the calendar; `walked` of them were spent finding that out.
  void refuseWalk(EventReport& report, const icalrecurrencetype& rule, long long allowed, long long walked) {
    const bool calendarSpent = allowed == 0 && calendarSteps_ == 0;
    calendarSteps_ -= std::min(walked, calendarSteps_);
    if (calendarSpent) {
      notImported(report, "the rules of the events before it took all the " +
                              std::to_string(kMaxWalkStepsPerCalendar) +
                              " steps an import follows in one calendar");
      return;
    }
    notImported(report, "its recurrence rule (RRULE) steps " + stepName(rule) +
                            ": following it takes more than the " + std::to_string(allowed) +
                            " steps left for the event");
  }

  // "20260317T200000" ("...Z" in UTC, "20260317" for a date): a time in its own zone as a
  // DTSTART, EXDATE or RECURRENCE-ID writes it.
  std::string ownValueOf(const icaltimetype& time) const {
    char text[64];
    if (time.is_date) {
      std::snprintf(text, sizeof text, "%04d%02d%02d", time.year, time.month, time.day);
    } else {
      std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day,
                    time.hour, time.minute, time.second, api_.icaltime_is_utc(time) ? "Z" : "");
    }
    return text;
  }

  static std::string twoDigits(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
  }

  const LibicalApi& api_;
  const ReminderProgram& program_;
  ImportResult& result_;
  bool ownCalendar_ = false;
  std::optional<int> ownLength_;  // of the own timed event being mapped: see ownLengthOf
  std::unordered_map<std::string, std::string> edgeBlankSummaries_;
  LocalMoment windowStart_;
  LocalMoment windowEnd_;
  std::map<std::string, std::vector<LocalMoment>> overrides_;
  long long calendarSteps_ = kMaxWalkStepsPerCalendar;  // what is left for the calendar's walks
};

// What libical reads a calendar text from: the text, handed out a buffer at a time. libical's
// own reader of a string looks for the end of the line from where it stands each time it fills
// its small buffer, so one long line costs it the square of its length (a line of 16 MB took
// a quarter of a minute); this one finds each line end once.
struct ParserInput {
  std::string_view rest;
};

char* nextPiece(char* buffer, std::size_t size, void* data) {
  ParserInput& input = *static_cast<ParserInput*>(data);
  if (input.rest.empty() || size < 2) return nullptr;
  const std::string_view room = input.rest.substr(0, size - 1);
  const std::size_t end = room.find('\n');
  const std::size_t length = end == std::string_view::npos ? room.size() : end + 1;
  std::memcpy(buffer, room.data(), length);
  buffer[length] = '\0';
  input.rest.remove_prefix(length);
  return buffer;
}

// libical's tree of `text`, read as its reader of strings reads it (up to a NUL byte), in
// time linear in the text's length.
icalcomponent* parseLinear(const LibicalApi& api, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  icalparser* const parser = api.icalparser_new();
  if (parser == nullptr) return nullptr;
  ParserInput input{text};
  api.icalparser_set_gen_data(parser, &input);
  icalcomponent* const root = api.icalparser_parse(parser, nextPiece);
  api.icalparser_free(parser);
  return root;
}

}  // namespace

bool icalendarSupported() { return detail::libical() != nullptr; }

std::string icalendarProblem() {
  if (icalendarSupported()) return {};
  // A packaged build lacks the library at run time, not at build time: the loader's reason
  // and the package that brings the library are what the user can act on.
  return "the iCalendar library cannot be loaded (" + detail::libicalLoadFailure() +
         "): install the package libical" PEL_LIBICAL_MAJOR;
}

ImportResult importCalendar(std::string_view calendarText, const ReminderProgram& program, CalendarDate today) {
  ImportResult result;
  detail::PreparedCalendar prepared = detail::prepareCalendar(calendarText);
  if (!prepared.isCalendar) {
    result.problem = prepared.problem;
    return result;
  }
  const LibicalApi* const api = detail::libical();
  if (api == nullptr) {
    result.problem = icalendarProblem();
    return result;
  }
  icalcomponent* const root = parseLinear(*api, prepared.text);
  if (root == nullptr) {
    result.problem = "libical could not read it as a calendar";
    return result;
  }
  result.isCalendar = true;
  result.leniencyNotes = std::move(prepared.leniencyNotes);
  const bool ownCalendar = prepared.text.find("\r\nPRODID:" + std::string(detail::kProductId) + "\r\n") !=
                           std::string::npos;
  EventMapper mapper(*api, program, today, result);
  if (api->icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
    mapper.mapCalendar(root, ownCalendar, prepared.edgeBlankSummaries);
  } else {
    for (icalcomponent* calendar = api->icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
         calendar != nullptr; calendar = api->icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
      mapper.mapCalendar(calendar, ownCalendar, prepared.edgeBlankSummaries);
    }
  }
  api->icalcomponent_free(root);
  return result;
}

std::string localZoneName() { return detail::localZoneName(); }

ImportResult importCalendarInZone(std::string_view calendarText, const ReminderProgram& program,
                                  CalendarDate today, const std::string& zone) {
  const detail::LocalZoneFor inZone(zone);
  return importCalendar(calendarText, program, today);
}

}  // namespace pel::ical
