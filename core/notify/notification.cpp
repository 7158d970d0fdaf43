/*
 * Turns a due reminder into the texts a teller shows. The date, weekday and time come from the
 * occurrence's key, while the lateness note uses the moment it was due, which may differ from its
 * start.
 */
#include "core/notify/notification.h"

#include <array>
#include <cstdio>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_time.h"

namespace pel::notify {
namespace {

// Indexed by weekdayOf(), so Sunday has to stay first.
constexpr std::array<const char*, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};

std::string isoOf(long long day) {
  const CivilDate date = civilFromDays(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace

Notification notificationOf(const Due& due, WallMinute now) {
  // `due.occurrence` is followed unchecked, so it must point to a living occurrence.
  const Occurrence& occurrence = *due.occurrence;
  const OccurrenceKey& key = occurrence.key;
  Notification notification;
  notification.date = isoOf(key.day);
  notification.text = occurrence.text;
  notification.summary = occurrence.text;
  if (key.time != OccurrenceKey::kUntimed) notification.time = reminder::clockText(key.time);
  if (due.late) {
    notification.summary += " (late: due " + reminder::clockText(minuteOf(due.due));
    // The day is added only when it is not today's: due 23:50 on 2027-01-05 and told at 00:10
    // gives "(late: due 23:50 on 2027-01-05)".
    if (dayOf(due.due) != dayOf(now)) notification.summary += " on " + isoOf(dayOf(due.due));
    notification.summary += ")";
  }
  notification.body = std::string(kWeekdays[static_cast<std::size_t>(weekdayOf(civilFromDays(key.day)))]) +
                      " " + notification.date;
  // An end time is shown only after a start time, so an untimed reminder's body stops at the date.
  if (!notification.time.empty()) {
    notification.body += ", " + notification.time;
    if (occurrence.end) notification.body += "-" + reminder::clockText(*occurrence.end);
  }
  return notification;
}

}  // namespace pel::notify
