#pragma once

namespace pel {

// Removes the temporary files of the writes in progress, with async-signal-safe calls only:
// what a handler of a signal that ends the program calls before it ends it. The writes
// themselves do the same for such signals while the program leaves them their default action.
void removeTemporaryFilesOnSignal() noexcept;

}  // namespace pel
