#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "core/command_line/command_options.h"
#include "core/process/standard_descriptors.h"

namespace pel {

// The standard input, output and error as streams of their own over the two descriptors, so that a
// program never names std::cout or std::cerr: those start the standard iostreams at every
// run, which took a tenth of a non-interactive start-up. Standard output is buffered and
// flushed when the object goes (or on flush()); standard error goes out at once. A failed
// write fails the stream, so that output sent into a full disk or a closed pipe is reported.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  std::istream& in();
  std::ostream& out();
  std::ostream& err();
  // Flushes the standard output and gives the system's reason (errno) for the first of its
  // writes that failed, 0 when every write went out.
  int outputFailure();

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
  std::unique_ptr<std::istream> in_;
  std::unique_ptr<std::ostream> out_;
  std::unique_ptr<std::ostream> err_;
};

// answerCommandOptions on the standard output and error. A help or version text for a standard
// output that was closed at start-up (`closed`) is reported as not written, with status 1.
std::optional<int> answerCommandOptionsOnStandardStreams(const CommandOptions& options,
                                                         const ReminderProgram& program,
                                                         const ClosedStandardDescriptors& closed);

}  // namespace pel
