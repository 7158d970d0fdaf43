/*
 * Opens libdbus-1 at run time and fills a table of function pointers by name, once per process.
 * api() hands the table out only when each listed function was found. loadFailure() reads the same
 * kept result, so either may be called first.
 */
#include "core/notify/dbus_api.h"

#include <dlfcn.h>

#include <mutex>

namespace pel::notify::dbus {
namespace {

constexpr const char* kLibrary = "libdbus-1.so.3";

struct Loaded {
  Api api;
  bool ok = false;
  std::string failure;
};

Loaded load() {
  Loaded loaded;
  // The handle is kept open on success, since the pointers are valid only while the library stays
  // loaded.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded.failure = why != nullptr ? why : kLibrary;
    return loaded;
  }
  // A missing function does not stop the lookups, so `failure` names the last one missing.
  bool complete = true;
  // NOLINTBEGIN(bugprone-macro-parentheses): `type` is a type, which no parentheses may hold
#define PEL_DBUS_LOAD(name, type)                                                        \
  loaded.api.name = reinterpret_cast<std::add_pointer_t<type>>(::dlsym(library, #name)); \
  if (loaded.api.name == nullptr) {                                                      \
    complete = false;                                                                    \
    loaded.failure = std::string(kLibrary) + " has no " #name;                           \
  }
  // NOLINTEND(bugprone-macro-parentheses)
  PEL_DBUS_FUNCTIONS(PEL_DBUS_LOAD)
#undef PEL_DBUS_LOAD
  loaded.ok = complete;
  return loaded;
}

const Loaded& loaded() {
  // A failed load is kept too and not tried again.
  static const Loaded library = load();
  return library;
}

}  // namespace

const Api* api() { return loaded().ok ? &loaded().api : nullptr; }
const std::string& loadFailure() { return loaded().failure; }

}  // namespace pel::notify::dbus
