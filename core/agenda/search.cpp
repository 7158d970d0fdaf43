#include "core/agenda/search.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>

#include "core/agenda/agenda_writer.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_line.h"
#include "core/text/glyphs.h"

namespace pel::agenda {
namespace {

// Eight years hold every month and day that recurs at all, 29 February included (a century
// year that skips its leap day is followed by one four years later).
constexpr int kDaysLookedAhead = 8 * 366;

// The lower case of one code point through the C library's Unicode tables, which do not
// depend on the user's locale: the search must find the same lines under LANG=C.
class LowerCase {
 public:
  LowerCase() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
  ~LowerCase() {
    if (locale_ != nullptr) ::freelocale(locale_);
  }
  LowerCase(const LowerCase&) = delete;
  LowerCase& operator=(const LowerCase&) = delete;

  char32_t of(char32_t c) const {
    if (c < 0x80 || locale_ == nullptr) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale_));
  }

 private:
  locale_t locale_;
};

// The text as code points, each lowered; a byte that starts no valid UTF-8 sequence stands for
// itself, above every code point, so that it matches only the same byte.
std::u32string folded(std::string_view text, const LowerCase& lower) {
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (glyphs::sequenceLength(text, i) == 0) {
      points.push_back(0x110000 + static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const glyphs::Decoded cell = glyphs::decodeAt(text, i);
    points.push_back(lower.of(cell.glyph));
    i += cell.length;
  }
  return points;
}

Day dayOf(const CivilDate& date) {
  return Day{CalendarDate{static_cast<std::int16_t>(date.year), static_cast<std::int16_t>(date.month),
                          static_cast<std::int16_t>(date.day)},
             weekdayOf(date)};
}

CivilDate civilOf(const CalendarDate& date) { return CivilDate{date.year, date.month, date.day}; }

std::string weekdayName(int weekday) {
  static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return kNames[weekday];
}

}  // namespace

std::vector<Found> search(const std::vector<std::string>& lines, const SearchRequest& request,
                          const DayRules& rules) {
  const LowerCase lower;
  const std::u32string want = folded(request.text, lower);
  const long long from = daysFromCivil(civilOf(request.from));
  std::vector<Found> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const reminder::Record record = reminder::parseRecord(line);
    const std::string_view text = std::string_view(line).substr(std::min(record.textStart, line.size()));
    if (folded(text, lower).find(want) == std::u32string::npos) continue;
    // A one-time reminder's own day, when it is a real date: the search names it also once it
    // has gone by.
    if (record.kind == reminder::Kind::dated && record.key == static_cast<int>(record.key) &&
        record.year == static_cast<int>(record.year)) {
      const int month = static_cast<int>(record.key) / 100;
      const int day = static_cast<int>(record.key) % 100;
      const int year = static_cast<int>(record.year);
      if (year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
          day <= gregorianMonthLength(year, month)) {
        const CivilDate own{year, month, day};
        const bool past = daysFromCivil(own) < from;
        const Day on = dayOf(own);
        if (past || isAgendaDate(on.date)) {
          for (Listing& listing : rules(line, on)) {
            found.push_back(Found{i + 1, on.date, past, listing.kind, std::move(listing.shown), line});
            break;
          }
          continue;
        }
      }
    }
    for (int ahead = 0; ahead < kDaysLookedAhead; ++ahead) {
      const Day day = dayOf(civilFromDays(from + ahead));
      if (!isAgendaDate(day.date)) break;
      std::vector<Listing> listings = rules(line, day);
      if (listings.empty()) continue;
      found.push_back(
          Found{i + 1, day.date, false, listings.front().kind, std::move(listings.front().shown), line});
      break;
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return daysFromCivil(civilOf(a.date)) < daysFromCivil(civilOf(b.date));
  });
  return found;
}

int printSearch(const ReminderProgram& program, const SearchRequest& request, const DayRules& rules,
                std::ostream& out, std::ostream& err) {
  std::vector<std::string> lines;
  try {
    lines = readAllLines(program.fileName);
  } catch (const RuntimeError& error) {
    err << program.name << ": " << error.what() << '\n';
    return exit_status::kFailed;
  }
  const std::vector<Found> found = search(lines, request, rules);
  std::string text;
  if (request.json) text += '[';
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[i];
    const std::string date = isoDate(f.date);
    const std::string weekday = weekdayName(weekdayOf(civilOf(f.date)));
    // As the screens show it: up to the first comma.
    const std::string_view shown = textOf(f.shown).substr(0, textOf(f.shown).find(','));
    const reminder::Record record = reminder::parseRecord(f.line);
    const std::string_view whole =
        textOf(std::string_view(f.line).substr(std::min(record.textStart, f.line.size())));
    if (request.json) {
      text += i == 0 ? "\n" : ",\n";
      text += "{\"date\": \"" + date + "\", \"kind\": \"" + std::string(kindName(f.kind)) +
              "\", \"past\": " + (f.past ? "true" : "false") + ", \"line\": " + std::to_string(f.lineNumber) +
              ", \"text\": " + jsonString(shown) + ", \"line_text\": " + jsonString(whole) + "}";
    } else {
      // The whole text, past its first comma too: what was found may lie there.
      text += date + " " + weekday + (f.past ? " past " : " ") + std::string(whole) + "\n";
    }
  }
  if (request.json) text += found.empty() ? "]\n" : "\n]\n";
  out << text << std::flush;
  return exit_status::kSucceeded;
}

}  // namespace pel::agenda
