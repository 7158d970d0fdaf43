#pragma once

namespace pel {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later becomes its standard input (and its bytes keys) or its output. The first
// thing a program's main does.
void openClosedStandardDescriptors() noexcept;

}  // namespace pel
