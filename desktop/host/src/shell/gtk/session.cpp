#include "shell/gtk/session.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velmo::shell::gtk {

namespace {

// RequestName's flag and answers, as D-Bus numbers them.
constexpr guint32 DO_NOT_QUEUE = 4;
constexpr guint32 PRIMARY_OWNER = 1;
constexpr guint32 ALREADY_OWNER = 4;

// What one way of claiming the session came to.
struct Claim {
  enum Outcome { held, taken, not_made } outcome;
  std::string why;  // when not made
};

Claim claim_lock(const std::string& package_name) {
  const std::string folder = g_get_user_runtime_dir();
  const std::string path = folder + "/" + package_name + ".lock";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return {Claim::not_made, "cannot make " + folder + ": " + g_strerror(errno)};
  // Never closed: the lock goes with the process, however it ends.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {Claim::not_made, "cannot open " + path + ": " + g_strerror(errno)};
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {Claim::held, {}};
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return {Claim::taken, {}};
  return {Claim::not_made, "cannot lock " + path + ": " + g_strerror(error)};
}

Claim claim_bus_name(const std::string& bus_name) {
  g_autoptr(GError) error = nullptr;
  // The shared connection, never released: the name is ours while it is open. (The tray's menu
  // uses the same connection.)
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return {Claim::not_made, std::string("no session bus: ") + error->message};
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply)
    return {Claim::not_made, "the session bus refused the name " + bus_name + ": " + error->message};
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  return {answer == PRIMARY_OWNER || answer == ALREADY_OWNER ? Claim::held : Claim::taken, {}};
}

}  // namespace

Result<bool> claim_session(const std::string& bus_name, const std::string& package_name) {
  // A start with a bus and one without must see each other, so every start claims both ways
  // that it can, the lock first: a pet that holds it is found without asking the bus.
  const Claim lock = claim_lock(package_name);
  if (lock.outcome == Claim::taken) return false;
  const Claim name = claim_bus_name(bus_name);
  if (name.outcome == Claim::taken) return false;
  if (lock.outcome == Claim::held || name.outcome == Claim::held) return true;
  return fail(lock.why + "; " + name.why);
}

}  // namespace velmo::shell::gtk
