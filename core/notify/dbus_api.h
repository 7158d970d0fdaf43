#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// The few libdbus-1 functions the desktop notifications call, loaded from the shared library on
// first use, as the iCalendar import loads libical: the programs start, and every other mode
// works, where the library is missing. The declarations are those of libdbus-1's stable ABI
// (dbus/dbus.h), written here so that building needs no D-Bus development files.
namespace pel::notify::dbus {

struct Connection;
struct Message;
using Bool = std::uint32_t;

// DBusError: two texts, a word of flags and a pointer, filled in by dbus_error_init.
struct Error {
  const char* name = nullptr;
  const char* message = nullptr;
  unsigned int flags = 0;
  void* padding = nullptr;
};
// DBusMessageIter: opaque, 72 bytes on 64-bit systems; room to spare.
struct alignas(8) MessageIter {
  unsigned char opaque[128] = {};
};

inline constexpr int kSessionBus = 0;  // DBUS_BUS_SESSION
inline constexpr int kTypeString = 's';
inline constexpr int kTypeUint32 = 'u';
inline constexpr int kTypeInt32 = 'i';
inline constexpr int kTypeArray = 'a';
inline constexpr int kTypeInvalid = 0;
inline constexpr int kMessageMethodCall = 1;
inline constexpr unsigned kNameDoNotQueue = 4;
inline constexpr int kPrimaryOwner = 1;

#define PEL_DBUS_FUNCTIONS(X)                                                                   \
  X(dbus_error_init, void(Error*))                                                              \
  X(dbus_error_free, void(Error*))                                                              \
  X(dbus_error_is_set, Bool(const Error*))                                                      \
  X(dbus_bus_get_private, Connection*(int, Error*))                                             \
  X(dbus_connection_open_private, Connection*(const char*, Error*))                             \
  X(dbus_bus_register, Bool(Connection*, Error*))                                               \
  X(dbus_bus_request_name, int(Connection*, const char*, unsigned, Error*))                     \
  X(dbus_connection_set_exit_on_disconnect, void(Connection*, Bool))                            \
  X(dbus_connection_close, void(Connection*))                                                   \
  X(dbus_connection_unref, void(Connection*))                                                   \
  X(dbus_connection_read_write, Bool(Connection*, int))                                         \
  X(dbus_connection_pop_message, Message*(Connection*))                                         \
  X(dbus_connection_send, Bool(Connection*, Message*, std::uint32_t*))                          \
  X(dbus_connection_flush, void(Connection*))                                                   \
  X(dbus_connection_send_with_reply_and_block, Message*(Connection*, Message*, int, Error*))    \
  X(dbus_message_new_method_call, Message*(const char*, const char*, const char*, const char*)) \
  X(dbus_message_new_method_return, Message*(Message*))                                         \
  X(dbus_message_new_error, Message*(Message*, const char*, const char*))                       \
  X(dbus_message_is_method_call, Bool(Message*, const char*, const char*))                      \
  X(dbus_message_unref, void(Message*))                                                         \
  X(dbus_message_iter_init, Bool(Message*, MessageIter*))                                       \
  X(dbus_message_iter_next, Bool(MessageIter*))                                                 \
  X(dbus_message_iter_get_arg_type, int(MessageIter*))                                          \
  X(dbus_message_iter_get_basic, void(MessageIter*, void*))                                     \
  X(dbus_message_iter_init_append, void(Message*, MessageIter*))                                \
  X(dbus_message_iter_append_basic, Bool(MessageIter*, int, const void*))                       \
  X(dbus_message_iter_open_container, Bool(MessageIter*, int, const char*, MessageIter*))       \
  X(dbus_message_iter_close_container, Bool(MessageIter*, MessageIter*))

struct Api {
#define PEL_DBUS_POINTER(name, type) std::add_pointer_t<type> name = nullptr;
  PEL_DBUS_FUNCTIONS(PEL_DBUS_POINTER)
#undef PEL_DBUS_POINTER
};

// The loaded library, or nullptr when it cannot be loaded; loaded once, on the first call.
const Api* api();
// Why api() gave nullptr, in the loader's words; empty when it loaded.
const std::string& loadFailure();

}  // namespace pel::notify::dbus
