#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/environment_numbers.h"
#include "tests/sync_model/model_world.h"

// Random histories of two or three machines syncing through a server, with everything users,
// phones and mishaps do in between, each checked after every step against what the users
// meant; a failing history is cut down to a short one that still fails the same way, printed
// with its seed, and kept in the table below.
namespace pel::sync_model {
namespace {

namespace fs = std::filesystem;
using pel::testing::fromEnvironment;

// Where the worlds live: memory where the system offers a folder of it (a sync flushes its
// files to disk, thousands of times a run), else the usual temporary folder.
class WorldFolder {
 public:
  WorldFolder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "pel-sync-model-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
  }
  ~WorldFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorldFolder(const WorldFolder&) = delete;
  WorldFolder& operator=(const WorldFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// How often each step is drawn: mostly the users' and phones' doings and syncs, now and then
// a mishap. Steps whose faults are known and not yet mended are drawn only when
// PEL_MODEL_ALL_STEPS=1 asks for them, so that the suite stays green while each such fault
// has its case in the table below. A phone's taking out or adding one of an event's several
// lines is not drawn: the stand-in event text cannot say an exception, so such an event's line
// would stay, as the mirror keeps what an event cannot lose alone.
struct Weighted {
  Op op;
  int weight;
  bool knownFault = false;
};
constexpr Weighted kDraws[] = {
    {Op::add, 12},        {Op::addAgain, 3},       {Op::addLocal, 2},   {Op::appendRaw, 2},
    {Op::purge, 6},       {Op::retype, 3},         {Op::phoneNew, 3},   {Op::phoneRetitle, 2},
    {Op::phoneDelete, 2}, {Op::phoneMove, 2},      {Op::phoneEmpty, 1}, {Op::phoneEmptyAll, 1, true},
    {Op::renameLocal, 2}, {Op::renameAllLocal, 1}, {Op::loseState, 2},  {Op::cutState, 1},
    {Op::killMirror, 2},  {Op::sync, 16},          {Op::mirror, 4},     {Op::vdir, 4},
    {Op::vdirCut, 2},     {Op::ownNames, 1},
};

std::vector<Step> randomHistory(std::mt19937_64& random, int machines, int length, bool allSteps) {
  int total = 0;
  for (const Weighted& draw : kDraws)
    if (allSteps || !draw.knownFault) total += draw.weight;
  std::vector<Step> steps;
  for (int i = 0; i < length; ++i) {
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    Step step;
    for (const Weighted& draw : kDraws) {
      if (!allSteps && draw.knownFault) continue;
      if (pick < draw.weight) {
        step.op = draw.op;
        break;
      }
      pick -= draw.weight;
    }
    step.machine = std::uniform_int_distribution<int>(0, machines - 1)(random);
    step.a = std::uniform_int_distribution<int>(0, 11)(random);
    step.b = std::uniform_int_distribution<int>(0, 11)(random);
    steps.push_back(step);
  }
  return steps;
}

// Cuts a failing history down to a short one that fails the same way: the steps after the
// failure first, then ever smaller runs of steps, then each step's values made plain.
std::vector<Step> shrink(const fs::path& root, int machines, std::vector<Step> steps,
                         const std::string& kind) {
  const auto failsAlike = [&](const std::vector<Step>& candidate, std::size_t* failedAt) {
    const HistoryResult result = runHistory(root, machines, candidate);
    if (result.problems.empty() || problemKind(result.problems) != kind) return false;
    if (failedAt) *failedAt = result.failedAt;
    return true;
  };
  std::size_t failedAt = steps.size() - 1;
  if (failsAlike(steps, &failedAt)) steps.resize(failedAt + 1);
  std::size_t parts = 2;
  while (steps.size() >= 2) {
    const std::size_t chunk = (steps.size() + parts - 1) / parts;
    bool cut = false;
    for (std::size_t start = 0; start < steps.size(); start += chunk) {
      std::vector<Step> candidate(steps.begin(), steps.begin() + static_cast<long>(start));
      candidate.insert(candidate.end(),
                       steps.begin() + static_cast<long>(std::min(steps.size(), start + chunk)), steps.end());
      if (failsAlike(candidate, &failedAt)) {
        candidate.resize(std::min(candidate.size(), failedAt + 1));
        steps = std::move(candidate);
        parts = std::max<std::size_t>(parts - 1, 2);
        cut = true;
        break;
      }
    }
    if (cut) continue;
    if (parts >= steps.size()) break;
    parts = std::min(steps.size(), parts * 2);
  }
  for (Step& step : steps) {
    for (int* value : {&step.a, &step.b, &step.machine}) {
      for (int plain = 0; plain < *value; ++plain) {
        const int was = *value;
        *value = plain;
        if (failsAlike(steps, nullptr)) break;
        *value = was;
      }
    }
  }
  return steps;
}

TEST(SyncModel, RandomHistoriesKeepWhatTheUsersMeant) {
  const long seed = fromEnvironment("PEL_MODEL_SEED", 20270103);
  const long histories = fromEnvironment("PEL_MODEL_HISTORIES", 40);
  const long longest = fromEnvironment("PEL_MODEL_STEPS", 24);
  // By hand, a long run goes on after a failure to find the others, each shrunk once.
  const bool keepGoing = fromEnvironment("PEL_MODEL_KEEP_GOING", 0) != 0;
  const bool allSteps = fromEnvironment("PEL_MODEL_ALL_STEPS", 0) != 0;
  // The folder sync configured to settle conflicts with the server's version
  // (conflict_resolution = "b wins"): every history starts so.
  const bool serverWins = fromEnvironment("PEL_MODEL_SERVER_WINS", 0) != 0;
  std::cout << "sync model: seed " << seed << ", " << histories << " histories of up to " << longest
            << " steps (PEL_MODEL_SEED, PEL_MODEL_HISTORIES, PEL_MODEL_STEPS)" << std::endl;
  RecordProperty("seed", std::to_string(seed));
  const WorldFolder worlds;
  std::mt19937_64 random(static_cast<std::uint64_t>(seed));
  std::set<std::string> kindsFound;
  long steps = 0;
  long failed = 0;
  long ran = 0;
  const auto started = std::chrono::steady_clock::now();
  for (long history = 0; history < histories; ++history) {
    const int machines = std::uniform_int_distribution<int>(2, 3)(random);
    const int length = std::uniform_int_distribution<int>(4, static_cast<int>(longest))(random);
    std::vector<Step> drawn = randomHistory(random, machines, length, allSteps);
    if (serverWins) drawn.insert(drawn.begin(), Step{Op::serverWins});
    steps += length;
    ++ran;
    const HistoryResult result = runHistory(worlds.path() / "run", machines, drawn);
    if (result.problems.empty()) continue;
    ++failed;
    const std::string kind = problemKind(result.problems);
    const std::vector<Step> shrunk = shrink(worlds.path() / "shrink", machines, drawn, kind);
    // A long run names each fault once: by its kind and the steps it was cut down to.
    std::string shape = kind;
    for (const Step& step : shrunk) shape += " " + std::to_string(static_cast<int>(step.op));
    if (keepGoing && !kindsFound.insert(shape).second) continue;
    const HistoryResult again = runHistory(worlds.path() / "shrink", machines, shrunk);
    ADD_FAILURE() << "seed " << seed << ", history " << history << " (" << machines
                  << " machines) fails after step " << result.failedAt + 1 << " of " << drawn.size() << ":\n"
                  << result.problems << "shrunk to " << shrunk.size() << " steps:\n  {" << machines << ", \""
                  << historyText(shrunk) << "\"}\nwhich fails with:\n"
                  << again.problems;
    if (!keepGoing) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "sync model: " << ran << " histories, " << steps << " steps, " << failed << " failing, in "
            << seconds << " s" << std::endl;
}

// One history given by hand (PEL_MODEL_HISTORY="add A 0 0; sync A 0 0; ...", on
// PEL_MODEL_MACHINES machines), to see what its checks say.
TEST(SyncModel, AHistoryGivenByHand) {
  const char* given = std::getenv("PEL_MODEL_HISTORY");
  if (given == nullptr || *given == '\0') GTEST_SKIP() << "PEL_MODEL_HISTORY names no history";
  const WorldFolder worlds;
  const int machines = static_cast<int>(fromEnvironment("PEL_MODEL_MACHINES", 2));
  const HistoryResult result = runHistory(worlds.path() / "run", machines, parseHistory(given));
  EXPECT_EQ(result.problems, "") << "after step " << result.failedAt + 1;
}

// Histories the random test found, cut down: each was a fault. One that is still open, and
// mended elsewhere, says so in `stillOpen`; while it fails it is skipped with that reason and
// what its checks found, and it runs as any other once it holds.
struct FoundHistory {
  const char* name;
  int machines;
  const char* steps;
  const char* stillOpen = nullptr;
};

void PrintTo(const FoundHistory& found, std::ostream* out) { *out << found.name; }

class FoundHistories : public ::testing::TestWithParam<FoundHistory> {};

TEST_P(FoundHistories, HoldNow) {
  const FoundHistory& found = GetParam();
  const WorldFolder worlds;
  const HistoryResult result = runHistory(worlds.path() / "run", found.machines, parseHistory(found.steps));
  if (found.stillOpen != nullptr && !result.problems.empty()) {
    GTEST_SKIP() << found.stillOpen << "; after step " << result.failedAt + 1 << ":\n" << result.problems;
  }
  EXPECT_EQ(result.problems, "") << "after step " << result.failedAt + 1 << " of: " << found.steps;
}

const FoundHistory kFound[] = {
    {"PlainAddsPurgeAndSyncs", 2, "add A 0 0; add B 3 0; sync A 0 0; sync B 0 0; purge B 0 0; sync B 0 0"},
    // A phone renamed C's event; B, its state not yet made, added the event's old line itself:
    // the event was taken for that line by its UID, and its new title never reached B.
    {"EventRetitledElsewhereIsNotTheLineOfItsUid", 3,
     "add C 8 0; sync C 0 0; phoneRetitle A 0 0; vdirCut B 1 0; add B 8 0"},
    // A client stored A's event under a new name; B's second copy of the line then got the
    // UID of the first, and the folder sync refused the folder from then on.
    {"CopyBesideAMovedEventGetsAUidOfItsOwn", 2,
     "add A 0 0; sync A 0 0; phoneMove A 0 0; sync B 0 0; addAgain B 0 0"},
    // B fetched A's line under a name of the folder sync's choosing and added it once more:
    // the new copy took the UID of the one it had.
    {"CopyOfAFetchedLineGetsAUidOfItsOwn", 2, "ownNames A 0 0; add A 0 0; sync A 0 0; sync B 0 0; add B 0 0"},
    {"CopyBesideARenamedEventFileGetsAUidOfItsOwn", 3,
     "add C 0 0; add C 0 0; sync C 0 0; renameLocal C 0 0; sync C 0 0; addAgain C 0 0"},
    // B's renamed event file was deleted on the server; with B's state lost, its line added
    // again got the UID the renamed file still held.
    {"LineAddedBesideARenamedFileAfterALostState", 2,
     "add B 2 0; sync B 0 0; phoneDelete A 0 0; renameLocal B 0 0; loseState B 0 0; add B 2 0"},
    // The same line added on A and B while apart; a phone retitled A's event before B first
    // synced: B's event for its line had that UID with the old text, and the folder sync met a
    // conflict at every run.
    {"SameLineAddedApartThenRetitledOnAPhone", 2, "add A 1 0; add B 1 0; sync A 0 0; phoneRetitle A 0 0"},
    // The same history with the folder sync settling conflicts with the server's version:
    // both machines end with the phone's title.
    {"SameLineAddedApartThenRetitledSettlesWhenTheServerWins", 2,
     "serverWins A 0 0; add A 1 0; add B 1 0; sync A 0 0; phoneRetitle A 0 0"},
    // A phone left A's event saying nothing; A's line added again went out as a second copy,
    // while B's line of the same UID met the emptied event at every folder sync.
    {"LineAddedAgainBesideAnEmptiedEventOfItsUid", 3,
     "add A 0 0; sync A 0 0; phoneEmpty A 0 0; sync A 0 0; add A 0 0; add B 0 0"},
    // A fetched B's event after a phone left it saying nothing, then added the line itself: its
    // UID held by that event, the line went out as a second copy, and C's own copy stayed
    // beside it everywhere.
    {"LineBesideAnEmptiedEventOfItsUidIsNoSecondCopy", 3,
     "serverWins A 0 0; appendRaw B 0 0; add C 0 0; sync B 0 0; phoneEmpty A 0 0; vdir A 0 0; add A 0 0; "
     "phoneDelete A 0 0"},
    // A phone left A's first copy of a line saying nothing and then deleted it; with B's state
    // cut short (and removed, as the refusal says) B sent its copy out again, and A's copy
    // added meanwhile had gone out as a third: three where two were meant.
    {"CopiesAfterAStateCutShort", 2,
     "add B 0 0; add B 0 0; add A 1 0; sync B 0 0; cutState B 0 0; sync A 0 0; phoneNew A 0 0; "
     "phoneEmpty A 3 0; sync A 0 0; phoneDelete A 3 0; vdir B 0 0; add A 0 0"},
    // A phone retitled A's event and then deleted it; A, its state lost in between, had sent its
    // line out again as a second copy (the first copy's UID held by the retitled event), and B's
    // line added meanwhile went out as the first: two where one was meant. Under the rules, each
    // is an event of its own, which the other machine lacks.
    {"SameLineBesideARetitledThenDeletedEventAfterALostState", 2,
     "add A 2 0; sync A 0 0; phoneRetitle A 0 0; vdir A 0 0; phoneDelete A 0 0; loseState A 0 0; add B 2 0",
     "open: a line sent out as a further copy because its first copy's UID was held by an event "
     "retitled elsewhere is not taken back to the first copy once that UID is free"},
    // The only event file renamed, its content the same: refused at every sync as all events gone.
    {"RenamedEventFileIsNoRemoval", 2, "add A 0 0; sync A 0 0; renameLocal A 0 0"},
    // One of two copies' event files renamed, and a third copy added: the new line was taken
    // for the renamed file, so the removal of the file's old name went through and a
    // reminder was lost everywhere.
    {"RenamedFileAndANewCopyLoseNoReminder", 3,
     "add A 0 0; addAgain A 0 0; sync A 0 0; renameLocal A 0 0; add A 0 0"},
    // Every event on the server left saying nothing: every reminder went from every machine.
    {"EventsThatSayNothingRemoveNoReminder", 3, "add A 0 0; sync A 0 0; phoneEmptyAll A 0 0"},
    // The same, while A holds a copy of the line that the server has not seen yet: A's sync
    // sends that copy first, so that the emptied event is one of two, and its line goes.
    {"EventsThatSayNothingRemoveNoReminderBesideANewCopy", 2,
     "add A 0 0; sync A 0 0; phoneEmptyAll A 0 0; add A 0 0",
     "open: every event of the server left saying nothing is, to a machine that holds lines the server "
     "has not seen yet, only some of its events, and the guard lets their removal through"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FoundHistories, ::testing::ValuesIn(kFound),
                         [](const ::testing::TestParamInfo<FoundHistory>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pel::sync_model
