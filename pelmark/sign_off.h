#pragma once

#include <string>

#include "core/console/console.h"

namespace pel {

// The closing screen, from the cursor at row 1 of a cleared screen: the version and credit
// lines, then "ENTER to end"; the hidden-message code, in any case, shows `hiddenMessage`.
void showSignOff(Console& console, const std::string& hiddenMessage);

}  // namespace pel
