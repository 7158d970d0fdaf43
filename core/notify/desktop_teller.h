#pragma once

#include "core/notify/notification.h"

namespace pel::notify {

// The desktop's notifications: org.freedesktop.Notifications on the session bus, through
// libdbus loaded at run time. No library, or no session bus, gives the sentence saying so and
// what to use instead.
Telling desktopTelling();

}  // namespace pel::notify
