#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <istream>
#include <ostream>
#include <iterator>
#include <sstream>

#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/ical/ical_exchange.h"
#include "core/text/text.h"

namespace pel::ical {

namespace {

// The whole calendar text; nothing when it cannot be read.
std::optional<std::string> readSource(const std::string& source, std::istream& in, std::string& problem) {
  if (source == "-") {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
      problem = "standard input could not be read";
      return std::nullopt;
    }
    return text;
  }
  std::ifstream file(source, std::ios::binary);
  if (!file) {
    problem = source + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    problem = source + ": could not be read";
    return std::nullopt;
  }
  return std::move(text).str();
}

}  // namespace

CalendarDate dateOfSystemText(std::string_view text) {
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (const char c : text.substr(std::min(at, text.size()), length)) {
      if (c >= '0' && c <= '9') value = 10 * value + (c - '0');
    }
    return static_cast<std::int16_t>(value);
  };
  return CalendarDate{number(6, 4), number(0, 2), number(3, 2)};
}

int importIcsCommand(const ReminderProgram& program, const std::string& source, CalendarDate today,
                     std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string name(program.name);
  if (!icalendarSupported()) {
    err << name << ": " << icalendarProblem() << '\n';
    return kExchangeFailed;
  }
  std::string problem;
  const std::optional<std::string> text = readSource(source, in, problem);
  if (!text) {
    err << name << ": " << text::shownSafely(problem) << '\n';
    return kExchangeFailed;
  }
  const ImportResult result = importCalendar(*text, program, today);
  const std::string shownSource = source == "-" ? "standard input" : text::shownSafely(source);
  if (!result.isCalendar) {
    err << name << ": " << shownSource << " is not an iCalendar file (" << text::shownSafely(result.problem)
        << "); nothing was imported\n";
    return kExchangeFailed;
  }
  const std::string path(program.fileName);
  try {
    std::vector<std::string> existing;
    try {
      existing = readAllLines(path);
    } catch (const RuntimeError& error) {
      if (error.number() != error_number::kFileNotFound) throw;
    }
    const std::vector<std::string> fresh = linesNotIn(result.lines, existing);
    if (!fresh.empty()) appendLines(path, fresh);
    out << name << ": imported " << shownSource << " into " << text::shownSafely(path) << "\n"
        << importReport(result, fresh.size());
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << "; nothing was imported\n";
    return kExchangeFailed;
  }
  return result.count(EventOutcome::notImported) > 0 ? kEventsLeftOut : kExchangeDone;
}

}  // namespace pel::ical
