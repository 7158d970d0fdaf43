#include "core/notify/desktop_teller.h"

namespace pel::notify {

Telling desktopTelling() {
  return {{},
          "no desktop notifications can be sent from here (no session bus); use --notify-command=PROGRAM, "
          "such as --notify-command=notify-send"};
}

}  // namespace pel::notify
