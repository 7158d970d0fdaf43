/*
 * Runs the calendar tool on scripted keys and returns what a test can inspect. Each entry point
 * loads a backend with keys; runOn then drives the program on it and gathers the final screen, the
 * last screen shown and the number of waits. The helpers below work on the current directory's
 * reminder file, so a test should enter its own directory first.
 */
#include "tests/pelmark/pelmark_run.h"

#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "pelmark/pelmark.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {

Environment environmentOn(std::string systemDate, std::string commandLine) {
  return Environment{std::move(systemDate), std::move(commandLine)};
}

namespace {

PelmarkRun runOn(ScriptedBackend& backend, const Environment& environment) {
  Console console(backend);
  PelmarkRun run;
  // Running out of keys raises InputEnded, an ordinary end for a test: quit stays false and the
  // results below are still collected.
  try {
    runPelmark(console, environment);
    run.quit = true;
  } catch (const InputEnded&) {
  }
  run.screen = console.screen();
  run.lastShown = backend.lastShown();
  run.waits = backend.waits();
  return run;
}

}  // namespace

namespace {

class ActingBackend : public ScriptedBackend {
 public:
  ActingBackend(std::string_view typed, const std::function<void(int)>& beforeKey)
      : ScriptedBackend(typed), beforeKey_(beforeKey) {}

  std::string waitKey(const Screen& screen) override {
    // The base counts this wait only in its own waitKey, hence 0 + 1 = 1 for the first key. The
    // call also precedes the wait that finds no key left.
    beforeKey_(waits() + 1);
    return ScriptedBackend::waitKey(screen);
  }

 private:
  // Held by reference, so the callable must outlive the backend, as runPelmarkActing's parameter
  // does.
  const std::function<void(int)>& beforeKey_;
};

}  // namespace

PelmarkRun runPelmarkActing(std::string_view typed, const std::function<void(int)>& beforeKey,
                            const Environment& environment) {
  ActingBackend backend(typed, beforeKey);
  return runOn(backend, environment);
}

PelmarkRun runPelmarkWith(std::string_view typed, const Environment& environment) {
  ScriptedBackend backend(typed);
  return runOn(backend, environment);
}

PelmarkRun runPelmarkWithKeys(const std::vector<std::string>& keys, const Environment& environment) {
  ScriptedBackend backend;
  for (const std::string& key : keys) backend.press(key);
  return runOn(backend, environment);
}

std::string coloursAt(const Screen& screen, int row, int column) {
  const Cell& cell = screen.at(row, column);
  return std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
}

std::string reminderFile() { return readFile("tolva"); }

void writeReminderFile(const std::vector<std::string>& lines) {
  std::string content;
  // An empty list gives an empty file, not a missing one.
  for (const std::string& line : lines) content += line + "\r\n";
  writeFile("tolva", content);
}

}  // namespace pel::testing
