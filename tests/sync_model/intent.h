#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// What the user of several synced machines means, as a random history of theirs builds it up,
// and the checks of converged machines against it. Shared by the in-memory model and the
// histories run through a real server.
//
// A reminder is a line's exact bytes and its copy number: the k-th identical line of one file
// is the same reminder as the k-th on another machine. So when a user adds a line and that
// file then holds it k times, k copies of it are meant; and as long as no copy of the line was
// removed anywhere (by the user, by a phone, or by a sync the user forced), every machine must
// end with exactly the most copies ever meant. A line of which some copy was removed may end
// with fewer, never with more, and every machine with as many as the others. Lines no program
// can carry to another machine stay on their own machine exactly as they are.
namespace pel::sync_model {

using Counts = std::map<std::string, long>;

inline Counts countsOf(const std::vector<std::string>& lines) {
  Counts counts;
  for (const std::string& line : lines) ++counts[line];
  return counts;
}

struct Intent {
  std::map<std::string, long> copiesMeant;  // most copies of a carried line meant at once
  std::set<std::string> removed;            // carried lines of which a copy was removed
  std::vector<Counts> localOnly;            // per machine: the lines that never leave it

  explicit Intent(std::size_t machines) : localOnly(machines) {}

  // The user added a carried line; `held` is how many copies that file holds now.
  void added(const std::string& line, long held) { copiesMeant[line] = std::max(copiesMeant[line], held); }
  void addedLocal(std::size_t machine, const std::string& line) { ++localOnly[machine][line]; }
  void removedOne(const std::string& line) { removed.insert(line); }

  // What is wrong with the converged carried lines of one machine (all its lines less the
  // local ones), or "". `agreeWith`: the carried lines of the first machine, which every other
  // must equal.
  std::string checkMachine(const std::string& name, const Counts& carried, const Counts* agreeWith) const {
    std::string problems;
    for (const auto& [line, meant] : copiesMeant) {
      const auto found = carried.find(line);
      const long held = found == carried.end() ? 0 : found->second;
      if (!removed.count(line) && held != meant) {
        problems += name + " holds \"" + line + "\" " + std::to_string(held) + " times, meant " +
                    std::to_string(meant) + " (no copy was ever removed)\n";
      } else if (held > meant) {
        problems += name + " holds \"" + line + "\" " + std::to_string(held) + " times, at most " +
                    std::to_string(meant) + " meant\n";
      }
    }
    for (const auto& [line, held] : carried) {
      if (!copiesMeant.count(line) && held > 0)
        problems += name + " holds \"" + line + "\", which no one added\n";
    }
    if (agreeWith && *agreeWith != carried) problems += name + " disagrees with the first machine\n";
    return problems;
  }

  // The local lines of machine `index` among all its lines: exactly as many as were added.
  std::string checkLocal(const std::string& name, std::size_t index, const Counts& all) const {
    std::string problems;
    for (const auto& [line, count] : localOnly[index]) {
      const auto found = all.find(line);
      const long held = found == all.end() ? 0 : found->second;
      if (held != count)
        problems += name + " holds its own line \"" + line + "\" " + std::to_string(held) + " times, not " +
                    std::to_string(count) + "\n";
    }
    return problems;
  }

  // All lines of a machine less its local ones.
  Counts carriedOf(std::size_t index, Counts all) const {
    for (const auto& [line, count] : localOnly[index]) {
      all[line] -= count;
      if (all[line] <= 0) all.erase(line);
    }
    return all;
  }
};

}  // namespace pel::sync_model
