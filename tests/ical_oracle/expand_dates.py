"""Expands every event of an iCalendar file with an independent library.

    /usr/bin/python3 expand_dates.py CALENDAR.ics FIRST LAST

prints, for every occurrence that starts on a day from FIRST to LAST (YYYY-MM-DD, both
included), the event's UID and that day, one "UID YYYY-MM-DD" a line, sorted. The calendar is
read by icalendar and expanded by recurring_ical_events (Debian's python3-icalendar and
python3-recurring-ical-events), so the rules are followed by code that is not ours.
"""
import datetime
import sys

import icalendar
import recurring_ical_events


def main() -> int:
    path, first, last = sys.argv[1:4]
    with open(path, "rb") as source:
        calendar = icalendar.Calendar.from_ical(source.read())
    start = datetime.date.fromisoformat(first)
    stop = datetime.date.fromisoformat(last) + datetime.timedelta(days=1)
    found = set()
    for event in recurring_ical_events.of(calendar).between(start, stop):
        day = event["DTSTART"].dt
        if isinstance(day, datetime.datetime):
            day = day.date()
        if start <= day < stop:
            found.add(f"{event['UID']} {day.isoformat()}")
    for line in sorted(found):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
