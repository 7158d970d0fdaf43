#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// What --help says about one program: its name, the words it takes and a few paragraphs.
struct CommandDescription {
  std::string_view name;      // "pelmark"
  std::string_view operands;  // "[DATE]"
  std::string_view summary;   // one line: what the program is
  std::string_view details;   // paragraphs after the summary, each line ended by '\n'
};

const CommandDescription& pelmarkCommand();
const CommandDescription& tavrinCommand();

// The command line split into the options every Unix program answers and the words the
// program itself reads (its date text).
//
// Options are read up to the first "--": --help and --version ask for an answer instead of a
// run (the first one given wins); any other argument that starts with "--" is refused. A "--"
// on its own ends the options and is dropped, so that the words after it reach the program
// whatever they look like. Every other argument, one that starts with a single "-" included,
// is a word for the program.
class CommandOptions {
 public:
  enum class Request { run, help, version, usageError };

  CommandOptions(int argc, const char* const* argv);

  Request request() const { return request_; }
  // The argument that was refused, for a usage error.
  const std::string& refusedOption() const { return refusedOption_; }

  // The program name and the words for the program, in the argc/argv form: argv()[argc()] is
  // a null pointer, as for main. The texts are the caller's; they must outlive this object.
  int argc() const { return static_cast<int>(arguments_.size()) - 1; }
  const char* const* argv() const { return arguments_.data(); }

 private:
  Request request_ = Request::run;
  std::string refusedOption_;
  std::vector<const char*> arguments_;
};

std::string helpText(const CommandDescription& command);
std::string versionText(const CommandDescription& command);
std::string usageErrorText(const CommandDescription& command, std::string_view refusedOption);

inline constexpr int kUsageErrorStatus = 2;

// Answers --help and --version on `out` (status 0) and a refused option on `err` (status 2).
// Nothing when the program is to run.
std::optional<int> answerCommandOptions(const CommandOptions& options, const CommandDescription& command,
                                        std::ostream& out, std::ostream& err);

}  // namespace pel
