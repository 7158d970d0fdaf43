/*
 * Turns a print request into calendar files. The request is checked first, from the format and the
 * libraries to the dates and target names, and a refusal there returns kNotRun before the
 * reminders are read. The listings are then read in one go, laid out as pages, drawn into memory
 * and written file by file. A failure in reading, drawing or writing returns kFailed.
 */
#include "core/print/print_command.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/output_file.h"
#include "core/print/drawing.h"
#include "core/text/text.h"

namespace pel::print {
namespace {

enum class Format { pdf, png, svg };

// Takes what follows the last dot, in either case, so "wall.Pdf" is a PDF. A slash after that dot
// means it belongs to a directory: "notes.d/wall" has no format.
std::optional<Format> formatOf(const std::string& target) {
  const std::size_t dot = target.rfind('.');
  if (dot == std::string::npos || target.find('/', dot) != std::string::npos) return std::nullopt;
  const std::string ending = text::upperCase(std::string_view(target).substr(dot + 1));
  if (ending == "PDF") return Format::pdf;
  if (ending == "PNG") return Format::png;
  if (ending == "SVG") return Format::svg;
  return std::nullopt;
}

// January is at index 0, as the page layouts expect.
std::vector<std::string> monthNames() {
  const MonthTable table = MonthTable::load();
  std::vector<std::string> names;
  for (int month = 1; month <= 12; ++month) names.push_back(table.trimmedNameOf(month));
  return names;
}

// Narrows the parts to 16 bits; printCalendar calls it only once the date has passed the check
// against request.dates.
CalendarDate calendarDate(const CivilDate& date) {
  return CalendarDate{static_cast<std::int16_t>(date.year), static_cast<std::int16_t>(date.month),
                      static_cast<std::int16_t>(date.day)};
}

// Counts months in one running number so that years carry over: November 2026 plus 3 is 2026 * 12
// + 10 + 3 = 24325, which is year 2027, remainder 1, so February 2027.
CivilDate firstOfMonthAfter(const CivilDate& date, int months) {
  const long long index = date.year * 12 + (date.month - 1) + months;
  return CivilDate{index / 12, static_cast<int>(index % 12) + 1, 1};
}


}  // namespace

bool printingBuiltIn() { return PEL_HAVE_PRINTING != 0; }

Paper paperOfLocale() {
  // The empty name takes the locale from the environment, and a separate locale object leaves the
  // program's own locale untouched.
  locale_t locale = ::newlocale(LC_PAPER_MASK, "", nullptr);
  if (locale == nullptr) return Paper::a4;
  // glibc gives the paper's size in millimetres; Letter is 216 by 279.
  const char* width = ::nl_langinfo_l(_NL_PAPER_WIDTH, locale);
  // For this item glibc returns the number itself in place of a pointer to text, so it is
  // converted and must never be dereferenced.
  const auto millimetres = static_cast<int>(reinterpret_cast<std::intptr_t>(width));
  ::freelocale(locale);
  return millimetres == 216 ? Paper::letter : Paper::a4;
}

// `target` must contain a dot; printCalendar makes sure of it by settling the format first.
std::string monthFileName(const std::string& target, int year, int month) {
  const std::size_t dot = target.rfind('.');
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%04d-%02d", year, month);
  return target.substr(0, dot) + suffix + target.substr(dot);
}

int printCalendar(const ReminderProgram& program, const PrintRequest& request, const agenda::DayRules& rules,
                  std::ostream& out, std::ostream& err) {
  const std::string& name = program.name;
  const std::optional<Format> format = formatOf(request.target);
  if (!format) {
    err << name << ": " << text::shownSafely(request.target)
        << ": the format comes from the file's ending, .pdf, .png or .svg\n";
    return exit_status::kNotRun;
  }
  if (!printingBuiltIn()) {
    err << name << ": built without printing support: install libcairo2-dev and libpango1.0-dev and rebuild\n";
    return exit_status::kNotRun;
  }
  if (!drawingAvailable()) {
    err << name << ": printing needs cairo and pango (" << text::shownSafely(drawingUnavailableReason())
        << "): install libcairo2 and libpangocairo-1.0-0\n";
    return exit_status::kNotRun;
  }
  // A year always covers twelve months from January, and request.months is then ignored.
  const int months = request.year ? 12 : request.months;
  const CivilDate first = request.year ? CivilDate{request.date.year, 1, 1} : CivilDate{request.date.year, request.date.month, 1};
  const CivilDate afterLast = firstOfMonthAfter(first, months);
  // The day before the month after, so no month length is needed. With the first and last day
  // inside the range, the days between are inside too.
  const CivilDate last = civilFromDays(daysFromCivil(afterLast) - 1);
  if (!request.dates.holds(first) || !request.dates.holds(last)) {
    err << name << ": the months to print run outside the days it can compute, " << request.dates.text() << '\n';
    return exit_status::kNotRun;
  }
  // The names to write, all refused before anything is read when one of them is the file.
  std::vector<std::string> targets;
  // A PDF holds all its pages in one file, and a single month or a year is one page, so the name
  // is used as given. Three months from November 2026 into "wall.png" give wall-2026-11.png,
  // wall-2026-12.png and wall-2027-01.png.
  if (*format == Format::pdf || months == 1 || request.year) {
    targets.push_back(request.target);
  } else {
    for (int i = 0; i < months; ++i) {
      const CivilDate month = firstOfMonthAfter(first, i);
      targets.push_back(monthFileName(request.target, static_cast<int>(month.year), month.month));
    }
  }
  for (const std::string& target : targets) {
    if (files::reminderFilePartAt(target, std::string(program.fileName),
                                  std::string(program.backupFileName)) != files::ReminderFilePart::none) {
      err << name << ": " << text::shownSafely(target)
          << " is the reminder file, its backup or its lock; the calendar goes to another file\n";
      return exit_status::kNotRun;
    }
  }
  // One read of the file for every day printed.
  const int days = static_cast<int>(daysFromCivil(afterLast) - daysFromCivil(first));
  // The days run on across months: November to January is one list of 30 + 31 + 31 = 92.
  const std::optional<std::vector<agenda::DayListings>> listings =
      agenda::agendaListings(program, calendarDate(first), days, rules, err);
  if (!listings) return exit_status::kFailed;
  const Paper paper = request.paper.value_or(paperOfLocale());
  const std::vector<std::string> names = monthNames();
  try {
    const TextMeasure measure = pangoMeasure();
    std::vector<Page> pages;
    if (request.year) {
      std::vector<std::vector<bool>> marked(12);
      for (int month = 1; month <= 12; ++month)
        marked[static_cast<std::size_t>(month - 1)].assign(static_cast<std::size_t>(gregorianMonthLength(first.year, month)), false);
      // Each day is placed by its own date, not by its position in the list.
      for (const agenda::DayListings& day : *listings) {
        if (!day.listings.empty())
          marked[static_cast<std::size_t>(day.day.date.month - 1)][static_cast<std::size_t>(day.day.date.day - 1)] = true;
      }
      pages.push_back(yearPage(static_cast<int>(first.year), marked, names, paper, measure));
    } else {
      // Runs on through the single list from month to month: after November has taken entries 0 to
      // 29, December starts at 30.
      std::size_t at = 0;
      for (int i = 0; i < months; ++i) {
        const CivilDate month = firstOfMonthAfter(first, i);
        MonthOfListings page{static_cast<int>(month.year), month.month, {}};
        const auto length = static_cast<std::size_t>(gregorianMonthLength(month.year, month.month));
        for (std::size_t d = 0; d < length && at < listings->size(); ++d) page.days.push_back((*listings)[at++]);
        pages.push_back(monthPage(page, names, paper, measure));
      }
    }
    // A page is never more readable than the reminder file it shows.
    const files::FileAttributes attributes = files::copyAttributesOfFile(std::string(program.fileName), 0600);
    // The name is printed only after the commit returns, so `out` lists finished files alone. When
    // a later file fails, the earlier ones stay written and listed.
    const auto write = [&](const std::string& target, const std::string& bytes) {
      files::WholeFileWriter file = files::outputFile(target, attributes);
      file.write(bytes);
      file.commit();
      out << text::shownSafely(target) << '\n';
    };
    if (*format == Format::pdf) {
      write(targets.front(), pdfOf(pages));
    } else {
      // Pages and targets run in step: one of each for a year or a single month, otherwise one per
      // month in the same order.
      for (std::size_t i = 0; i < pages.size(); ++i) {
        write(targets[i], *format == Format::png ? pngOf(pages[i], kPngDotsPerInch) : svgOf(pages[i], measure));
      }
    }
  } catch (const RuntimeError& error) {
    // Drawing and writing errors both arrive here as RuntimeError; their text is made fit to show
    // before it is printed.
    err << name << ": " << text::shownSafely(error.what()) << '\n';
    return exit_status::kFailed;
  }
  return exit_status::kSucceeded;
}

}  // namespace pel::print
