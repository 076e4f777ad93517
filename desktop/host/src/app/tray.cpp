/*
 * Builds the status-bar menu from TRAY_MENU and routes menu choices: "refit" re-places the window,
 * "quit" exits with status 0, and every other id goes to the page through send. send emits an id
 * only when shell::is_event_name accepts it, and "settings" also makes the window take clicks and
 * the focus.
 */
#include "app/tray.h"

#include "app/command.h"
#include "app/fit.h"

namespace velmo {

Result<shell::Menu> build_menu(shell::App& app) {
  std::vector<shell::MenuItem> items;
  for (const MenuEntry& entry : TRAY_MENU) {
    // An empty id makes a separator; every other entry is created enabled.
    auto item = entry.id.empty()
                    ? app.create_separator()
                    : app.create_menu_item(std::string(entry.id), std::string(entry.label), true);
    if (!item) return item.error();
    items.push_back(std::move(item.value()));
  }
  return app.create_menu(std::move(items));
}

Status create_tray(shell::App& app, shell::Menu menu) {
  auto icon = app.default_icon();
  if (!icon) return fail("icon");
  shell::TrayIcon tray;
  tray.id = TRAY_ID;
  tray.picture = *icon;
  tray.tooltip = TRAY_TOOLTIP;
  tray.menu = std::move(menu);
  tray.on_menu = on_tray_menu;
  return app.create_tray_icon(std::move(tray));
}

void on_tray_menu(shell::App& app, const std::string& id) {
  if (id == "refit") {
    if (auto window = app.window("cat")) fit(*window);
  } else if (id == "quit") {
    app.exit(0);
  } else {
    send(app, id);
  }
}

void send(shell::App& app, const std::string& id) {
  // Without the "cat" window nothing is sent, not even the event.
  auto window = app.window("cat");
  if (!window) return;
  if (shell::is_event_name(id)) (void)app.emit(id, "null");
  // This runs even when the id was not accepted as an event name.
  if (id == "settings") set_interactive(*window, true);
}

}  // namespace velmo
