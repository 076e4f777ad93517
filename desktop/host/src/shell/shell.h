#pragma once
// The web-view application shell as the app code sees it. Nothing platform-specific here:
// a backend (shell/gtk) implements it, and tests implement it with a fake.
//
// Positions and sizes are physical pixels of the desktop, y downwards.
// Any thread may call any operation: on the main thread it runs at once; from another thread it
// is queued to the main loop, and a query waits for its answer. Every operation can fail.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace velmo {
struct Context;  // the application context (bundle/context.h)
}

namespace velmo::shell {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct WorkArea {
  PhysicalPosition position;
  PhysicalSize size;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  WorkArea work_area;
};

struct CursorPosition {
  double x = 0;
  double y = 0;
};

// Raw 8-bit RGBA, rows from the top.
struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

enum class ActivationPolicy { regular, accessory };

struct MenuItem {
  std::string id;     // empty for a separator
  std::string label;
  bool enabled = true;
  bool separator = false;
};

struct Menu {
  std::vector<MenuItem> items;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // A monitor, none (std::nullopt) or an error.
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_size(PhysicalSize size) = 0;
  virtual Status set_click_through(bool on) = 0;
  virtual Status set_all_desktops(bool on) = 0;
  virtual Status show() = 0;
  virtual Status focus() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;
};

// Copies name the same window.
using WindowHandle = std::shared_ptr<Window>;

// A name that events and page subscriptions may carry: ASCII letters, digits, '-', '/', ':' and
// '_' only, and not empty. The shell refuses any other.
inline bool is_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

class App;
using MenuHandler = std::function<void(App& app, const std::string& id)>;

struct TrayIcon {
  std::string id;
  Icon picture;
  std::string tooltip;
  Menu menu;
  MenuHandler on_menu;
};

class App {
 public:
  virtual ~App() = default;
  // The window of the page view with this label, or null.
  virtual WindowHandle window(std::string_view label) = 0;
  virtual std::optional<Icon> default_icon() = 0;
  virtual Status set_activation_policy(ActivationPolicy policy) = 0;
  virtual Result<MenuItem> create_menu_item(const std::string& id, const std::string& label,
                                            bool enabled) = 0;
  virtual Result<MenuItem> create_separator() = 0;
  virtual Result<Menu> create_menu(std::vector<MenuItem> items) = 0;
  // The icon stays up for the life of the application.
  virtual Status create_tray_icon(TrayIcon tray) = 0;
  // Sends an event to every page listener of that name; the payload is JSON text.
  virtual Status emit(const std::string& event, const std::string& payload_json) = 0;
  // Ends the application in an orderly way; the process exits with this status.
  virtual void exit(int status) = 0;
  virtual Result<CursorPosition> cursor_position() = 0;
  // Checks that what the pages store (the chosen look) can still be written to the disk, and
  // says once on stderr why not when it cannot (a full or read-only disk): the web view writes it
  // in the background and tells nobody when that fails.
  virtual void check_storage() = 0;
};

// One page command that is not served by the shell itself.
class Invocation {
 public:
  virtual ~Invocation() = default;
  virtual const std::string& name() const = 0;
  // The calling page view's window, or an error when it is not a one-page-view window.
  virtual Result<WindowHandle> window() = 0;
  // The named argument's JSON value, or an error when missing.
  virtual Result<nlohmann::json> arg(std::string_view key) = 0;
  // Fulfils the page's pending call with a JSON value, or rejects it with the error's text.
  virtual void respond(Result<nlohmann::json> reply) = 0;
};

// True when the command was recognised (and answered); false lets the shell reject it.
using CommandHandler = std::function<bool(App& app, Invocation& call)>;
// Runs on the main thread each time a window's page has loaded afresh: the first load, a reload
// after its web process died, any later navigation. The new document has replaced the old one.
using PageLoadHandler = std::function<void(App& app, WindowHandle window)>;
// Runs once on the main thread when the loop is ready; a failure stops the application.
// After a successful setup the App stays valid until the process ends: the cursor feed thread
// keeps a reference to it.
using SetupHook = std::function<Status(App& app)>;

class Builder {
 public:
  virtual ~Builder() = default;
  virtual void on_command(CommandHandler handler) = 0;
  virtual void on_setup(SetupHook hook) = 0;
  virtual void on_page_load(PageLoadHandler handler) = 0;
  // Makes this process the application's one instance in the user's session, for as long as it
  // lives: true when it is, false when another instance already is; an error when that cannot
  // be told.
  virtual Result<bool> claim_session(const Context& context) = 0;
  // Builds the application and runs the event loop. Does not come back while the application
  // lives; comes back with an error when it cannot be built or started, or when setup failed.
  virtual Status run(Context&& context) = 0;
};

// Provided by the backend.
std::unique_ptr<Builder> make_builder();

}  // namespace velmo::shell
