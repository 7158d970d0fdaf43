#include "core/ical/libical_api.h"

#include <dlfcn.h>

namespace pel::ical::detail {

namespace {

std::string& loadFailure() {
  static std::string failure;
  return failure;
}

const LibicalApi* load() {
  void* const library = ::dlopen(PEL_LIBICAL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    loadFailure() = reason != nullptr ? reason : PEL_LIBICAL_SONAME ": cannot be loaded";
    return nullptr;
  }
  static LibicalApi api;
  bool complete = true;
#define PEL_LIBICAL_RESOLVE(name)                                                                 \
  api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                        \
  if (complete && api.name == nullptr) loadFailure() = PEL_LIBICAL_SONAME ": no function " #name; \
  complete = complete && api.name != nullptr;
  PEL_LIBICAL_FUNCTIONS(PEL_LIBICAL_RESOLVE)
#undef PEL_LIBICAL_RESOLVE
  if (!complete) return nullptr;
  // A malformed calendar must give an error value to look at, never an abort.
  api.icalerror_set_errors_are_fatal(0);
  return &api;
}

}  // namespace

const std::string& libicalLoadFailure() {
  libical();
  return loadFailure();
}

const LibicalApi* libical() {
  // The library stays loaded for the rest of the run; loading it is the program's one
  // lasting state here, and it never changes after the first call.
  static const LibicalApi* const loaded = load();
  return loaded;
}

}  // namespace pel::ical::detail
