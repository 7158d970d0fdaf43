/*
 * Sorts a command line into options and words, and writes the answers to the options. The
 * constructor only records what was asked; nothing is printed until answerCommandOptions picks the
 * text for that request. Its result is the exit status to end with, or nothing when the program
 * should go on and read the remaining words.
 */
#include "core/platform/command_options.h"

#include <initializer_list>
#include <string>

// The build gives the project's version.
#ifndef PEL_VERSION
#define PEL_VERSION "0.0.0"
#endif

namespace pel {
namespace {

// Serves both as the prefix of every long option and, standing alone, as the end mark.
constexpr std::string_view kEndOfOptions = "--";
// This and kUsageErrorStatus are the 1 and 2 that the help text promises; keep them in step.
constexpr int kWriteFailedStatus = 1;

bool looksLikeLongOption(std::string_view argument) { return argument.starts_with(kEndOfOptions); }

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

CommandOptions::CommandOptions(int argc, const char* const* argv) {
  arguments_.push_back(argc > 0 && argv != nullptr ? argv[0] : "");
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The end mark passes the prefix test too, so it has to be recognised before the options are
    // looked at. Given "-- --5", the word "--5" is kept and argc() is 2.
    if (optionsEnded || !looksLikeLongOption(argument)) {
      arguments_.push_back(argv[i]);
    } else if (argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (request_ == Request::run) {
      // The first option decides, as when each is acted on as soon as it is read.
      if (argument == "--help") {
        request_ = Request::help;
      } else if (argument == "--version") {
        request_ = Request::version;
      } else {
        // Options after the first are not even checked: "--help --bogus" shows the help, while
        // "--bogus --help" is refused.
        request_ = Request::usageError;
        refusedOption_ = argument;
      }
    }
  }
  // argc() subtracts this closing null pointer from the count.
  arguments_.push_back(nullptr);
}

std::string helpText(const CommandDescription& command) {
  std::string text;
  text += joined({"Usage: ", command.name, " ", command.operands, "\n"});
  text += joined({"       ", command.name, " --help | --version\n\n"});
  text += joined({command.summary, "\n\n", command.details, "\n"});
  text +=
      "Options:\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "  --         end of the options: what follows is the date\n"
      "\n"
      "Exit status: 0 normally, 1 after an error, 2 for a bad command line.\n";
  text += joined({"The manual page ", command.name, "(1) tells the whole story.\n"});
  return text;
}

std::string versionText(const CommandDescription& command) {
  // The literals are joined at compile time, so the build must define PEL_VERSION as a quoted
  // string.
  return joined({command.name, " " PEL_VERSION "\n"});
}

std::string usageErrorText(const CommandDescription& command, std::string_view refusedOption) {
  return joined({command.name, ": unrecognized option '", refusedOption, "'\n",  //
                 "Try '", command.name, " --help' for more information.\n"});
}

std::optional<int> answerCommandOptions(const CommandOptions& options, const CommandDescription& command,
                                        std::ostream& out, std::ostream& err) {
  switch (options.request()) {
    case CommandOptions::Request::run:
      return std::nullopt;
    case CommandOptions::Request::usageError:
      err << usageErrorText(command, options.refusedOption()) << std::flush;
      // Returns before the flush check below, so the status is 2 even if the message could not be
      // written.
      return kUsageErrorStatus;
    case CommandOptions::Request::help:
      out << helpText(command);
      break;
    case CommandOptions::Request::version:
      out << versionText(command);
      break;
  }
  // Help sent into a full disk or a closed pipe is not a success.
  if (!out.flush()) {
    // A stream remembers an earlier failed write, so the test catches both that and a failure that
    // only the flush brings out.
    err << command.name << ": write error\n" << std::flush;
    return kWriteFailedStatus;
  }
  return 0;
}

}  // namespace pel
