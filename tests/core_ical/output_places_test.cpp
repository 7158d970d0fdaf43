// Where the outputs of the exchanges and the agenda may go: never onto the reminder file or its
// backup, by whatever route; never wider than the reminder file; never a half-made file left
// behind by a signal; and never a failed write passed over in silence. What the reports show
// of a text from outside never drives the terminal they are read on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/files/whole_file.h"
#include "core/ical/ical_exchange.h"
#include "programs/program_descriptions.h"
#include "tests/support/built_program.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::ical {
namespace {

using testing::PipedProgram;
using testing::PipedRun;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Words = std::vector<std::string>;

// Due on the tests' fixed day, 15 March 2026, so that every agenda has something to write.
const std::string kReminders = "0315 2026 Dentist at 3\r\n0000 DALY Vitamins\r\n0002 WEEK Choir\r\n";
const std::string kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
    "DTSTART;VALUE=DATE:20260320\r\nSUMMARY:Concert\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

PipedRun runProgram(const std::string& program, Words arguments, std::string outputTo = "",
                    std::string errorsTo = "") {
  PipedProgram run;
  run.program = testing::programPath(program);
  run.arguments = std::move(arguments);
  run.outputTo = std::move(outputTo);
  run.errorsTo = std::move(errorsTo);
  run.patience = std::chrono::milliseconds(20000);
  return runPipedProgram(run);
}

std::vector<std::string> namesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class OutputPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icalendarSupported()) GTEST_SKIP() << "built without libical";
  }
};

