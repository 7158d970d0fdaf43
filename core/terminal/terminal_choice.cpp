/*
 * Picks the terminal name to drive: the user's TERM if the caller's describe function finds it
 * usable, otherwise the first usable fallback, with a message explaining the substitution or the
 * failure.
 */
#include <string>

#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

constexpr std::string_view kExample = "TERM=xterm-256color";

std::string whatIsWrong(std::optional<std::string_view> term, TerminalDescription description) {
  if (!term || term->empty()) return "TERM is not set";
  const std::string setting = "TERM=" + std::string(*term);
  if (description == TerminalDescription::missing) return setting + " is unknown here";
  return setting + " cannot move the cursor";
}

}  // namespace

TerminalChoice chooseTerminal(std::optional<std::string_view> term,
                              const std::function<TerminalDescription(const std::string&)>& describe) {
  // Stays missing when TERM is unset or empty; whatIsWrong tests for that first, so the message
  // says "not set" rather than "unknown".
  TerminalDescription own = TerminalDescription::missing;
  if (term && !term->empty()) {
    own = describe(std::string(*term));
    if (own == TerminalDescription::usable) return {std::string(*term), {}};
  }
  const std::string problem = whatIsWrong(term, own);
  for (const std::string_view fallback : kFallbackTerminals) {
    const std::string name(fallback);
    if (describe(name) == TerminalDescription::usable) {
      // With TERM=foo unknown and a fallback named bar usable, this reads "TERM=foo is unknown
      // here; using bar (try TERM=xterm-256color)".
      return {name, problem + "; using " + name + " (try " + std::string(kExample) + ")"};
    }
  }
  std::string tried;
  for (const std::string_view fallback : kFallbackTerminals) {
    if (!tried.empty()) tried += ", ";
    tried += fallback;
  }
  // The absent name is what tells the caller that no terminal can be driven.
  return {std::nullopt, problem + ", and so are " + tried +
                            "\nset TERM to your terminal's name, for instance " + std::string(kExample)};
}

}  // namespace pel::terminal
