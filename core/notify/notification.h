#pragma once

#include <functional>
#include <string>

#include "core/notify/told_record.h"

namespace pel::notify {

// One notification as a pass hands it to whatever tells it: its summary and body, and the
// reminder's date ("2027-01-05"), time ("15:00", "" for an untimed one) and text.
struct Notification {
  std::string summary;
  std::string body;
  std::string date;
  std::string time;
  std::string text;
};

// The notification of `due` for a pass at `now`: the summary is the reminder's text, with when
// it was due after it when it comes late ("15:00 Haircut (late: due 14:50)"); the body names
// its day and time ("Tuesday 2027-01-05, 15:00-16:00").
Notification notificationOf(const Due& due, WallMinute now);

// Tells one notification: "" once it is told, else why it was not, in the system's words.
using Teller = std::function<std::string(const Notification&)>;

// A way of telling, or the sentence saying why there is none.
struct Telling {
  Teller tell;
  std::string unavailable;
};

}  // namespace pel::notify
