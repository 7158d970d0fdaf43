#pragma once

#include <filesystem>

namespace pel::testing {

// The build's own installation into `prefix`, as `cmake --install BUILD --prefix PREFIX` makes
// it (the build is the folder above PEL_BIN_DIR). Gives the folder of the systemd user units,
// PREFIX/lib/systemd/user. Throws when the installation fails.
std::filesystem::path installedInto(const std::filesystem::path& prefix);

}  // namespace pel::testing
