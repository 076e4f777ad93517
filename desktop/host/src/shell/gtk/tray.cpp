// The status-bar icon: an app indicator whose menu is exported over D-Bus.
#include "shell/gtk/tray.h"

#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include <cctype>
#include <iostream>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/icon.h"
#include "shell/gtk/owned.h"
#include "shell/gtk/x11.h"

namespace velmo::shell::gtk {

namespace {

struct MenuChoice {
  GtkShell* shell;
  MenuHandler handler;
  std::string id;
};

// A private folder for the tray picture: in the runtime folder, else the cache folder, else a
// new one in the temporary folder (shared with other users, so never a fixed name there).
Result<std::string> picture_folder(const std::string& folder_name) {
  std::string tried;
  for (const char* base : {g_get_user_runtime_dir(), g_get_user_cache_dir()}) {
    const std::string folder = std::string(base) + "/" + folder_name;
    if (tried.find(folder + ":") != std::string::npos) continue;  // runtime falls back to cache
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) return folder;
    tried += folder + ": " + g_strerror(errno) + "; ";
  }
  const std::string pattern = folder_name + "-XXXXXX";
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* made = g_dir_make_tmp(pattern.c_str(), &error);
  if (made) return std::string(made);
  return fail("cannot make a folder for the tray picture: " + tried + error->message);
}

// The indicator takes a picture file, so the icon's pixels go to a PNG.
Result<std::string> write_icon(const std::string& folder_name, const std::string& id,
                               const Icon& icon) {
  Owned<GdkPixbuf> pixbuf = icon_pixbuf(icon);
  if (!pixbuf)
    return fail("the tray picture is not " + std::to_string(icon.width) + "x" +
                std::to_string(icon.height) + " RGBA");
  auto folder = picture_folder(folder_name);
  if (!folder) return folder.error();
  // One picture per process: an instance that ends removes its own only.
  const std::string path = folder.value() + "/" + id + "-" + std::to_string(getpid()) + ".png";
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", &error, nullptr))
    return fail("cannot write " + path + ": " + error->message);
  return path;
}

// Without a status-bar host the icon and its menu, the only way to feed, edit or quit, are
// nowhere to be seen: say so once on stderr at once, and how to end the pet instead. The indicator
// registers itself whenever a host turns up.
struct NoHost {
  std::string product;
  bool watcher = false;  // a StatusNotifierWatcher owns its name
  bool no_bus = false;   // there is no session bus at all
  bool said = false;
};

std::string no_host_words(const std::string& name) {
  return "nothing on this desktop shows status-bar icons (no StatusNotifierWatcher on the session "
         "bus, no system tray), so " +
         name +
         "'s menu (feed, wand, look, quit) cannot be opened until one starts (on GNOME: install "
         "Debian's gnome-shell-extension-appindicator, turn it on in Extensions and log in "
         "again); to end " +
         name + " meanwhile: kill " + std::to_string(getpid()) +
         " (or Ctrl+C where it was started)";
}

// Started from a launcher, nobody reads stderr: a host still missing a while after start is also
// told as one desktop notification, when a notification service runs (plain GNOME has one).
constexpr guint NOTIFY_AFTER_S = 5;

// GNOME shows a notification as its summary and one line of its body, cut to fit: in a banner at
// about 55 characters, in its message list at about 28 of the summary and 40 of the body. Their
// starts carry the way to end the pet and the remedy; the rest only explains.
std::string no_host_summary(const std::string& name) {
  return "kill " + std::to_string(getpid()) + " quits " + name;
}

std::string no_host_body(const std::string& name) {
  return "gnome-shell-extension-appindicator shows " + name +
         "'s menu\non GNOME: install it, turn it on in Extensions and log in again. Nothing on this "
         "desktop shows status-bar icons (no StatusNotifierWatcher, no system tray); the menu's "
         "icon comes as soon as something does.";
}

void notify_no_host(const NoHost& h) {
  Owned<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)};
  if (!bus) return;
  const char* no_actions[] = {nullptr};
  // Sent only to a service already running; without one there is nothing to show it.
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susss^as@a{sv}i)", h.product.c_str(), 0u, "",
                    no_host_summary(h.product).c_str(), no_host_body(h.product).c_str(),
                    no_actions, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

void tell_when_no_host(const std::string& product) {
  auto* h = new NoHost{product};  // for the life of the process, as the watch
  g_bus_watch_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<NoHost*>(data)->watcher = true;
      },
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto& h = *static_cast<NoHost*>(data);
        h.watcher = false;
        h.no_bus = !bus;
        if (h.said || x11::has_system_tray(gdk_display_get_default())) return;
        h.said = true;
        const std::string& name = h.product;
        if (bus)
          std::cerr << "no status-bar host: " << no_host_words(name) << '\n';
        else
          std::cerr << "no session bus: status-bar icons are offered over the session bus, and "
                       "there is none (DBUS_SESSION_BUS_ADDRESS), nor a system tray, so "
                    << name << "'s menu (feed, wand, look, quit) cannot be shown; to end " << name
                    << ": kill " << getpid() << " (or Ctrl+C where it was started)\n";
      },
      h, nullptr);
  g_timeout_add_seconds(NOTIFY_AFTER_S,
                        [](gpointer data) -> gboolean {
                          auto& h = *static_cast<NoHost*>(data);
                          if (!h.watcher && !h.no_bus &&
                              !x11::has_system_tray(gdk_display_get_default()))
                            notify_no_host(h);
                          return G_SOURCE_REMOVE;
                        },
                        h);
}

