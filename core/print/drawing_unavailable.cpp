// A build without cairo's and pango's headers: nothing can be drawn, and printCalendar says
// what to install before it would ask for a drawing.
#include <cerrno>

#include "core/errors/runtime_error.h"
#include "core/print/drawing.h"

namespace pel::print {
namespace {

[[noreturn]] void notBuilt() {
  throw RuntimeError(error_number::kIllegalFunctionCall, "built without printing support", ENOSYS);
}

}  // namespace

bool drawingAvailable() { return false; }
std::string drawingUnavailableReason() { return "built without cairo and pango"; }
TextMeasure pangoMeasure() { notBuilt(); }
std::string pdfOf(const std::vector<Page>&) { notBuilt(); }
std::string pngOf(const Page&, double) { notBuilt(); }

}  // namespace pel::print