// Each route by which an output could land on the reminder file, its backup or its lock is refused
// before anything is read or written, with status 2 and the file as it was.
TEST_F(OutputPlaces, NoOutputLandsOnTheReminderFileOrItsBackup) {
  struct Case {
    const char* what;
    std::string program;
    Words arguments;
    std::string outputTo;  // standard output appended to this file
    std::string errorsTo;  // standard error appended to this file
    std::string said;      // on standard error, "" when it is the file itself
    bool backups = true;   // whether the backups are there yet
  };
  const std::string standardOutput = ": standard output is the reminder file ";
  const std::string tail = "; input file is output file, nothing was written\n";
  const Case cases[] = {
      {"the calendar through standard output",
       "pelmark",
       {"--export-ics", "-"},
       "tolva",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"the agenda through standard output",
       "pelmark",
       {"--agenda"},
       "tolva",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"the JSON agenda onto the backup",
       "pelmark",
       {"--agenda", "--json"},
       "tolva.bak",
       "",
       "pelmark: standard output is the reminder file's backup tolva.bak" + tail},
      {"tavrin's agenda",
       "tavrin",
       {"--agenda=3"},
       "things",
       "",
       "tavrin" + standardOutput + "things" + tail},
      {"a hard link of the file as standard output",
       "pelmark",
       {"--agenda"},
       "hard-link",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"a symbolic link to the file as standard output",
       "pelmark",
       {"--export-ics", "-"},
       "soft-link",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"the import's report",
       "pelmark",
       {"--import-ics", "cal.ics"},
       "tolva",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"the sync's report",
       "pelmark",
       {"--sync", "events"},
       "tolva",
       "",
       "pelmark" + standardOutput + "tolva" + tail},
      {"the screen's last text", "pelmark", {}, "tolva", "", "pelmark" + standardOutput + "tolva" + tail},
      {"tavrin's last screen onto the backup",
       "tavrin",
       {},
       "things.bak",
       "",
       "tavrin: standard output is the reminder file's backup things.bak" + tail},
      {"the screen's messages on standard error", "pelmark", {}, "", "tolva", ""},
      {"the messages on standard error", "pelmark", {"--export-ics", "cal-out.ics"}, "", "tolva", ""},
      {"a named target that is a hard link",
       "pelmark",
       {"--export-ics", "hard-link"},
       "",
       "",
       "pelmark: hard-link is the reminder file or its backup; the calendar goes to another file\n"},
      {"a named target that links to the backup",
       "tavrin",
       {"--export-ics", "backup-link"},
       "",
       "",
       "tavrin: backup-link is the reminder file or its backup; the calendar goes to another file\n"},
      {"a named target that is the lock file",
       "pelmark",
       {"--export-ics", ".tolva.lock"},
       "",
       "",
       "pelmark: .tolva.lock is the reminder file's lock; the calendar goes to another file\n"},
      {"a named target that links to the lock file",
       "tavrin",
       {"--export-ics", "lock-link"},
       "",
       "",
       "tavrin: lock-link is the reminder file's lock; the calendar goes to another file\n"},
      {"the agenda onto the lock file",
       "pelmark",
       {"--agenda"},
       ".tolva.lock",
       "",
       "pelmark: standard output is the reminder file's lock .tolva.lock" + tail},
      {"the backup's name before there is a backup",
       "pelmark",
       {"--export-ics", "events/../tolva.bak"},
       "",
       "",
       "pelmark: events/../tolva.bak is the reminder file or its backup; the calendar goes to another file\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile("tolva", kReminders);
    writeFile("things", kReminders);
    if (c.backups) {
      writeFile("tolva.bak", kReminders);
      writeFile("things.bak", kReminders);
    }
    writeFile("cal.ics", kCalendar);
    std::filesystem::create_directory("events");
    std::filesystem::create_hard_link("tolva", "hard-link");
    std::filesystem::create_symlink("tolva", "soft-link");
    std::filesystem::create_symlink("things.bak", "backup-link");
    writeFile(".tolva.lock", "");
    writeFile(".things.lock", "");
    std::filesystem::create_symlink(".things.lock", "lock-link");
    const std::vector<std::string> before = namesHere();

    const PipedRun outcome = runProgram(c.program, c.arguments, c.outputTo, c.errorsTo);
    EXPECT_EQ(outcome.status, exit_status::kNotRun);
    if (c.errorsTo.empty()) {
      EXPECT_EQ(outcome.errors, c.said);
    }
    EXPECT_EQ(outcome.output, "");
    for (const char* file : {"tolva", "tolva.bak", "things", "things.bak"}) {
      if (c.backups || !std::string_view(file).ends_with(".bak")) {
        EXPECT_EQ(readFile(file), kReminders) << file;
      }
    }
    EXPECT_EQ(namesHere(), before) << "nothing made";
  }
}

// A reminder file that is no regular file is refused at once: a named pipe without a writer
// would otherwise hold the export in its open for good.
TEST_F(OutputPlaces, AnExportOfSomethingElseThanARegularFileIsRefusedAtOnce) {
  struct Case {
    std::string target;
    bool pipe;  // otherwise a link to a character device
    std::string kind;
  };
  const Case cases[] = {
      {"cal.ics", true, "a named pipe"},
      {"-", true, "a named pipe"},
      {"cal.ics", false, "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.kind);
    TempDir dir;
    if (c.pipe) {
      ASSERT_EQ(::mkfifo("tolva", 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", "tolva");
    }
    const PipedRun outcome = runProgram("pelmark", {"--export-ics", c.target});
    EXPECT_FALSE(outcome.hung);
    // The answer every exchange gives a reminder file that is not a regular file.
    EXPECT_EQ(outcome.status, exit_status::kFailed);
    EXPECT_EQ(outcome.errors, "pelmark: the reminder file tolva is not a regular file\n");
    EXPECT_EQ(outcome.output, "");
    EXPECT_FALSE(std::filesystem::exists("cal.ics"));
  }
}

// An output that cannot be written (a full disk) is reported with the system's reason and a
// status that is not 0, for every kind of output.
TEST_F(OutputPlaces, AFailedWriteOfStandardOutputIsReported) {
  struct Case {
    std::string program;
    Words arguments;
    int status;
  };
  const Case cases[] = {
      {"pelmark", {"--agenda"}, exit_status::kFailed},
      {"pelmark", {"--agenda=7", "--json"}, exit_status::kFailed},
      {"tavrin", {"--agenda"}, exit_status::kFailed},
      {"tavrin", {"--agenda", "--json"}, exit_status::kFailed},
      {"pelmark", {"--export-ics", "-"}, exit_status::kNotRun},
      {"pelmark", {"--import-ics", "cal.ics"}, exit_status::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + ::testing::PrintToString(c.arguments));
    TempDir dir;
    writeFile("tolva", kReminders);
    writeFile("things", kReminders);
    writeFile("cal.ics", kCalendar);
    const PipedRun outcome = runProgram(c.program, c.arguments, "/dev/full");
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(testing::holds(outcome.errors, c.program + ": write error: No space left on device\n"))
        << outcome.errors;
  }
}

// A standard output closed at start-up (`>&-`) takes nothing: every run that writes there is
// refused before it reads or writes anything, instead of writing into the /dev/null put in its
// place and reporting success. An export to a named file needs no standard output.
TEST_F(OutputPlaces, AClosedStandardOutputRefusesEveryRunThatWritesThere) {
  struct Case {
    std::string program;
    Words arguments;
    int status;
    std::string said;
  };
  const std::string refused = ": standard output is closed; nothing was read or written\n";
  const Case cases[] = {
      {"pelmark", {"--agenda"}, exit_status::kNotRun, "pelmark" + refused},
      {"pelmark", {"--agenda=7", "--json"}, exit_status::kNotRun, "pelmark" + refused},
      {"tavrin", {"--agenda"}, exit_status::kNotRun, "tavrin" + refused},
      {"pelmark", {"--export-ics"}, exit_status::kNotRun, "pelmark" + refused},
      {"pelmark", {"--export-ics", "-"}, exit_status::kNotRun, "pelmark" + refused},
      {"pelmark", {"--import-ics", "cal.ics"}, exit_status::kNotRun, "pelmark" + refused},
      {"pelmark", {"--sync", "events"}, exit_status::kNotRun, "pelmark" + refused},
      {"pelmark", {"--add=Dentist at 3", "friday"}, exit_status::kNotRun, "pelmark" + refused},
      {"tavrin", {"--search=choir"}, exit_status::kNotRun, "tavrin" + refused},
      {"pelmark", {}, exit_status::kNotRun, "pelmark" + refused},
      {"tavrin", {}, exit_status::kNotRun, "tavrin" + refused},
      {"pelmark",
       {"--help"},
       exit_status::kFailed,
       "pelmark: standard output is closed; nothing was written\n"},
      {"tavrin",
       {"--version"},
       exit_status::kFailed,
       "tavrin: standard output is closed; nothing was written\n"},
      {"pelmark",
       {"--export-ics", "cal-out.ics"},
       exit_status::kSucceeded,
       "pelmark: exported 3 reminders\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + ::testing::PrintToString(c.arguments));
    TempDir dir;
    writeFile("tolva", kReminders);
    writeFile("things", kReminders);
    writeFile("cal.ics", kCalendar);
    PipedProgram run;
    run.program = testing::programPath(c.program);
    run.arguments = c.arguments;
    run.keys = "a";  // a key the screens would act on, were they shown
    run.outputClosed = true;
    const PipedRun outcome = runPipedProgram(run);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.errors, c.said);
    EXPECT_EQ(readFile("tolva"), kReminders);
    EXPECT_EQ(readFile("things"), kReminders);
    EXPECT_EQ(std::filesystem::exists("events"), false);
    EXPECT_EQ(std::filesystem::exists("cal-out.ics"), c.status == exit_status::kSucceeded);
  }
}

// The last screen is all a scripted run gives: one that cannot be written is a failed run,
// with the system's reason.
TEST_F(OutputPlaces, ALastScreenThatCannotBeWrittenIsAFailure) {
  for (const std::string program : {"pelmark", "tavrin"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    writeFile("tolva", kReminders);
    writeFile("things", kReminders);
    const PipedRun outcome = runProgram(program, {}, "/dev/full");
    EXPECT_EQ(outcome.status, exit_status::kFailed);
    EXPECT_TRUE(testing::holds(outcome.errors, program + ": write error: No space left on device\n"))
        << outcome.errors;
  }
}

// A calendar file that cannot be written whole (a file size limit, as a full disk) is
// reported with the system's reason; the old calendar stays and no part of the new is left.
TEST_F(OutputPlaces, AnExportThatCannotBeWrittenWholeLeavesTheOldCalendar) {
  TempDir dir;
  std::string reminders;
  for (int i = 0; i < 2000; ++i) reminders += "0315 2026 Dentist number " + std::to_string(i) + "\r\n";
  writeFile("tolva", reminders);
  writeFile("cal.ics", "the old calendar");
  PipedProgram run;
  run.program = testing::programPath("pelmark");
  run.arguments = {"--export-ics", "cal.ics"};
  run.fileSizeLimit = 64 * 1024;
  const PipedRun outcome = runPipedProgram(run);
  EXPECT_EQ(outcome.status, exit_status::kNotRun);
  EXPECT_EQ(outcome.errors, "pelmark: Disk full: cal.ics (File too large)\n");
  EXPECT_EQ(readFile("cal.ics"), "the old calendar");
  EXPECT_EQ(namesHere(), (std::vector<std::string>{"cal.ics", "tolva"}));
}

// The calendar is a copy of the reminder file: it gets no permission bit the file lacks, nor
// one that the file it replaces lacked, nor one the umask takes away.
TEST_F(OutputPlaces, TheCalendarIsNeverWiderThanTheReminderFile) {
  struct Case {
    mode_t reminders;
    std::optional<mode_t> oldCalendar;
    mode_t umask;
    mode_t calendar;
  };
  const Case cases[] = {
      {0600, std::nullopt, 022, 0600},
      {0640, std::nullopt, 022, 0640},
      {0666, std::nullopt, 022, 0644},
      {0644, 0600, 022, 0600},
      {0600, 0644, 0, 0600},
      {0755, std::nullopt, 0, 0644},  // execute bits are never given to a calendar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.reminders << " " << c.umask);
    TempDir dir;
    writeFile("tolva", kReminders);
    ASSERT_EQ(::chmod("tolva", c.reminders), 0);
    if (c.oldCalendar) {
      writeFile("cal.ics", "old");
      ASSERT_EQ(::chmod("cal.ics", *c.oldCalendar), 0);
    }
    const mode_t previous = ::umask(c.umask);
    std::ostringstream out, err;
    const int status = exportIcsCommand(kPelmarkProgram, "cal.ics", out, err);
    ::umask(previous);
    ASSERT_EQ(status, exit_status::kSucceeded) << err.str();
    struct stat made {};
    ASSERT_EQ(::stat("cal.ics", &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.calendar);
  }
}

// An export ended by a signal while its new file exists leaves nothing behind: the export is
// held with its new file complete and not yet renamed until the test's signal comes, so the
// moment cannot be missed.
TEST_F(OutputPlaces, AnInterruptedExportLeavesNoTemporaryFile) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    writeFile("tolva", kReminders);
    writeFile("cal.ics", "the old calendar");
    PipedProgram run;
    run.program = testing::programPath("pelmark");
    run.arguments = {"--export-ics", "cal.ics"};
    run.preload = {testing::pauseAtTemporaryCloseLibrary()};
    run.environment = {"PEL_PAUSE_AT_TEMPORARY_OF=cal.ics"};
    run.patience = std::chrono::milliseconds(20000);
    testing::BackgroundProgram program(run);

    std::vector<pid_t> children;
    ASSERT_TRUE(
        testing::pollUntil([&] { return (children = testing::childrenOf(program.shellId())).size() == 1; },
                           std::chrono::seconds(20)));
    ASSERT_TRUE(testing::waitUntilStopped(children.front(), std::chrono::seconds(20)))
        << "the export never reached the close of its new file";
    const std::vector<std::string> held = namesHere();
    ASSERT_EQ(
        std::count_if(held.begin(), held.end(),
                      [](const std::string& name) { return files::isTemporaryNameOf(name, "cal.ics"); }),
        1)
        << "the new file is there while the export is held";
    // Held until it goes on; then the signal ends it.
    ASSERT_EQ(::kill(children.front(), signalNumber), 0);
    ASSERT_EQ(::kill(children.front(), SIGCONT), 0);

    const PipedRun outcome = program.wait();
    EXPECT_FALSE(outcome.hung);
    EXPECT_EQ(outcome.status, exit_status::signalled(signalNumber));
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"cal.ics", "tolva"}));
    EXPECT_EQ(readFile("cal.ics"), "the old calendar");
  }
}

// A reminder file in an old code page reads as the screens and the agenda read it: the
// calendar gets the same letters in UTF-8 and no C1 control characters.
TEST_F(OutputPlaces, BytesThatAreNoUtf8ReadAsTheScreensReadThem) {
  struct Case {
    std::string text;
    std::string summary;
  };
  const Case cases[] = {
      {"Caf\x82 cr\x8A"
       "me",
       "Caf\xC3\xA9 cr\xC3\xA8me"},  // code page 437
      {"Na\xEF"
       "ve \xC3\xA9t\xC3\xA9",
       "Na\xE2\x88\xA9ve \xC3\xA9t\xC3\xA9"},  // a stray byte beside UTF-8
      {"Bell\xC2\x85"
       "end",
       "Bell\xE2\x94\xAC\xC3\xA0"
       "end"},  // a C1 control in UTF-8 form
      {"\x9B"
       "31m red",
       "\xC2\xA2"
       "31m red"},  // the one-byte CSI
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const auto event = exportLine("0315 2026 " + c.text, kPelmarkProgram, StampTime{});
    ASSERT_TRUE(event);
    EXPECT_TRUE(testing::holds(event->calendarText, "\r\nSUMMARY:" + c.summary + "\r\n"))
        << event->calendarText;
    for (unsigned char control = 0x80; control <= 0x9F; ++control) {
      const char utf8[] = {'\xC2', static_cast<char>(control), '\0'};
      EXPECT_FALSE(testing::holds(event->calendarText, utf8)) << static_cast<int>(control);
    }
  }

  // The agenda shows the same letters.
  TempDir dir;
  writeFile("tolva", "0315 2026 Caf\x82 cr\x8Ame\r\n");
  const PipedRun agenda = runProgram("pelmark", {"--agenda"});
  EXPECT_EQ(agenda.output, "2026-03-15 Sun Caf\xC3\xA9 cr\xC3\xA8me\n");
}

// What a report shows of a calendar, an event file's name or a summary never acts on the
// terminal: ESC, BEL and the C1 controls (CSI among them) are written out, whatever brought
// them in.
TEST_F(OutputPlaces, ReportsShowControlCharactersEscaped) {
  const std::string hostileName = "\x1B]0;owned\x07.ics";
  const std::string event =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
      "UID:u\xC2\x85id@test\r\nDTSTART;VALUE=DATE:20260320\r\n"
      "SUMMARY:Red \xC2\x9B"
      "31m alert\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART;VALUE=DATE:20260321\r\n"
      "SUMMARY:Bell \xC2\x87 rings\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  struct Case {
    const char* what;
    Words arguments;
    std::vector<std::string> shown;  // each somewhere in the report
  };
  const Case cases[] = {
      {"the import report",
       {"--import-ics", hostileName},
       {"imported ^[]0;owned^G.ics into tolva",
        "UID u\\u0085id@test \"Red \\u009b31m alert\": the event is cancelled"}},
      {"the sync report", {"--sync", "events"}, {"(^[]0;owned^G.ics)", "Bell \\u0087 rings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile("tolva", "");
    writeFile(hostileName, event);
    std::filesystem::create_directory("events");
    writeFile("events/" + hostileName, event);
    const PipedRun outcome = runProgram("pelmark", c.arguments);
    EXPECT_NE(outcome.status, exit_status::kNotRun) << outcome.errors;
    const std::string report = outcome.output + outcome.errors;
    for (const std::string& part : c.shown)
      EXPECT_TRUE(testing::holds(report, part)) << part << "\n" << report;
    for (const char* raw : {"\x1B", "\x07", "\xC2\x85", "\xC2\x87", "\xC2\x9B"}) {
      EXPECT_FALSE(testing::holds(report, raw)) << testing::quoted(raw) << "\n" << report;
    }
  }
}

}  // namespace
}  // namespace pel::ical
