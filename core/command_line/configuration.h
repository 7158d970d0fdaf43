#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/reminders/reminder_program.h"

// The one configuration every program, timer and cron line reads: $XDG_CONFIG_HOME/pelmark/config
// (~/.config/pelmark/config without it), lines "key = value", "#" comments and blank lines.
namespace pel {

struct Configuration {
  // A value as the file gives it, with the line it stands on.
  struct Value {
    std::string text;
    int line = 0;
  };
  std::string path;  // the file read; "" when there is none
  // The reminder file configured for each program, by the program's own file name:
  // "tolva = ~/notes/tolva".
  std::map<std::string, Value, std::less<>> reminderFiles;
  std::optional<int> notifyBefore;
  std::optional<std::optional<int>> notifyMorning;
  std::optional<std::string> notifyCommand;

  // The reminder file configured for `program`, if any.
  std::optional<Value> fileFor(const ReminderProgram& program) const;
};

// A configuration that cannot be read or holds a line that means nothing: what() names the
// file and the line ("~/.config/pelmark/config:3: unknown key 'tovla'").
class ConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the configuration lies for this process's environment; "" when neither XDG_CONFIG_HOME
// nor HOME is set.
std::string configurationPath();

// The configuration at `path`: none (an empty configuration) when there is no such file. A
// value's leading "~/" stands for the home folder. `reminderFileKeys` are the programs' own
// file names, each the key that chooses that program's reminder file. Raises
// ConfigurationError.
Configuration readConfiguration(const std::string& path, std::span<const std::string_view> reminderFileKeys);

// The reminder file a run uses and why: the command line's `named`, else the program's variable
// (PELMARK_FILE, TAVRIN_FILE) when set and not empty, else the configuration's, else the
// program's own file in the current folder.
struct ReminderFileChoice {
  std::string path;
  std::string source;  // "the command line", "PELMARK_FILE", "~/.config/pelmark/config, line 2", ...
};
ReminderFileChoice chooseReminderFile(std::string_view named, const ReminderProgram& program,
                                      const Configuration& configuration);

// What --where prints: the file, then where the choice came from.
std::string whereText(const ReminderFileChoice& choice);

}  // namespace pel