// A new menu, not yet owned (floating): the indicator takes it.
GtkMenu* make_menu(GtkShell& shell, const TrayIcon& tray) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : tray.menu.items) {
    if (item.separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(entry, item.enabled);
    g_signal_connect_data(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                            auto* c = static_cast<MenuChoice*>(data);
                            if (c->handler) c->handler(*c->shell, c->id);
                          }),
                          new MenuChoice{&shell, tray.on_menu, item.id},
                          delete_closure_data<MenuChoice>, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  return GTK_MENU(menu);
}

// The icon for as long as the process lives: never released, on purpose, as the icon and its menu
// are the pet's only controls.
struct Tray {
  GtkShell* shell;
  TrayIcon tray;
  std::string indicator_id;
  std::string picture;
  AppIndicator* indicator = nullptr;
  bool watcher = false;  // a StatusNotifierWatcher owns its name
  guint check = 0;       // the pending look at the indicator's connection
  int fresh = 0;         // indicators made in place of unconnected ones
};

AppIndicator* make_indicator(Tray& t) {
  AppIndicator* indicator = app_indicator_new(t.indicator_id.c_str(), t.picture.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return nullptr;
  app_indicator_set_icon_full(indicator, t.picture.c_str(), t.tray.tooltip.c_str());
  app_indicator_set_title(indicator, t.tray.tooltip.c_str());
  app_indicator_set_menu(indicator, make_menu(*t.shell, t.tray));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return indicator;
}

// The indicator library loses its registration when the watcher's name turns up before its own
// connection to the session bus is ready (a race a busy machine loses at start-up, with a
// "g_dbus_proxy_new: assertion" CRITICAL): it never makes its proxy of the watcher, and so stays
// unregistered, without an icon, for as long as that watcher runs. An indicator still not
// connected a while after a watcher is there is replaced by a fresh one.
constexpr guint CONNECT_GRACE_S = 2;
constexpr int MAX_FRESH = 5;

void look_again(Tray& t);

gboolean check_connected(gpointer data) {
  auto& t = *static_cast<Tray*>(data);
  t.check = 0;
  if (!t.watcher || !t.indicator) return G_SOURCE_REMOVE;
  gboolean connected = FALSE;
  g_object_get(t.indicator, "connected", &connected, nullptr);
  if (connected) return G_SOURCE_REMOVE;
  if (t.fresh >= MAX_FRESH) {
    std::cerr << "velmo: the status-bar icon did not connect to the status-bar host after "
              << MAX_FRESH << " tries\n";
    return G_SOURCE_REMOVE;
  }
  ++t.fresh;
  // The lost indicator still holds its D-Bus object path (and a reference the library leaked):
  // disposing of it frees the path for the fresh one.
  g_object_run_dispose(G_OBJECT(t.indicator));
  g_object_unref(t.indicator);
  t.indicator = make_indicator(t);
  if (t.indicator)
    look_again(t);
  else
    std::cerr << "velmo: cannot create the tray icon " << t.tray.id << " again\n";
  return G_SOURCE_REMOVE;
}

void look_again(Tray& t) {
  if (t.check == 0) t.check = g_timeout_add_seconds(CONNECT_GRACE_S, check_connected, &t);
}

void keep_connected(Tray& t) {
  g_bus_watch_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto& t = *static_cast<Tray*>(data);
        t.watcher = true;
        look_again(t);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto& t = *static_cast<Tray*>(data);
        t.watcher = false;
        if (t.check != 0) g_source_remove(t.check);
        t.check = 0;
      },
      &t, nullptr);
}

}  // namespace

Status make_tray_icon(GtkShell& shell, TrayIcon tray) {
  if (tray.id.empty()) return fail("a tray icon needs an id");
  const std::string& package = shell.context().package_name;
  auto picture = write_icon(package, tray.id, tray.picture);
  if (!picture) return picture.error();
  shell.set_tray_picture(picture.value());

  // The indicator's id names its D-Bus object: /org/ayatana/NotificationItem/<package>_<id>.
  std::string indicator_id = package + "_" + tray.id;
  auto* t = new Tray{&shell, std::move(tray), std::move(indicator_id), picture.value()};
  t->indicator = make_indicator(*t);
  if (!t->indicator) {
    const std::string id = t->tray.id;
    delete t;
    return fail("cannot create the tray icon " + id);
  }
  keep_connected(*t);
  tell_when_no_host(shell.context().product_name);
  return ok();
}

}  // namespace velmo::shell::gtk
