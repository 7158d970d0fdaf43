/*
 * Opens the cairo and pango libraries at run time and fills a table of function pointers from
 * them. This happens once, on the first request, and the outcome is kept whether good or bad, so a
 * failed load is not tried again. Callers get the table only when every function in it was found.
 */
#include "core/print/pango_cairo_api.h"

#include <dlfcn.h>

namespace pel::print::detail {
namespace {

struct Loaded {
  PangoCairoApi api;
  std::string failure;
  bool complete = false;
};

Loaded load() {
  Loaded loaded;
  // Nothing closes the handles, so the pointers stay valid until the program ends.
  void* const cairo = ::dlopen(PEL_CAIRO_SONAME, RTLD_NOW | RTLD_LOCAL);
  // Skipped when cairo failed, so that dlerror still tells of cairo.
  void* const pango = cairo == nullptr ? nullptr : ::dlopen(PEL_PANGOCAIRO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (cairo == nullptr || pango == nullptr) {
    const char* reason = ::dlerror();
    loaded.failure = reason != nullptr ? reason : "the cairo and pango libraries cannot be loaded";
    return loaded;
  }
  bool complete = true;
// Later names are still looked up after a miss, but only the first missing one is reported.
#define PEL_PRINT_RESOLVE(library, soname, name)                                                   \
  loaded.api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                 \
  if (complete && loaded.api.name == nullptr) loaded.failure = soname ": no function " #name;      \
  complete = complete && loaded.api.name != nullptr;
#define PEL_PRINT_FROM_CAIRO(name) PEL_PRINT_RESOLVE(cairo, PEL_CAIRO_SONAME, name)
#define PEL_PRINT_FROM_PANGO(name) PEL_PRINT_RESOLVE(pango, PEL_PANGOCAIRO_SONAME, name)
  PEL_CAIRO_FUNCTIONS(PEL_PRINT_FROM_CAIRO)
  PEL_PANGO_FUNCTIONS(PEL_PRINT_FROM_PANGO)
#undef PEL_PRINT_FROM_PANGO
#undef PEL_PRINT_FROM_CAIRO
#undef PEL_PRINT_RESOLVE
  loaded.complete = complete;
  return loaded;
}

const Loaded& loadedOnce() {
  static const Loaded loaded = load();
  return loaded;
}

}  // namespace

const PangoCairoApi* pangoCairo() { return loadedOnce().complete ? &loadedOnce().api : nullptr; }
const std::string& pangoCairoLoadFailure() { return loadedOnce().failure; }

}  // namespace pel::print::detail
