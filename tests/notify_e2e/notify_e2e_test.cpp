/*
 * Runs the built programs with --notify at made-up moments and checks what gets told, when, and
 * how often. In most tests a shell script stands in for the desktop and appends a line to the file
 * `told`, which is compared whole, so order and repeats count as well as wording. Successive
 * passes in one test are linked by the record the program keeps beside the reminder file; emptying
 * `told` between steps leaves that record alone, so a later pass still knows what went before. The
 * desktop tests send real Notify calls over a private session bus and read them back from the
 * test's own service.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/notify/desktop_teller.h"
#include "tests/notify_e2e/notification_server.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

// A command that keeps what it is given, one line a notification: its two arguments and the
// three variables, between bars. It fails for a reminder whose text holds FAIL.
void writeRecorder() {
  // The line is written before the text is looked at, so an attempt that then fails leaves its
  // trace too and retries can be counted. `told` is a relative name: it lands in the folder the
  // command is run in, where told() looks for it.
  writeFile("recorder",
            "#!/bin/sh\n"
            "printf '%s|%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$PELMARK_DATE\" \"$PELMARK_TIME\" \"$PELMARK_TEXT\" "
            ">> told\n"
            "case \"$PELMARK_TEXT\" in *FAIL*) echo 'cannot show it' >&2; exit 3;; esac\n");
  // The command is given as ./recorder, so the script needs its execute permission.
  fs::permissions("recorder", fs::perms::owner_all);
}

// Gives an empty text both before the first notification, when there is no file, and after a test
// has emptied it, so "nothing told" is one comparison.
std::string told() { return fs::exists("told") ? readFile("told") : std::string(); }

// One pass of `program` with the recorder as its command, waited for to its end. `today` is the
// moment the program takes for now, and `extra` holds options beyond the two needed here. What a
// pass tells depends on the passes already made in the same folder.
PipedRun pass(const std::string& program, const std::string& today, std::vector<std::string> extra = {},
              std::vector<std::string> environment = {}) {
  PipedProgram run;
  run.program = programPath(program);
  run.arguments = {"--notify", "--notify-command=./recorder"};
  run.arguments.insert(run.arguments.end(), extra.begin(), extra.end());
  // Handed on as it stands: usually a local date and time, but seconds since 1970 where the
  // environment sets FAKETIME_FMT=%s.
  run.today = today;
  run.environment = std::move(environment);
  return runPipedProgram(run);
}

// Without --before a timed reminder is due ten minutes ahead: 15:00 gives 14:50. The pass at
// 14:49:59 must stay silent, the one at 14:50:00 tells, and those at 14:51 and 15:30 must add
// nothing.
TEST(NotifyPass, TellsATimedReminderAheadOfItsTimeOnceWithItsArgumentsAndVariables) {
  struct Case {
    const char* program;
    const char* file;
  };
  // The folder is new for each program, so the second starts with neither a record nor a `told`
  // left by the first.
  for (const Case& c : {Case{"pelmark", "tolva"}, Case{"tavrin", "things"}}) {
    TempDir dir;
    writeRecorder();
    // The second reminder has the same time on the next day: it would be told too if only the time
    // of day were compared.
    writeFile(c.file, "0315 2026 15:00-16:00 Haircut @ Salon, bring card\r\n0316 2026 15:00 Tomorrow\r\n");
    for (const char* moment : {"2026-03-15 14:40:00", "2026-03-15 14:49:59"}) {
      const PipedRun run = pass(c.program, moment);
      EXPECT_EQ(run.status, exit_status::kSucceeded) << c.program << moment << run.errors;
    }
    // Looked at between the two groups of passes; at the end alone, a line told too early could
    // not be told apart from one told on time.
    EXPECT_EQ(told(), "") << c.program;
    for (const char* moment : {"2026-03-15 14:50:00", "2026-03-15 14:51:00", "2026-03-15 15:30:00"}) {
      const PipedRun run = pass(c.program, moment);
      EXPECT_EQ(run.status, exit_status::kSucceeded) << c.program << moment << run.errors;
    }
    // The time variable holds the start alone, 15:00, while both arguments carry the whole range.
    EXPECT_EQ(told(),
              "15:00-16:00 Haircut @ Salon, bring card|Sunday 2026-03-15, 15:00-16:00|2026-03-15|15:00|"
              "15:00-16:00 Haircut @ Salon, bring card\n")
        << c.program;
    EXPECT_TRUE(fs::exists(std::string(".") + c.file + ".notified")) << c.program;
  }
}

// Untimed reminders wait for the morning: nothing at 07:00, both at 11:17, nothing more at 11:18.
// They leave the time field empty, hence the two bars together, and carry no late mark however
// long after the morning they are told.
TEST(NotifyPass, TellsTheDaysUntimedRemindersAtTheFirstPassOfTheMorning) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva", "0315 2026 Dentist\r\n0000 DALY Vitamins\r\n");
  EXPECT_EQ(pass("pelmark", "2026-03-15 07:00:00").status, exit_status::kSucceeded);
  EXPECT_EQ(told(), "");
  // The machine was off through the morning: the first pass after it tells them.
  EXPECT_EQ(pass("pelmark", "2026-03-15 11:17:00").status, exit_status::kSucceeded);
  EXPECT_EQ(pass("pelmark", "2026-03-15 11:18:00").status, exit_status::kSucceeded);
  EXPECT_EQ(told(),
            "Dentist|Sunday 2026-03-15|2026-03-15||Dentist\n"
            "Vitamins|Sunday 2026-03-15|2026-03-15||Vitamins\n");
  // --morning=off tells none; another time of its own.
  writeFile("told", "");
  // A pass with the morning off must not record the day as done, or the 09:30 pass below would
  // have nothing left to tell.
  EXPECT_EQ(pass("pelmark", "2026-03-16 09:00:00", {"--morning=off"}).status, exit_status::kSucceeded);
  EXPECT_EQ(pass("pelmark", "2026-03-16 09:01:00", {"--morning=09:30"}).status, exit_status::kSucceeded);
  EXPECT_EQ(told(), "");
  EXPECT_EQ(pass("pelmark", "2026-03-16 09:30:00", {"--morning=09:30"}).status, exit_status::kSucceeded);
  // The daily reminder was told on the 15th and is told again on the 16th, so what is recorded has
  // to tell one day's occurrence from the next. Dentist belongs to the 15th alone and stays away.
  EXPECT_EQ(told(), "Vitamins|Monday 2026-03-16|2026-03-16||Vitamins\n");
}

// With --before=30 the 09:00 call was due at 08:30, so at noon it is told as late. Lunch at 13:00
// is due at 12:30 and has to wait, and the 20:00 reminder of the day before is dropped though no
// pass ever told it.
TEST(NotifyPass, ALatePassMarksLateAndTellsNothingOfEarlierDays) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva",
            "0314 2026 20:00 Yesterday\r\n0315 2026 09:00 Morning call\r\n0315 2026 13:00 Lunch\r\n");
  // Made before the 20:00 reminder is due, so that its time falls wholly between this pass and the
  // next.
  EXPECT_EQ(pass("pelmark", "2026-03-14 06:00:00", {"--morning=off"}).status, exit_status::kSucceeded);
  // Asleep from the evening before until noon.
  EXPECT_EQ(pass("pelmark", "2026-03-15 12:00:00", {"--morning=off", "--before=30"}).status,
            exit_status::kSucceeded);
  // The late mark goes into the first argument only; the text variable keeps the reminder as
  // written.
  EXPECT_EQ(
      told(),
      "09:00 Morning call (late: due 08:30)|Sunday 2026-03-15, 09:00|2026-03-15|09:00|09:00 Morning call\n");
  writeFile("told", "");
  EXPECT_EQ(pass("pelmark", "2026-03-15 12:30:00", {"--morning=off", "--before=30"}).status,
            exit_status::kSucceeded);
  // A pass exactly at the due time is not late, so no mark here.
  EXPECT_EQ(told(), "13:00 Lunch|Sunday 2026-03-15, 13:00|2026-03-15|13:00|13:00 Lunch\n");
}

// One reminder's failure neither holds back the others nor marks itself as told. The second pass
// retries only the failed one, now a minute past 14:50 and so marked late, and fails again for the
// same reason.
TEST(NotifyPass, AFailingCommandIsReportedAndTriedAgainWhileTheOthersAreTold) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva", "0315 2026 15:00 FAIL to show\r\n0315 2026 15:00 Shown\r\n");
  const PipedRun first = pass("pelmark", "2026-03-15 14:50:00");
  EXPECT_EQ(first.status, exit_status::kFailed);
  // The 3 is the recorder's own exit status, passed through into the message.
  EXPECT_TRUE(holds(first.errors, "could not tell \"15:00 FAIL to show\": ./recorder ended with status 3"))
      << first.errors;
  const PipedRun second = pass("pelmark", "2026-03-15 14:51:00");
  EXPECT_EQ(second.status, exit_status::kFailed);
  // Three lines for two reminders: the failed one appears once for each pass, the other only once.
  EXPECT_EQ(
      told(),
      "15:00 FAIL to show|Sunday 2026-03-15, 15:00|2026-03-15|15:00|15:00 FAIL to show\n"
      "15:00 Shown|Sunday 2026-03-15, 15:00|2026-03-15|15:00|15:00 Shown\n"
      "15:00 FAIL to show (late: due 14:50)|Sunday 2026-03-15, 15:00|2026-03-15|15:00|15:00 FAIL to show\n");
}

// A control byte is shown as a caret and the character 0x40 above it: 0x07 becomes ^G and 0x1b
// becomes ^[. Only the arguments are rewritten; the text variable still holds the raw bytes, which
// a command has to expect.
TEST(NotifyPass, ControlCharactersNeverReachTheCommandsArgumentsRaw) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva", "0315 2026 15:00 Bell\x07 and \x1b[31mred\r\n");
  EXPECT_EQ(pass("pelmark", "2026-03-15 14:50:00").status, exit_status::kSucceeded);
  EXPECT_EQ(told(),
            "15:00 Bell^G and ^[[31mred|Sunday 2026-03-15, 15:00|2026-03-15|15:00|15:00 Bell\x07 and "
            "\x1b[31mred\n");
}

// Two programs compete for the same twenty reminders. However they share them out, the sum must be
// twenty, and the one that finds nothing left to tell must still succeed.
TEST(NotifyPass, TwoPassesAtTheSameMomentTellOnceBetweenThem) {
  TempDir dir;
  writeRecorder();
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "0315 2026 15:00 Reminder " + std::to_string(i) + "\r\n";
  writeFile("tolva", lines);
  // At 14:00 nothing is due yet, so this pass tells nothing and both competitors come after an
  // earlier pass.
  pass("pelmark", "2026-03-15 14:00:00");
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"--notify", "--notify-command=./recorder"};
  run.today = "2026-03-15 14:50:00";
  // Both are set up before either is waited for, so that the passes can overlap; waiting for the
  // first at once would run them in turn.
  BackgroundProgram one(run);
  BackgroundProgram other(run);
  EXPECT_EQ(one.wait().status, exit_status::kSucceeded);
  EXPECT_EQ(other.wait().status, exit_status::kSucceeded);
  std::size_t count = 0;
  // The recorder ends each notification with a newline, so newlines count notifications.
  for (const char c : told()) count += c == '\n';
  EXPECT_EQ(count, 20u) << told();
}

TEST(NotifyPass, WithoutABusOrACommandItSaysSoAndMarksNothing) {
  TempDir dir;
  writeFile("tolva", "0315 2026 15:00 Haircut\r\n");
  for (const std::string& address :
       {std::string("unix:path=") + dir.path().string() + "/no-bus", std::string()}) {
    PipedProgram run;
    run.program = programPath("pelmark");
    run.arguments = {"--notify"};
    run.today = "2026-03-15 14:55:00";
    // The runtime folder is replaced as well, because a bus client may look there for the user's
    // own bus; otherwise the test could reach a real desktop.
    run.environment = {"DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_RUNTIME_DIR=" + dir.path().string()};
    const PipedRun result = runPipedProgram(run);
    EXPECT_NE(result.status, exit_status::kSucceeded) << address;
    EXPECT_TRUE(holds(result.errors, "--notify-command=")) << result.errors;
    // With no record left behind, the reminder remains untold for a later pass that has a way to
    // tell it.
    EXPECT_FALSE(fs::exists(".tolva.notified")) << address;
  }
}

// A record that could not be kept would have every pass tell the same again: nothing is told.
TEST(NotifyPass, ARecordThatCannotBeWrittenIsFoundOutBeforeAnythingIsTold) {
  TempDir dir;
  writeRecorder();
  // A folder of the tests' user that the program's user may read but not write, outside the
  // current folder (which becomes the program's user's).
  TempDir shared;
  // Back to the recorder's folder, where the program is to run and told() is to look, rather than
  // in `shared`.
  fs::current_path(dir.path());
  writeFile(shared.path() / "tolva", "0315 2026 15:00 Haircut\r\n");
  // Other users may write the reminder file itself, so a refusal can only come from the folder
  // around it.
  fs::permissions(shared.path() / "tolva", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read |
                                               fs::perms::others_write);
  // Others may list and enter the folder but not create or rename anything in it, which a lock or
  // a record beside the reminder file would need.
  fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"--notify", "--notify-command=" + (dir.path() / "recorder").string(), "-f",
                   (shared.path() / "tolva").string()};
  run.today = "2026-03-15 14:50:00";
  // Permissions do not hold back root, so the refusal would not show if the tests ran as root and
  // the program with them.
  run.unprivileged = true;
  const PipedRun result = runPipedProgram(run);
  EXPECT_EQ(result.status, exit_status::kFailed) << result.errors;
  // A folder the program's user may not write holds no lock of its either: the pass is refused
  // there, before the record, and tells nothing.
  EXPECT_TRUE(holds(result.errors, "cannot keep the notification record") ||
              holds(result.errors, "cannot take the lock file"))
      << result.errors;
  EXPECT_TRUE(holds(result.errors, "nothing was told") || holds(result.errors, "nothing was written"))
      << result.errors;
  EXPECT_EQ(told(), "");
}

// The same where the writers' lock can be had but the record cannot be replaced (a folder
// stands at its name): found out before anything is told.
TEST(NotifyPass, ARecordThatCannotBeReplacedIsFoundOutBeforeAnythingIsTold) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva", "0315 2026 15:00 Haircut\r\n");
  // A file cannot be renamed over a folder, whoever the user is, so this case needs no change of
  // user or permissions.
  fs::create_directory(".tolva.notified");
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"--notify", "--notify-command=" + (dir.path() / "recorder").string()};
  run.today = "2026-03-15 14:50:00";
  const PipedRun result = runPipedProgram(run);
  EXPECT_EQ(result.status, exit_status::kFailed) << result.errors;
  EXPECT_TRUE(holds(result.errors, "the notification record")) << result.errors;
  EXPECT_TRUE(holds(result.errors, "nothing was told")) << result.errors;
  EXPECT_EQ(told(), "");
  // The folder must still be there: the pass may not clear it away to make room for its record.
  EXPECT_TRUE(fs::is_directory(".tolva.notified"));
}

// A daylight saving change, on the wall clock of Berlin: a 02:30 that does not exist is told at
// the first pass after the gap, and one that comes twice is told once.
TEST(NotifyPass, DaylightSavingGapsAndRepeatsTellOnce) {
  TempDir dir;
  writeRecorder();
  writeFile("tolva", "0329 2026 02:30 In the gap\r\n1025 2026 02:30 In the repeat\r\n");
  // The moments are given as seconds since 1970, since a local time could not say which of the two
  // 02:30s in October is meant.
  const std::vector<std::string> berlin = {"TZ=Europe/Berlin", "FAKETIME_FMT=%s"};
  // 29 March 2026: 01:59 CET, then 03:00 CEST.
  EXPECT_EQ(pass("pelmark", "1774745940", {"--before=0"}, berlin).status, exit_status::kSucceeded);  // 01:59
  EXPECT_EQ(told(), "");
  // Sixty seconds after 01:59 the clock shows 03:00. With --before=0 the reminder was due at
  // 02:30, which the clock has jumped over, so it is told now and marked late.
  EXPECT_EQ(pass("pelmark", "1774746000", {"--before=0"}, berlin).status, exit_status::kSucceeded);  // 03:00
  EXPECT_EQ(
      told(),
      "02:30 In the gap (late: due 02:30)|Sunday 2026-03-29, 02:30|2026-03-29|02:30|02:30 In the gap\n");
  writeFile("told", "");
  // 25 October 2026: 02:30 CEST, then an hour later 02:30 CET.
  EXPECT_EQ(pass("pelmark", "1792884600", {"--before=0"}, berlin).status,
            exit_status::kSucceeded);  // 01:30 CEST
  EXPECT_EQ(pass("pelmark", "1792888200", {"--before=0"}, berlin).status,
            exit_status::kSucceeded);  // 02:30 CEST
  // 3600 seconds after the previous pass the clock shows 02:30 again; the occurrence is already
  // recorded for that date, so nothing is added.
  EXPECT_EQ(pass("pelmark", "1792891800", {"--before=0"}, berlin).status,
            exit_status::kSucceeded);  // 02:30 CET
  EXPECT_EQ(told(), "02:30 In the repeat|Sunday 2026-10-25, 02:30|2026-10-25|02:30|02:30 In the repeat\n");
}

// Wrong options end with kNotRun, which sets them apart from a pass that ran and failed. The
// limits are tried just outside: 1441 is one minute more than a day, 24:00 one minute past the
// last time of day, and 8:00 lacks its leading zero.
TEST(NotifyPass, OptionsOutOfRangeOrWithoutNotifyAreRefused) {
  TempDir dir;
  writeFile("tolva", "");
  struct Case {
    std::vector<std::string> arguments;
    const char* problem;
  };
  const Case cases[] = {
      {{"--notify", "--before=1441"}, "the minutes before are 0 to 1440"},
      {{"--notify", "--before=-1"}, "the minutes before are 0 to 1440"},
      {{"--notify", "--morning=8:00"}, "the morning is a time such as 08:00, or off"},
      {{"--notify", "--morning=24:00"}, "the morning is a time such as 08:00, or off"},
      {{"--before=5"}, "option '--before' goes only with '--notify'"},
      {{"--agenda", "--notify-command=x"}, "option '--notify-command' goes only with '--notify'"},
      {{"--notify=yes"}, "option '--notify' takes no value"},
      {{"--where", "--agenda"}, "option '--where' takes no other option and no date"},
      {{"--where", "12/25/2026"}, "option '--where' takes no other option and no date"},
  };
  for (const Case& c : cases) {
    const PipedRun run = runBuiltProgram("pelmark", c.arguments);
    EXPECT_EQ(run.status, exit_status::kNotRun) << c.problem;
    EXPECT_TRUE(holds(run.errors, c.problem)) << run.errors;
  }
}

// Through a real session bus, to a service that keeps what it is sent: the summary as plain
// text, the body with its markup escaped, both valid UTF-8; a refusal is reported and tried
// again at the next pass, while the others are told.
TEST(DesktopNotifications, ReachTheNotificationServiceOnTheSessionBus) {
  TempDir dir;
  const SessionBus bus(dir.path());
  ASSERT_TRUE(bus.running()) << readFile(dir.path() / "bus.err");
  // Declared after the bus it is connected to, so it is destroyed first, while the bus still runs.
  const NotificationServer server(bus);
  ASSERT_TRUE(server.ready());
  // \xff can never occur in UTF-8 and \x1b is a control character, so this one text tries markup,
  // invalid bytes and controls together.
  writeFile("tolva", "0315 2026 15:00-16:00 Tea & <b>cake</b> \xff\x1b[1m\r\n0315 2026 15:00 REFUSE me\r\n");
  PipedProgram run;
  run.program = programPath("pelmark");
  run.arguments = {"--notify"};
  run.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
  run.today = "2026-03-15 14:50:00";
  const PipedRun first = runPipedProgram(run);
  EXPECT_EQ(first.status, exit_status::kFailed) << first.errors;
  EXPECT_TRUE(holds(first.errors,
                    "could not tell \"15:00 REFUSE me\": the desktop's notification service "
                    "refused it: this service refuses it; it is tried again at the next pass"))
      << first.errors;
  run.today = "2026-03-15 14:51:00";
  EXPECT_EQ(runPipedProgram(run).status, exit_status::kFailed);
  const std::vector<ReceivedNotification> received = server.received();
  // The service keeps refused calls too: the tea and the refusal from the first pass, then the
  // retry from the second. The size is asserted because the checks below index into the list.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].appName, "pelmark");
  // \xEF\xBF\xBD is U+FFFD in UTF-8, put in place of \xff. The & and <b> stay as they are, since a
  // summary is not read as markup.
  EXPECT_EQ(received[0].summary, "15:00-16:00 Tea & <b>cake</b> \xEF\xBF\xBD^[[1m");
  EXPECT_EQ(received[0].body, "Sunday 2026-03-15, 15:00-16:00");
  // In a Notify call, -1 leaves it to the service how long the notification is shown.
  EXPECT_EQ(received[0].expires, -1);
  EXPECT_EQ(received[1].summary, "15:00 REFUSE me");
  EXPECT_EQ(received[2].summary, "15:00 REFUSE me (late: due 14:50)");
}

TEST(DesktopNotifications, BusTextsAreValidUtf8WithTheirMarkupEscaped) {
  struct Case {
    std::string text;
    // Whether &, < and > are written as entities; repairs to UTF-8 and control characters are made
    // either way.
    bool markup;
    std::string expected;
  };
  // In the third case \xE2\x82 begins a three-byte character that never ends: the first byte gives
  // U+FFFD, and 0x82, within the 8-bit controls 0x80 to 0x9F, is spelled out as \x82. The last
  // case passes its length because a string built from the bare literal would stop at the zero
  // byte.
  const Case cases[] = {
      {"Tea & <cake>", true, "Tea &amp; &lt;cake&gt;"},
      {"Tea & <cake>", false, "Tea & <cake>"},
      // A cut character becomes U+FFFD; a byte an 8-bit terminal would take for a control is
      // written out.
      {"caf\xC3\xA9 \xE2\x82", false, "caf\xC3\xA9 \xEF\xBF\xBD\\x82"},
      {"\xff end", true, "\xEF\xBF\xBD end"},
      {"bell\x07 nul", false, "bell^G nul"},
      {std::string("a\0b", 3), false, "a^@b"},
  };
  for (const Case& c : cases) EXPECT_EQ(notify::busText(c.text, c.markup), c.expected) << c.expected;
}

}  // namespace
}  // namespace pel::testing
