#pragma once

#include <chrono>
#include <string>

#include "core/notify/notification.h"

namespace pel::notify {

// The teller that runs `program` (found on PATH when it names no folder, never through a shell)
// with the notification's summary and body as its two arguments, their control characters shown
// in caret form, and PELMARK_DATE, PELMARK_TIME and PELMARK_TEXT in its environment. Its standard
// input is /dev/null, its output the pass's own. A notification is told when the program ends
// with status 0; one that does not end within `limit` is ended and counts as not told.
Teller commandTeller(std::string program, std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace pel::notify
