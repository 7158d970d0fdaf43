/*
 * Sends notifications over the session bus as blocking Notify calls. desktopTelling() loads the
 * library and opens one private connection, and either failure gives a sentence in place of a
 * teller. The teller it returns shares that connection across its calls: notify() makes the texts
 * fit for the bus with busText(), builds the message, sends it and waits for the reply. Its result
 * is empty on success and a reason otherwise.
 */
#include "core/notify/desktop_teller.h"

#include <memory>

#include "core/notify/dbus_api.h"
#include "core/text/glyphs.h"
#include "core/text/text.h"

namespace pel::notify {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The longest one notification can hold up the pass waiting for its reply: 10 seconds.
constexpr int kReplyWaitMilliseconds = 10000;
constexpr const char* kInstead =
    "; use --notify-command=PROGRAM instead, such as --notify-command=notify-send";

// Prefers the message and falls back to the error's name when the message is missing or empty. The
// text is copied, so call this before dbus_error_free, which releases both.
std::string errorText(const dbus::Error& error) {
  std::string text = error.message != nullptr ? error.message : "";
  if (error.name != nullptr && text.empty()) text = error.name;
  return text::shownSafely(text);
}

// The session bus connection, closed when the pass is done.
struct Bus {
  Bus(const dbus::Api* api, dbus::Connection* connection) : api(api), connection(connection) {}
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  const dbus::Api* api;
  dbus::Connection* connection;
  // libdbus wants a private connection closed explicitly before its last reference is dropped, so
  // the order of these two calls matters.
  ~Bus() {
    api->dbus_connection_close(connection);
    api->dbus_connection_unref(connection);
  }
};

std::string notify(const dbus::Api& api, dbus::Connection* connection, const std::string& appName,
                   const Notification& notification) {
  dbus::Message* call = api.dbus_message_new_method_call(kService, kPath, kService, "Notify");
  if (call == nullptr) return "out of memory";
  const std::string app = busText(appName, false);
  const std::string summary = busText(notification.summary, false);
  const std::string body = busText(notification.body, true);
  // append_basic takes the address of the value, which for a string is the address of a char
  // pointer; hence these named pointers, whose strings must live until the message is built.
  const char* appText = app.c_str();
  const char* icon = "";
  const char* summaryText = summary.c_str();
  const char* bodyText = body.c_str();
  // 0 replaces no earlier notification, so each call shows a new one.
  const std::uint32_t replaces = 0;
  // -1 leaves the time it stays on screen to the notification service.
  const std::int32_t expires = -1;
  dbus::MessageIter arguments;
  dbus::MessageIter actions;
  dbus::MessageIter hints;
  api.dbus_message_iter_init_append(call, &arguments);
  // The order and types must match Notify's signature, susssasa{sv}i: application, replaced id,
  // icon, summary, body, actions, hints, expiry. Actions and hints are empty arrays, but still
  // have to be opened and closed to be present. The chain stops at the first append that fails,
  // which happens when memory runs out.
  const bool built = api.dbus_message_iter_append_basic(&arguments, dbus::kTypeString, &appText) &&
                     api.dbus_message_iter_append_basic(&arguments, dbus::kTypeUint32, &replaces) &&
                     api.dbus_message_iter_append_basic(&arguments, dbus::kTypeString, &icon) &&
                     api.dbus_message_iter_append_basic(&arguments, dbus::kTypeString, &summaryText) &&
                     api.dbus_message_iter_append_basic(&arguments, dbus::kTypeString, &bodyText) &&
                     api.dbus_message_iter_open_container(&arguments, dbus::kTypeArray, "s", &actions) &&
                     api.dbus_message_iter_close_container(&arguments, &actions) &&
                     api.dbus_message_iter_open_container(&arguments, dbus::kTypeArray, "{sv}", &hints) &&
                     api.dbus_message_iter_close_container(&arguments, &hints) &&
                     api.dbus_message_iter_append_basic(&arguments, dbus::kTypeInt32, &expires);
  if (!built) {
    api.dbus_message_unref(call);
    return "out of memory";
  }
  dbus::Error error;
  api.dbus_error_init(&error);
  // An error reply comes back as nullptr with `error` filled in, just as a timeout or a lost
  // connection does, so one check covers them all.
  dbus::Message* reply =
      api.dbus_connection_send_with_reply_and_block(connection, call, kReplyWaitMilliseconds, &error);
  // Sending does not take over the caller's reference, so it is dropped here whatever the outcome.
  api.dbus_message_unref(call);
  if (reply == nullptr) {
    std::string reason = "the desktop's notification service refused it: " + errorText(error);
    api.dbus_error_free(&error);
    return reason;
  }
  api.dbus_message_unref(reply);
  return {};
}

}  // namespace

// Control characters are made visible first, then one pass escapes markup and repairs the
// encoding. Since output is never read again, the "&" of an entity is not escaped twice: with
// markup, "a<b & c" becomes "a&lt;b &amp; c".
std::string busText(std::string_view text, bool markup) {
  const std::string shown = text::shownSafely(text);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size();) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte < 0x80) {
      if (markup && byte == '&') {
        out += "&amp;";
      } else if (markup && byte == '<') {
        out += "&lt;";
      } else if (markup && byte == '>') {
        out += "&gt;";
      } else {
        out += shown[i];
      }
      ++i;
      continue;
    }
    const std::size_t length = glyphs::sequenceLength(shown, i);
    // Only the one bad byte is replaced and the scan resumes at the next, so valid characters
    // after it are kept.
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      out.append(shown, i, length);
      i += length;
    }
  }
  return out;
}

Telling desktopTelling(std::string appName) {
  const dbus::Api* api = dbus::api();
  if (api == nullptr) {
    return {{},
            "desktop notifications need the D-Bus library libdbus-1, which cannot be loaded (" +
                text::shownSafely(dbus::loadFailure()) + ")" + kInstead};
  }
  dbus::Error error;
  api->dbus_error_init(&error);
  dbus::Connection* connection = api->dbus_bus_get_private(dbus::kSessionBus, &error);
  if (connection == nullptr) {
    std::string sentence =
        "there is no session bus to send desktop notifications through (" + errorText(error) + ")" + kInstead;
    api->dbus_error_free(&error);
    return {{}, sentence};
  }
  // A bus that goes away ends the pass's notifications, not the program.
  api->dbus_connection_set_exit_on_disconnect(connection, 0);
  // std::function needs a callable that can be copied and Bus cannot be, so copies of the teller
  // share it; the connection closes when the last copy goes.
  auto bus = std::make_shared<Bus>(api, connection);
  return {[bus, appName = std::move(appName)](const Notification& notification) {
            return notify(*bus->api, bus->connection, appName, notification);
          },
          ""};
}

}  // namespace pel::notify
