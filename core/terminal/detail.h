#pragma once

// Internals shared by the terminal module's sources.
namespace pel::terminal::detail {

// The "colors" capability of the terminal TERM names, without taking the terminal over: 0 when
// its description has none, -1 when there is no description.
int terminfoColours();

}  // namespace pel::terminal::detail
