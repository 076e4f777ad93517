#pragma once
// The application's fixed configuration: product name, version, identifier, the one overlay
// window "cat" with all its settings, the page folder, the icon files and the shell switches.
// Nothing is read at run time; `make_config()` returns the same value every time.
//
// kLocalScheme and kLocalHost make our own origin, "velmo://localhost": the GTK backend registers
// the scheme to serve the page store and loads the page from that host, and the permission set
// treats pages of this one origin (and no other host under the scheme) as local.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmo {

inline constexpr std::string_view kLocalScheme = "velmo";
inline constexpr std::string_view kLocalHost = "localhost";

// One window and its page view. Sizes and positions are logical pixels.
struct WindowConfig {
  std::string label;
  bool create = true;                // created (hidden) by the shell before setup runs
  std::string url;                   // a page of the page store, query included
  std::optional<std::string> title;  // none: the shell's default title
  double width = 800;
  double height = 600;
  std::optional<double> x;           // none: the shell places it
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool focus = true;                 // takes the focus when created
  bool focusable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;         // kept out of the task switcher and pager
  bool shadow = true;
  bool visible_on_all_workspaces = false;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_bottom = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string page_folder;          // relative to desktop/host
  std::vector<std::string> icons;   // relative to desktop/host, in this order
  nlohmann::json plugins = nlohmann::json::object();
  std::vector<WindowConfig> windows;
  bool global_bridge = true;        // put the bridge script into every page
  bool private_window_interfaces = true;
  bool tray_icon_section = false;   // the tray icon is made in code by setup
  std::optional<std::string> csp;   // none, so the page store's script hashes are never applied
  std::optional<std::string> dev_csp;
  std::vector<std::string> capabilities;
  std::string scheme{kLocalScheme};
  std::string host{kLocalHost};
};

Config make_config();

// The window of that label, or null.
const WindowConfig* find_window(const Config& config, std::string_view label);

}  // namespace velmo
