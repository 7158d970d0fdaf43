/*
 * Finds, reads and checks the settings file shared by the programs, then settles which reminder
 * file a run uses and why. The path from configurationPath goes to readConfiguration, which either
 * returns a filled Configuration or throws ConfigurationError at the first line it cannot accept.
 * chooseReminderFile then weighs that result against the command line and the environment, and
 * whereText prints its answer. HOME is looked up afresh at each use, both to expand "~" in values
 * and to shorten paths in messages.
 */
#include "core/command_line/configuration.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/command_line/command_options.h"
#include "core/text/text.h"

namespace pel {
namespace {

// A configuration is a few lines; a file far larger than that is no configuration.
constexpr off_t kLargestConfiguration = 1 << 20;

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// Strips a carriage return at the end only, so "key = value\r" from a file with CRLF line ends
// still gives a clean value.
std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

// Only "~" alone or a leading "~/" is replaced: with HOME=/home/u, "~/notes" becomes
// "/home/u/notes", while "~other/notes" stays as written.
std::string expandedHome(const std::string& value) {
  if (value == "~") return homeFolder();
  if (value.starts_with("~/")) return homeFolder() + value.substr(1);
  return value;
}

// The path as the user would write it: the home folder as "~".
std::string shownPath(const std::string& path) {
  const std::string home = homeFolder();
  // The added "/" keeps a sibling folder from matching: with HOME=/home/u, "/home/user2/x" is left
  // whole.
  if (!home.empty() && path.starts_with(home + "/")) return "~" + path.substr(home.size());
  return path;
}

}  // namespace

std::optional<Configuration::Value> Configuration::fileFor(const ReminderProgram& program) const {
  const auto found = reminderFiles.find(program.ownFileName);
  if (found == reminderFiles.end()) return std::nullopt;
  return found->second;
}

std::string configurationPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG convention asks, and the search falls
  // through to HOME.
  if (config != nullptr && *config == '/') return std::string(config) + "/pelmark/config";
  const std::string home = homeFolder();
  if (home.empty()) return {};
  return home + "/.config/pelmark/config";
}

Configuration readConfiguration(const std::string& path, std::span<const std::string_view> reminderFileKeys) {
  Configuration configuration;
  if (path.empty()) return configuration;
  const std::string shown = text::shownSafely(shownPath(path));
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // No such file, or a plain file where a folder was expected, counts as having no
    // configuration; other failures, such as a denied permission, are reported.
    if (errno == ENOENT || errno == ENOTDIR) return configuration;
    throw ConfigurationError(shown + ": " + std::strerror(errno));
  }
  // Checked before opening, since opening a FIFO for reading would block until a writer came. stat
  // follows links, so a link to a regular file passes.
  if (!S_ISREG(status.st_mode)) throw ConfigurationError(shown + ": not a regular file");
  if (status.st_size > kLargestConfiguration)
    throw ConfigurationError(shown + ": too large for a configuration");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigurationError(shown + ": " + std::strerror(errno));
  configuration.path = path;
  std::string line;
  // Comments and blank lines are counted too, so the number in a message matches what an editor
  // shows.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    const auto problem = [&](const std::string& what) {
      return ConfigurationError(shown + ":" + std::to_string(number) + ": " + text::shownSafely(what));
    };
    // The first "=" splits the line, so a value may hold more of them: "notify-command = a=b"
    // gives the value "a=b".
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) throw problem("expected 'key = value', found '" + content + "'");
    const std::string key = trimmed(content.substr(0, equals));
    const std::string value = trimmed(content.substr(equals + 1));
    if (value.empty()) throw problem("'" + key + "' has no value");
    if (std::ranges::find(reminderFileKeys, key) != reminderFileKeys.end()) {
      // A repeated key replaces the earlier entry together with its line number, so the last line
      // wins.
      configuration.reminderFiles.insert_or_assign(key, Configuration::Value{expandedHome(value), number});
    } else if (key == "notify-before") {
      configuration.notifyBefore = notifyBeforeValue(value);
      if (!configuration.notifyBefore)
        throw problem("notify-before is 0 to 1440 minutes, not '" + value + "'");
    } else if (key == "notify-morning") {
      configuration.notifyMorning = notifyMorningValue(value);
      // "off" passes this test: the outer optional is set and only the inner one is empty.
      if (!configuration.notifyMorning)
        throw problem("notify-morning is a time such as 08:00, or off, not '" + value + "'");
    } else if (key == "notify-command") {
      configuration.notifyCommand = expandedHome(value);
    } else {
      std::string known;
      for (const std::string_view fileKey : reminderFileKeys) known += std::string(fileKey) + ", ";
      throw problem("unknown key '" + key + "' (known: " + known +
                    "notify-before, notify-morning, notify-command)");
    }
  }
  // getline stops the loop at the end of the file and on a read error alike; only bad() tells a
  // half-read file from a complete one.
  if (in.bad()) throw ConfigurationError(shown + ": " + std::strerror(errno));
  return configuration;
}

ReminderFileChoice chooseReminderFile(std::string_view named, const ReminderProgram& program,
                                      const Configuration& configuration) {
  if (!named.empty()) return {std::string(named), "the command line"};
  // An empty value is what `VAR= command` leaves to unset a variable for one run.
  const char* variable = std::getenv(program.fileVariable.c_str());
  // Taken as it stands, like the command line's name; only configured values have "~" expanded
  // here.
  if (variable != nullptr && *variable != '\0') return {variable, "the variable " + program.fileVariable};
  if (const auto configured = configuration.fileFor(program)) {
    return {configured->text, shownPath(configuration.path) + ", line " + std::to_string(configured->line)};
  }
  return {program.fileName, "the current folder (nothing else names a file)"};
}

std::string whereText(const ReminderFileChoice& choice) {
  return text::shownSafely(choice.path) + "\n(from " + text::shownSafely(choice.source) + ")\n";
}

}  // namespace pel
