/*
 * Prepares the "cat" window and the tray once the shell is ready, then starts the cursor feed on a
 * thread that is never joined. spawn can be replaced by the caller; spawn_detached turns
 * std::thread's system_error into a failed Status carrying the system's message.
 */
#include "app/setup.h"

#include <system_error>
#include <thread>

#include "app/cursor_feed.h"
#include "app/fit.h"
#include "app/tray.h"

namespace velmo {

Status spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return fail(e.code().message());
  }
  return ok();
}

Status setup(shell::App& app, const Spawn& spawn) {
  (void)app.set_activation_policy(shell::ActivationPolicy::accessory);
  shell::WindowHandle window = app.window("cat");
  if (!window) return fail("cat window");
  fit(*window);
  // Placed and click-through before it first shows.
  (void)window->set_click_through(true);
  (void)window->set_all_desktops(true);
  (void)window->show();

  // A failed menu or tray stops setup before the cursor feed is started.
  auto menu = build_menu(app);
  if (!menu) return menu.error();
  if (auto tray = create_tray(app, std::move(menu.value())); !tray) return tray.error();

  // app is captured by reference and the window handle by value; cursor_feed never returns, so the
  // thread keeps using both.
  auto started = spawn([&app, window] { cursor_feed(app, window); });
  if (!started) return fail("failed to spawn thread: " + started.error().message);
  return ok();
}

}  // namespace velmo
