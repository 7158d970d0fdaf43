#pragma once

#include <optional>
#include <string>
#include <string_view>

// The time a reminder's text begins with: "15:00 Haircut @ Salon" is due at 15:00, and
// "09:30-11:00 Meeting" from 09:30 to 11:00. The one reading of it that the agenda, the
// notifications and the export share.
namespace pel::reminder {

struct Timing {
  int start = 0;  // minutes after midnight, 0-1439
  std::optional<int> end;
  std::size_t textStart = 0;  // where the text after the time (and its blank) begins
};

// The timing `text` (a reminder's text, without the blank before it) begins with: two digits
// for the hour (00-23), ":", two for the minute (00-59), optionally "-" and an end written the
// same way, then the text's end or a blank. Nothing for any other text ("9:30", "15:00h").
std::optional<Timing> timingOf(std::string_view text);

// A text that is a time alone, "08:00", in minutes after midnight.
std::optional<int> clockMinutes(std::string_view text);

// "15:00" for 900 minutes after midnight.
std::string clockText(int minutes);

}  // namespace pel::reminder
