#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small changes to an event file that came from another calendar, made in its own text: what
// the user changed of its reminders, and nothing else. Every other property, parameter and
// component (time zones, alarms, attendees, notes, unknown extensions) stays byte for byte as
// it was, line ends and folding included; only the lines changed are written anew. Each
// change works on the event itself, the first VEVENT that is no moved occurrence of another;
// nothing when the text has no such event or the change cannot be made this way (the caller
// then leaves the file as it is).
namespace pel::event_edit {

struct LineDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The date of a one-time reminder line, "MMDD YYYY text"; nothing for any other line.
std::optional<LineDate> oneTimeDate(std::string_view line);

// The event with the occurrences on `dates` taken out: one EXDATE in the form of its DTSTART
// (a date, or the start's time of day on that date in its zone), right after the DTSTART.
std::optional<std::string> withExceptions(std::string_view calendar, const std::vector<LineDate>& dates);
// The same for occurrences named as the DTSTART writes them ("20260317T200000"), in its zone:
// the one EXDATE takes the DTSTART's parameters and these values.
std::optional<std::string> withExceptionsAt(std::string_view calendar,
                                            const std::vector<std::string>& starts);

// The event retyped from the reminder text `before` to `after` (the line's text after its date
// fields, as the import gives it: "15:00 Haircut" for a timed event): its SUMMARY becomes the
// new text, and when the typed start time changed, its start (and end) move by as much.
std::optional<std::string> retyped(std::string_view calendar, std::string_view before,
                                   std::string_view after);

// The event with one occurrence of its rule retyped from `before` to `after` (as retyped()
// takes them): a moved occurrence of its own (RECURRENCE-ID `occurrence`, named as the DTSTART
// writes it) after the event, holding all the event holds (place, notes, alarms, attendees)
// but its rule and exceptions, starting on that occurrence's day, with the new title (and
// time). Nothing when the event has no rule, the occurrence is not in the start's form, or the
// retyping cannot be made.
std::optional<std::string> withMovedOccurrence(std::string_view calendar, std::string_view occurrence,
                                               std::string_view before, std::string_view after);

}  // namespace pel::event_edit
