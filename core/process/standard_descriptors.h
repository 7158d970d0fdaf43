#pragma once

namespace pel {

// Which of the standard descriptors were closed when the program started (`>&-`).
struct ClosedStandardDescriptors {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later becomes its standard input (and its bytes keys) or its output. The first
// thing a program's main does. Gives which were closed: an output the user closed is not one
// that takes what the program writes, so a run that writes there refuses to start
// (refuseUnwritableOutputs) rather than write into /dev/null and report success.
ClosedStandardDescriptors openClosedStandardDescriptors() noexcept;

}  // namespace pel
