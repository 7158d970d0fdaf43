#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "core/agenda/agenda_day.h"
#include "core/errors/exit_status.h"
#include "core/notify/notification.h"
#include "core/notify/told_record.h"
#include "core/reminders/reminder_program.h"

// One notification pass: what of a program's reminder file has fallen due since the pass
// before, told once each. Nothing here reaches a console.
namespace pel::notify {

// The local wall-clock minute of the system clock now.
WallMinute wallMinuteNow();

// The record of what `reminderFile`'s passes told: ".tolva.notified" beside it.
std::string recordFileFor(const std::string& reminderFile);

struct PassRequest {
  ReminderProgram program;
  agenda::DayRules rules;  // what the program lists on a day
  Settings settings;
  // How long a pass waits for another program's hold on the reminder file to end.
  std::chrono::milliseconds lockWait = std::chrono::seconds(50);
};

// Makes the way of telling, once the pass knows it has something to do.
using OpenTelling = std::function<Telling()>;

// The pass at `now` over the program's reminder file, under the file's lock from the reading of
// the record to its writing: tells what is due (dueAt) through `open`'s teller and records what
// was told (recordFileFor, replaced whole). Nothing is told, nor marked as told, when there is
// no way to tell (`open` gives a sentence) or the record cannot be read. A notification that
// could not be told is reported on `err` with its reason and tried again at the next pass; the
// others are still told. Returns exit_status::kSucceeded, or kFailed after any failure.
int runPass(const PassRequest& request, WallMinute now, const OpenTelling& open, std::ostream& err);

}  // namespace pel::notify
