#include "core/terminal/curses_api.h"

#include <dlfcn.h>
#include <term.h>

#include <type_traits>

namespace pel::terminal::detail {

static_assert(std::is_same_v<decltype(CursesApi::setupterm), decltype(&::setupterm)>);
static_assert(std::is_same_v<decltype(CursesApi::del_curterm), decltype(&::del_curterm)>);
static_assert(std::is_same_v<decltype(CursesApi::cur_term), decltype(&::cur_term)>);

namespace {

std::string& loadFailure() {
  static std::string failure;
  return failure;
}

const CursesApi* load() {
  void* const library = ::dlopen(PEL_CURSES_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    loadFailure() = reason != nullptr ? reason : PEL_CURSES_SONAME ": cannot be loaded";
    return nullptr;
  }
  static CursesApi api;
  bool complete = true;
  // The terminfo names are found in the terminfo library the ncurses library depends on.
  const auto resolve = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(::dlsym(library, name));
    if (complete && pointer == nullptr) loadFailure() = std::string(PEL_CURSES_SONAME ": no ") + name;
    complete = complete && pointer != nullptr;
  };
#define PEL_CURSES_RESOLVE(name) resolve(api.name, #name);
  PEL_CURSES_FUNCTIONS(PEL_CURSES_RESOLVE)
  PEL_CURSES_VARIABLES(PEL_CURSES_RESOLVE)
#undef PEL_CURSES_RESOLVE
  resolve(api.setupterm, "setupterm");
  resolve(api.del_curterm, "del_curterm");
  resolve(api.cur_term, "cur_term");
  return complete ? &api : nullptr;
}

}  // namespace

const CursesApi* cursesLibrary() {
  // Loaded for the rest of the run, the one lasting state here, which never changes after the
  // first call.
  static const CursesApi* const loaded = load();
  return loaded;
}

const std::string& cursesLoadFailure() {
  cursesLibrary();
  return loadFailure();
}

}  // namespace pel::terminal::detail
