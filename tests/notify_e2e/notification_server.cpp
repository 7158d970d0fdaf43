/*
 * Gives tests a private D-Bus session bus and a notification service on it that records what it is
 * sent. SessionBus starts the daemon on a socket in the given folder, and NotificationServer
 * connects to that address from its own thread, claims the service name and answers Notify calls
 * until it is destroyed. The mutex guards what that thread shares with the test: the start-up
 * flags and the list of received notifications.
 */
#include "tests/notify_e2e/notification_server.h"

#include <chrono>

#include "core/notify/dbus_api.h"

namespace pel::testing {
namespace {

using namespace std::chrono_literals;
namespace dbus = notify::dbus;

constexpr auto kPatience = 20s;
constexpr const char* kName = "org.freedesktop.Notifications";

}  // namespace

SessionBus::SessionBus(const std::filesystem::path& folder) {
  const std::filesystem::path socket = folder / "bus";
  address_ = "unix:path=" + socket.string();
  PipedProgram run;
  run.program = "/usr/bin/dbus-daemon";
  // With --nofork the daemon stays the very process started here, so the destructor's kill()
  // reaches it.
  run.arguments = {"--session", "--address=" + address_, "--nofork", "--nopidfile"};
  run.today = kRealClock;
  run.outputTo = (folder / "bus.out").string();
  run.errorsTo = (folder / "bus.err").string();
  daemon_ = std::make_unique<BackgroundProgram>(run);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  // A daemon that never makes its socket leaves running_ false once the patience runs out; nothing
  // is thrown.
  running_ = std::filesystem::exists(socket);
}

SessionBus::~SessionBus() {
  if (daemon_) daemon_->kill();
}

NotificationServer::NotificationServer(const SessionBus& bus) {
  thread_ = std::thread([this, address = bus.address()] { serve(address); });
  std::unique_lock lock(mutex_);
  // Returns as soon as serve() has either claimed the name or given up, since started_ is set in
  // both cases; ready_ tells which.
  changed_.wait_for(lock, kPatience, [this] { return started_; });
}

NotificationServer::~NotificationServer() {
  // Has to come before the join: serve() leaves its loop only when it sees stop_, which it looks
  // at again after waiting at most about 20 ms for traffic.
  stop_ = true;
  thread_.join();
}

std::vector<ReceivedNotification> NotificationServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void NotificationServer::serve(const std::string& address) {
  const dbus::Api* api = dbus::api();
  dbus::Connection* connection = nullptr;
  bool owner = false;
  if (api != nullptr) {
    dbus::Error error;
    api->dbus_error_init(&error);
    connection = api->dbus_connection_open_private(address.c_str(), &error);
    if (connection != nullptr && api->dbus_bus_register(connection, &error)) {
      // Losing the bus must not end the whole test process.
      api->dbus_connection_set_exit_on_disconnect(connection, 0);
      // Without queueing, a name that is already taken fails at once instead of being granted at
      // some later time.
      owner =
          api->dbus_bus_request_name(connection, kName, dbus::kNameDoNotQueue, &error) == dbus::kPrimaryOwner;
    }
    if (api->dbus_error_is_set(&error)) api->dbus_error_free(&error);
  }
  {
    std::lock_guard lock(mutex_);
    started_ = true;
    ready_ = owner;
  }
  changed_.notify_all();
  if (!owner) {
    if (connection != nullptr) {
      // A private connection has to be closed by its owner before the last reference is dropped.
      api->dbus_connection_close(connection);
      api->dbus_connection_unref(connection);
    }
    return;
  }
  std::uint32_t id = 0;
  while (!stop_) {
    api->dbus_connection_read_write(connection, 20);
    while (dbus::Message* message = api->dbus_connection_pop_message(connection)) {
      if (api->dbus_message_is_method_call(message, kName, "Notify")) {
        ReceivedNotification received;
        dbus::MessageIter arguments;
        std::vector<std::string> texts;
        // Only top-level arguments are visited, so strings inside the actions and hints arrays are
        // not counted. That leaves four: application name, icon, summary and body, hence the
        // indexes 0, 2 and 3 below. The one Int32 is the expiry time.
        if (api->dbus_message_iter_init(message, &arguments)) {
          do {
            const int type = api->dbus_message_iter_get_arg_type(&arguments);
            if (type == dbus::kTypeString) {
              const char* text = nullptr;
              api->dbus_message_iter_get_basic(&arguments, &text);
              texts.emplace_back(text != nullptr ? text : "");
            } else if (type == dbus::kTypeInt32) {
              api->dbus_message_iter_get_basic(&arguments, &received.expires);
            }
          } while (api->dbus_message_iter_next(&arguments));
        }
        if (texts.size() == 4) {
          received.appName = texts[0];
          received.summary = texts[2];
          received.body = texts[3];
        }
        // A test asks for an error reply by putting REFUSE in the summary. The refused
        // notification is still recorded, but uses up no id.
        const bool refuse = received.summary.find("REFUSE") != std::string::npos;
        dbus::Message* reply = refuse
                                   ? api->dbus_message_new_error(message, "org.freedesktop.DBus.Error.Failed",
                                                                 "this service refuses it")
                                   : api->dbus_message_new_method_return(message);
        if (!refuse) {
          const std::uint32_t next = ++id;
          dbus::MessageIter out;
          api->dbus_message_iter_init_append(reply, &out);
          api->dbus_message_iter_append_basic(&out, dbus::kTypeUint32, &next);
        }
        {
          // Recorded before the reply goes out, so a caller that has its answer can rely on
          // received() holding the notification.
          std::lock_guard lock(mutex_);
          received_.push_back(received);
        }
        api->dbus_connection_send(connection, reply, nullptr);
        api->dbus_connection_flush(connection);
        api->dbus_message_unref(reply);
      }
      api->dbus_message_unref(message);
    }
  }
  api->dbus_connection_close(connection);
  api->dbus_connection_unref(connection);
}

}  // namespace pel::testing
