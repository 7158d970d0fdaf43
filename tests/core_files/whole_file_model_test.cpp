// The whole-file writer with several writers of one file at once, as a seeded random history
// of opens, writes, completions, replacements, new names, abandoned and failed writes and ending
// signals, checked after every step against a model: the target is missing or exactly what the
// last replacement wrote, with that writer's mode, never a part of it; a new name is never
// taken over; the temporary files in the folder are exactly those of the writers still going,
// and an ending signal's handler removes them all. A failing history is shrunk to the shortest
// that still fails, printed with its seed; such histories are kept as cases below.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/temporary_files.h"
#include "core/files/whole_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/shrink_history.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kMostWriters = 6;
constexpr mode_t kModes[] = {0600, 0640};

struct Step {
  enum Kind { open, write, complete, replace, createNew, abandon, fail, die } kind;
  int writer = 0;  // which of the writers going (modulo their number); for an open, which mode
  int piece = 0;   // for a write, which piece
};

constexpr const char* kKindNames[] = {"open",       "write",   "complete", "replace",
                                      "create new", "abandon", "fail",     "die"};

std::string shown(const Step& step) {
  return std::string(kKindNames[step.kind]) + " #" + std::to_string(step.writer) +
         (step.kind == Step::write ? " piece " + std::to_string(step.piece) : "");
}

std::string shown(const std::vector<Step>& history) {
  std::string text;
  for (const Step& step : history) text += "  " + shown(step) + "\n";
  return text;
}

std::string pieceText(int piece) {
  return "piece " + std::to_string(piece) + " " + std::string(static_cast<std::size_t>(piece) * 7, 'x') +
         "\n";
}

struct Going {
  std::unique_ptr<files::WholeFileWriter> writer;
  std::string content;
  mode_t mode = 0;
  bool completed = false;
};

struct Model {
  std::optional<std::string> target;  // "tolva"
  mode_t targetMode = 0;
  std::optional<std::string> created;  // "tolva.new"
};

std::optional<std::string> contentOf(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  return readFile(path);
}

std::set<std::string> temporariesHere() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tolva.")) names.insert(name);
  }
  return names;
}

// Plays `history` in a fresh folder; the first broken invariant, or nothing.
std::optional<std::string> play(const std::vector<Step>& history) {
  const TempDir dir;
  std::vector<Going> going;
  Model model;
  for (std::size_t at = 0; at < history.size(); ++at) {
    const Step& step = history[at];
    const std::string where = "step " + std::to_string(at + 1) + " (" + shown(step) + "): ";
    Going* one = going.empty() ? nullptr : &going[static_cast<std::size_t>(step.writer) % going.size()];
    const auto drop = [&going](const Going* gone) {
      going.erase(std::find_if(going.begin(), going.end(), [gone](const Going& g) { return &g == gone; }));
    };
    try {
      switch (step.kind) {
        case Step::open:
          if (static_cast<int>(going.size()) < kMostWriters) {
            const mode_t mode = kModes[static_cast<std::size_t>(step.writer) % std::size(kModes)];
            going.push_back(
                {std::make_unique<files::WholeFileWriter>("tolva", files::newFileAttributes(mode)), "", mode,
                 false});
          }
          break;
        case Step::write:
          if (one != nullptr && !one->completed) {
            one->writer->write(pieceText(step.piece));
            one->content += pieceText(step.piece);
          }
          break;
        case Step::complete:
          if (one != nullptr && !one->completed) {
            one->writer->complete();
            one->completed = true;
          }
          break;
        case Step::replace:
          if (one != nullptr && one->completed) {
            one->writer->replace();
            model.target = one->content;
            model.targetMode = one->mode;
            drop(one);
          }
          break;
        case Step::createNew:
          if (one != nullptr && one->completed) {
            const bool took = one->writer->createAs("tolva.new");
            if (took == model.created.has_value())
              return where + (took ? "took a name already taken" : "refused a free name");
            if (took) {
              model.created = one->content;
              drop(one);
            }
          }
          break;
        case Step::abandon:
          if (one != nullptr) drop(one);
          break;
        case Step::fail:
          if (one != nullptr && !one->completed) {
            // A full disk: the caller's write fails and it gives the writer up.
            bool failed = false;
            {
              const FileSizeLimit full(4096);
              try {
                one->writer->write(std::string(8192, 'f'));
              } catch (const RuntimeError&) {
                failed = true;
              }
            }
            if (!failed) return where + "a write past the file size limit did not fail";
            drop(one);
          }
          break;
        case Step::die:
          // What the handler of an ending signal does before the program dies; the writers
          // then go with the program.
          removeTemporaryFilesOnSignal();
          if (!temporariesHere().empty()) return where + "a temporary file outlived the signal";
          going.clear();
          break;
      }
    } catch (const RuntimeError& error) {
      return where + "raised " + error.what();
    }
    if (contentOf("tolva") != model.target) return where + "tolva is not what the last replacement wrote";
    if (model.target) {
      struct stat status {};
      if (::stat("tolva", &status) != 0 || (status.st_mode & 07777) != model.targetMode)
        return where + "tolva does not have its writer's mode";
    }
    if (contentOf("tolva.new") != model.created) return where + "tolva.new is not what first took the name";
    std::set<std::string> expected;
    for (const Going& g : going) expected.insert(fs::path(g.writer->temporaryName()).filename().string());
    if (temporariesHere() != expected)
      return where + "the temporary files are not those of the writers going";
    for (const std::string& name : expected) {
      if (!files::isTemporaryNameOf(name, "tolva")) return where + name + " is no temporary name of tolva";
    }
  }
  return std::nullopt;
}

