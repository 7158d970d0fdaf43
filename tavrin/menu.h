#pragma once

#include <string_view>

#include "core/command_line/environment.h"
#include "core/console/console.h"
#include "tavrin/agenda_state.h"

namespace pel {

inline constexpr std::string_view kMenuLine = "Scan or End or Type things or Add or Date or Purge";

enum class MenuOutcome { newSummary, end };

// Shows the menu line below the summary and waits for a command key (S, E, T, A, D, P, and Q,
// which ends like E; lower case too). Every other key is ignored without a sign. T lists the
// reminder file and shows the menu line again; the other commands return for a new summary
// or the end.
MenuOutcome runMenu(Console& console, AgendaState& state, const Environment& environment);

}  // namespace pel
