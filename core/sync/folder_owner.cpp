/*
 * Looks for proof that a sync folder already belongs to another program, and stops the sync by
 * throwing when it finds some. One check reads the sync states lying in the folder, the other the
 * event texts its caller has already loaded; both end in the same refusal, which names the file
 * that gave the folder away. Neither writes anything, so the sync can run them before it creates
 * its lock.
 */
#include "core/sync/folder_owner.h"

#include <filesystem>
#include <optional>

#include "core/errors/runtime_error.h"
#include "core/sync/folder_files.h"
#include "core/sync/sync_state.h"

namespace pel::sync::detail {
namespace {

// Normalising works on the text alone: "/home/a/./x/../cal" becomes "/home/a/cal" without
// following links or needing the file to exist. If the current directory can't be found, the
// message shows the path as given.
std::string wholePath(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return failed ? path : whole.lexically_normal().string();
}

// The command that syncs the folder with the program it belongs to, directly and through the
// three-step script.
std::string syncCommandsFor(const std::string& program, const std::string& folder) {
  return "`" + program + " --sync " + folder + "` (or `" + syncScriptCommand(program) + folder + "`)";
}

[[noreturn]] void refuse(const SyncPlace& place, const std::string& owner, const std::string& evidence) {
  const std::string folder = wholePath(place.folder);
  throw RuntimeError(error_number::kIllegalFunctionCall,
                     folder + " is " + owner + "'s folder, not " + place.program.name + "'s: it holds " +
                         evidence + ". Synced with " + wholePath(place.program.fileName) +
                         " it would merge " + owner + "'s reminders into " + place.program.name + "'s and " +
                         place.program.name + "'s into " + owner +
                         "'s, here and through the server on every machine; nothing was changed. Sync "
                         "that folder with " +
                         owner + " in the folder of its reminder file, " + syncCommandsFor(owner, folder) +
                         ", and give " + place.program.name + "'s reminders a folder of their own");
}

}  // namespace

void refuseAnotherProgramsState(const SyncPlace& place, const std::string& ownStateName) {
  for (const std::string& name : sync_files::hiddenFilesEndingWith(place.folder, ".sync")) {
    // A wrong program in this file's own state is caught later by refuseMassRemoval, once the
    // state has been read under the lock.
    if (name == ownStateName) continue;
    const std::string path = place.folder + "/" + name;
    std::optional<SyncState> state;
    try {
      state = parseStateText(sync_files::readWhole(path));
    } catch (const RuntimeError&) {
      continue;  // not ours to judge: the state of this program's file is read on its own
    }
    // A state without a file fingerprint proves nothing, and one made for another file of the same
    // program passes.
    if (state && state->file && state->file->program != place.program.name) {
      refuse(place, state->file->program,
             wholePath(path) + ", the sync state of " + state->file->program + "'s reminder file");
    }
  }
}

void refuseAnotherProgramsEvents(const SyncPlace& place, const CalendarCodec& codec,
                                 const std::map<std::string, std::string>& events) {
  // Calling an empty std::function would throw std::bad_function_call.
  if (!codec.writingProgram) return;
  for (const auto& [name, content] : events) {
    const std::string writer = codec.writingProgram(content);
    if (!writer.empty() && writer != place.program.name) {
      refuse(place, writer, wholePath(place.folder + "/" + name) + ", an event " + writer + " wrote");
    }
  }
}

}  // namespace pel::sync::detail