std::vector<Step> randomHistory(std::mt19937& random, int length) {
  // Opens and writes come more often than the rest, so that several writers are going at once.
  std::discrete_distribution<int> kind({4, 5, 3, 2, 2, 1, 1, 1});
  std::vector<Step> history;
  for (int i = 0; i < length; ++i) {
    history.push_back({static_cast<Step::Kind>(kind(random)),
                       std::uniform_int_distribution<int>(0, 5)(random),
                       std::uniform_int_distribution<int>(0, 9)(random)});
  }
  return history;
}

int fromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : otherwise;
}

// Histories kept short, each for a way the writers meet.
TEST(WholeFileModel, KeptHistoriesHold) {
  using S = Step;
  const std::vector<std::vector<Step>> kept = {
      // Two writers of one file: the later replacement wins whole, the earlier's never mixes in.
      {{S::open, 0},
       {S::open, 1},
       {S::write, 0, 3},
       {S::write, 1, 5},
       {S::complete, 1},
       {S::replace, 1},
       {S::complete, 0},
       {S::replace, 0}},
      // A new name taken first stays the first one's.
      {{S::open, 0}, {S::open, 1}, {S::complete, 0}, {S::complete, 1}, {S::createNew, 0}, {S::createNew, 0}},
      // A signal with writers going at every stage.
      {{S::open, 0}, {S::open, 1}, {S::open, 0}, {S::write, 0, 2}, {S::complete, 1}, {S::die}},
      // A failed write among others going.
      {{S::open, 0}, {S::open, 1}, {S::write, 0, 1}, {S::fail, 1}, {S::complete, 0}, {S::replace, 0}},
  };
  for (const std::vector<Step>& history : kept) {
    const auto failure = play(history);
    EXPECT_FALSE(failure) << *failure << "\nin\n" << shown(history);
  }
}

// PEL_WHOLE_FILE_MODEL_SEED replays one seed; PEL_WHOLE_FILE_MODEL_HISTORIES runs more of them.
TEST(WholeFileModel, RandomHistoriesOfWritersOfOneFileHold) {
  const int firstSeed = fromEnvironment("PEL_WHOLE_FILE_MODEL_SEED", 20270103);
  const int histories = fromEnvironment("PEL_WHOLE_FILE_MODEL_HISTORIES", 40);
  expectRandomHistoriesHold("whole-file model", firstSeed, histories, 30, randomHistory, play,
                            [](const std::vector<Step>& history) { return shown(history); });
}

}  // namespace
}  // namespace pel::testing
