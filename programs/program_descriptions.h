/*
 * Holds the data that sets the two reminder programs apart: names of files and variables, help
 * text, and the dialog wording and switches. Shared routines get one of these descriptions as a
 * parameter instead of asking which program is running. The objects are constant, so a run on
 * another reminder file works on a copy, as AgendaState does with its program member. The list of
 * configuration keys is built from both ownFileName members, so it has to stay below the two
 * descriptions, and changing such a name also changes the key users write.
 */
#pragma once

#include <array>
#include <string_view>

#include "core/reminders/reminder_program.h"

// The two programs, side by side: every difference between them that the core's shared
// routines take as a parameter stands here next to its counterpart, and nowhere else.
namespace pel {

// The initializers must follow the order in which ReminderProgram declares its members, or the
// code does not compile. The years 1753 to 2078 in the help text are also written out in both
// messages of pelmark/start_text.cpp, so a change of range has to reach all of them. The keys
// named under details are plain text too and follow no key table. Several dialog texts are
// fragments whose blanks at either end belong to them: yearlyDayQuestionStart ends in a blank, and
// legendRest begins with one.
inline const ReminderProgram kPelmarkProgram{
    .name = "pelmark",
    .fileName = "tolva",
    .backupFileName = "tolva.bak",
    .keepsDailyLines = true,
    .fileVariable = "PELMARK_FILE",
    .ownFileName = "tolva",
    // Kept within 80 columns, as --help output is read on the terminal it was typed on.
    .help =
        {
            .operands = "[DATE]",
            .summary = "Calendar tool for the text console: three months side by side and the reminders\n"
                       "of the selected date, kept in the file tolva of the current directory (or the\n"
                       "one -f or PELMARK_FILE names).",
            .details = "DATE is the date to start on, month first: 11/5/1990, 11-5-90, 11/5 (this year),\n"
                       "\"NOV 5, 1990\" or \"5 NOV 1990\", or 1990-11-05, from 1/1/1753 to 12/31/2078.\n"
                       "Without it the calendar starts on today's date.\n"
                       "\n"
                       "Keys: T today, N new date or +/- days, Left/Right (or 4/6) a month back or on,\n"
                       "A add a reminder, P purge and edit tolva, F first date, S second date (days\n"
                       "between them), Q quit.\n"
                       "\n"
                       "When standard input is not a terminal the keys are read from it, and the last\n"
                       "screen is printed on standard output when the input ends.\n",
        },
    .dialogs =
        {
            .periodicLegend = "D W M ",
            .monthlyDayQuestion = "What day of the month1 do you want to be reminded",
            .yearlyDayQuestionStart = "What day of ",
            .purgeTitleEnd = " file Routine",
            .emptyLineAfterTitle = true,
            .hasPurgePass = true,
            .legendDelete = " to delete a line ",
            .legendOffersSetAside = true,
            .legendRest = " to set it aside anything else saves",
            .modeQuestion = "To edit any line in the file hit the E now, otherwise just hit enter",
            .lineEditQuestion = "Hit an E to edit, D to delete this line or just ENTER to retain.",
        },
};

// Three things go together here: keepsDailyLines is false, periodicLegend offers no D, and
// periodicRuleFor in tavrin/agenda_rules.cpp turns daily records away. Changing one alone would
// offer or keep lines the summary does not list. The help's promise that unnamed parts come from
// today rests on startAgenda, which selects today before readDateText changes the parts it finds:
// 15 alone sets the day and keeps month and year.
inline const ReminderProgram kTavrinProgram{
    .name = "tavrin",
    .fileName = "things",
    .backupFileName = "things.bak",
    .keepsDailyLines = false,
    .fileVariable = "TAVRIN_FILE",
    .ownFileName = "things",
    .help =
        {
            .operands = "[DATE]",
            .summary = "Daily agenda for the text console: the month, the day of the year, the weekday\n"
                       "and the reminders due today, tomorrow and the day after, kept in the file\n"
                       "things of the current directory (or the one -f or TAVRIN_FILE names).",
            .details = "DATE names the day to start on, in words or numbers: \"March 15, 1991\",\n"
                       "\"15 March 1991\", \"Mar 15\", 1991, 15, or T for today; 1991-03-15 is that\n"
                       "date. What it does not name is taken from today's date.\n"
                       "\n"
                       "Menu keys: S the next day, T list things, A add a reminder, D go to a date,\n"
                       "P edit things, E end.\n"
                       "\n"
                       "When standard input is not a terminal the keys are read from it, and the last\n"
                       "screen is printed on standard output when the input ends: tavrin < /dev/null\n"
                       "shows today's agenda.\n",
        },
    .dialogs =
        {
            .periodicLegend = "W M ",
            .monthlyDayQuestion = "What day of the MONTH do you want to be reminded",
            .yearlyDayQuestionStart = "What DAY of ",
            .purgeTitleEnd = " Routine",
            .emptyLineAfterTitle = false,
            .hasPurgePass = false,
            .legendDelete = " to delete a line,",
            .legendOffersSetAside = false,
            .legendRest = " anything else saves the line as it is",
            .modeQuestion = "To edit lines enter an E at this time otherwise quit purge",
            .lineEditQuestion = "Hit an E to edit, D to delete this line",
        },
};

// The keys of the one configuration both programs read that choose each one's reminder file
// ("tolva = ~/notes/tolva"): each program's own file name. Either program accepts both.
inline const std::array<std::string_view, 2> kConfiguredReminderFiles{kPelmarkProgram.ownFileName,
                                                                      kTavrinProgram.ownFileName};

}  // namespace pel
