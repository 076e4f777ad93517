/*
 * Builds the fixed application configuration, whose only window is "cat", and looks windows up by
 * label. The window starts hidden, transparent, undecorated, unresizable and always on top; setup
 * later shows it and puts it on every desktop. find_window returns a pointer into config.windows,
 * or nullptr when no label matches.
 */
#include "bundle/config.h"

namespace velmo {

namespace {

WindowConfig cat_window() {
  WindowConfig w;
  w.label = "cat";
  w.create = true;
  // The desktop=1 query is part of the page address the window opens.
  w.url = "index.html?desktop=1";
  w.width = 800;
  w.height = 600;
  w.resizable = false;
  w.focus = false;
  w.focusable = true;
  w.transparent = true;
  w.visible = false;
  w.decorations = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.shadow = false;
  w.visible_on_all_workspaces = false;  // setup turns it on
  return w;
}

}  // namespace

Config make_config() {
  Config c;
  c.product_name = "Velmo";
  c.version = "0.1.0";
  c.identifier = "dev.velmo.desktop";
  c.page_folder = "../../web";
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
             "icons/icon.ico"};
  c.plugins = nlohmann::json::object();
  c.windows = {cat_window()};
  return c;
}

// The pointer stays valid only while config and its windows vector are unchanged.
const WindowConfig* find_window(const Config& config, std::string_view label) {
  for (const auto& w : config.windows)
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace velmo
