#include <string>

#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

constexpr std::string_view kWhatToSet = "set TERM to your terminal's name, for instance TERM=xterm-256color";

std::string whatIsWrong(std::optional<std::string_view> term, TerminalDescription description) {
  if (!term || term->empty()) return "TERM is not set";
  const std::string quoted = "TERM \"" + std::string(*term) + "\"";
  if (description == TerminalDescription::missing) return quoted + " is not known here";
  return quoted + " cannot place the cursor";
}

}  // namespace

TerminalChoice chooseTerminal(std::optional<std::string_view> term,
                              const std::function<TerminalDescription(const std::string&)>& describe) {
  TerminalDescription own = TerminalDescription::missing;
  if (term && !term->empty()) {
    own = describe(std::string(*term));
    if (own == TerminalDescription::usable) return {std::string(*term), {}};
  }
  const std::string problem = whatIsWrong(term, own);
  for (const std::string_view fallback : kFallbackTerminals) {
    const std::string name(fallback);
    if (describe(name) == TerminalDescription::usable) {
      return {name, problem + ": using \"" + name + "\"; " + std::string(kWhatToSet)};
    }
  }
  std::string tried;
  for (const std::string_view fallback : kFallbackTerminals) {
    if (!tried.empty()) tried += ", ";
    tried += fallback;
  }
  return {std::nullopt, problem + " and none of " + tried + " is described here: " + std::string(kWhatToSet)};
}

}  // namespace pel::terminal
