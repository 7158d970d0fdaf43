#pragma once

#include <string>
#include <string_view>

#include "core/notify/notification.h"

namespace pel::notify {

// The desktop's notifications: a Notify call to org.freedesktop.Notifications on the session
// bus, through libdbus loaded at run time, from the application `appName`. The summary goes as
// plain text and the body with its markup characters escaped, both valid UTF-8 (control
// characters in caret form, bytes of no character as U+FFFD). No library, or no session bus,
// gives the sentence saying so and what to use instead.
Telling desktopTelling(std::string appName);

// A text as the bus may carry it: valid UTF-8 without control characters, with `&`, `<` and
// `>` written as entities when `markup` is true.
std::string busText(std::string_view text, bool markup);

}  // namespace pel::notify
