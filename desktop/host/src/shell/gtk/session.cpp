#include "shell/gtk/session.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace velmo::shell::gtk {

namespace {

// RequestName's flag and answers, as D-Bus numbers them.
constexpr guint32 DO_NOT_QUEUE = 4;
constexpr guint32 PRIMARY_OWNER = 1;
constexpr guint32 ALREADY_OWNER = 4;

Result<bool> claim_lock(const std::string& package_name) {
  const std::string folder = g_get_user_runtime_dir();
  const std::string path = folder + "/" + package_name + ".lock";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return fail("cannot make " + folder + ": " + g_strerror(errno));
  // Never closed: the lock goes with the process, however it ends.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot open " + path + ": " + g_strerror(errno));
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return false;
  return fail("cannot lock " + path + ": " + g_strerror(error));
}

}  // namespace

Result<bool> claim_session(const std::string& bus_name, const std::string& package_name) {
  g_autoptr(GError) error = nullptr;
  // The shared connection, never released: the name is ours while it is open. (The tray's menu
  // uses the same connection.)
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return claim_lock(package_name);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return fail("the session bus refused the name " + bus_name + ": " + error->message);
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  return answer == PRIMARY_OWNER || answer == ALREADY_OWNER;
}

}  // namespace velmo::shell::gtk
