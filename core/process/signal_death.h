#pragma once

namespace pel {

// Ends the program by `signalNumber` with the signal's default action, from inside that
// signal's handler, so that the parent sees the status the signal itself gives. Puts the
// default action back, unblocks the signal and raises it again. Async-signal-safe.
void dieOfSignal(int signalNumber) noexcept;

}  // namespace pel
