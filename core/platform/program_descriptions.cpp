/*
 * Holds the fixed help wording of the two programs as compile-time constants and hands it out by
 * reference. Each constant gives, by position, the program's name, argument, default reminder
 * file, environment variable, summary and details. Nothing is computed, so the wording must be
 * kept true by hand when keys, date forms or files change.
 */
#include "core/platform/command_options.h"

namespace pel {
namespace {

// Kept within 80 columns, as --help output is read on the terminal it was typed on.
constexpr CommandDescription kPelmark{
    "pelmark",
    "[DATE]",
    "tolva",
    "PELMARK_FILE",
    "Calendar tool for the text console: three months side by side and the reminders\n"
    "of the selected date, kept in the file tolva of the current directory (or the\n"
    "one -f or PELMARK_FILE names).",
    "DATE is the date to start on, month first: 11/5/1990, 11-5-90, 11/5 (this year),\n"
    "\"NOV 5, 1990\" or \"5 NOV 1990\", or 1990-11-05, from 1/1/1753 to 12/31/2078.\n"
    "Without it the calendar starts on today's date.\n"
    "\n"
    "Keys: T today, N new date or +/- days, Left/Right (or 4/6) a month back or on,\n"
    "A add a reminder, P purge and edit tolva, F first date, S second date (days\n"
    "between them), Q quit.\n"
    "\n"
    "When standard input is not a terminal the keys are read from it, and the last\n"
    "screen is printed on standard output when the input ends.\n",
};

// The file name and the variable stand here as fields and again inside the prose, and once more in
// kTavrinProgram; a rename has to reach all of them, or the help names another file than that
// record does.
constexpr CommandDescription kTavrin{
    "tavrin",
    "[DATE]",
    "things",
    "TAVRIN_FILE",
    "Daily agenda for the text console: the month, the day of the year, the weekday\n"
    "and the reminders due today, tomorrow and the day after, kept in the file\n"
    "things of the current directory (or the one -f or TAVRIN_FILE names).",
    "DATE names the day to start on, in words or numbers: \"March 15, 1991\",\n"
    "\"15 March 1991\", \"Mar 15\", 1991, 15, or T for today; 1991-03-15 is that\n"
    "date. What it does not name is taken from today's date.\n"
    "\n"
    "Menu keys: S the next day, T list things, A add a reminder, D go to a date,\n"
    "P edit things, E end.\n"
    "\n"
    "When standard input is not a terminal the keys are read from it, and the last\n"
    "screen is printed on standard output when the input ends: tavrin < /dev/null\n"
    "shows today's agenda.\n",
};

}  // namespace

// The reference stays valid for the whole run, as the constant has static storage.
const CommandDescription& pelmarkCommand() { return kPelmark; }
const CommandDescription& tavrinCommand() { return kTavrin; }

}  // namespace pel
