#pragma once

#include <optional>

#include "core/platform/command_options.h"

namespace pel {

// answerCommandOptions on the standard output and error, through streams of its own over the
// two descriptors, so that a program never names std::cout or std::cerr: those start the
// standard iostreams at every run, which took a tenth of a non-interactive start-up.
std::optional<int> answerCommandOptionsOnStandardStreams(const CommandOptions& options,
                                                         const CommandDescription& command);

}  // namespace pel
