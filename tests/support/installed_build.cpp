/*
 * Runs cmake's install step on the build tree and hands back the unit folder under the prefix.
 */
#include "tests/support/installed_build.h"

#include <cstdlib>
#include <stdexcept>

#include "core/errors/exit_status.h"
#include "tests/support/process_run.h"

namespace pel::testing {

std::filesystem::path installedInto(const std::filesystem::path& prefix) {
  const char* bin = std::getenv("PEL_BIN_DIR");
  if (bin == nullptr) throw std::runtime_error("PEL_BIN_DIR is not set");
  // PEL_BIN_DIR must not end in a slash: the parent of /b/bin is /b, but that of /b/bin/ is
  // /b/bin.
  const ToolRun install = runTool(
      {"cmake", "--install", std::filesystem::path(bin).parent_path().string(), "--prefix", prefix.string()});
  if (install.status != exit_status::kSucceeded)
    throw std::runtime_error("cmake --install failed:\n" + install.output);
  return prefix / "lib" / "systemd" / "user";
}

}  // namespace pel::testing
