#pragma once

// The statuses both programs end with, in every mode and every exchange, and the ones
// bin/pelmark-sync adds. Each number has one meaning, named here once; the manual pages'
// EXIT STATUS sections tell them to the user.
namespace pel::exit_status {

// The work was done: the user quit or the input ended, --help or --version was answered, an
// exchange finished.
inline constexpr int kSucceeded = 0;

// The work was not done, or not all of it, and standard error says why: a reminder file not
// found or not a regular file, a failed read or write, a clock that gives no date, events an
// import or a sync could not take, a notification that could not be told, an editor that
// failed.
inline constexpr int kFailed = 1;

// Nothing was run: a bad command line (a date that is no date, an unknown option, keys typed on
// a terminal while standard output is not one), or an exchange that could not start (input it
// cannot read, no iCalendar support, a calendar it cannot print, a sync it refuses).
inline constexpr int kNotRun = 2;

// Ended by `signalNumber` (SIGINT, SIGTERM, ...): what the shells report for a process the
// signal killed.
constexpr int signalled(int signalNumber) { return 128 + signalNumber; }

// bin/pelmark-sync's own, beside the program's: the sync with the server failed, or a tool or
// the pair for the folder is missing and nothing was run. The script, in the shell, writes
// the same numbers.
inline constexpr int kServerSyncFailed = 3;
inline constexpr int kSyncSetupIncomplete = 4;

}  // namespace pel::exit_status
