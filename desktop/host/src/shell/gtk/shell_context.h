#pragma once
// What the GTK backend takes from the application context, in its own terms, so the backend
// depends on the bundle's records in one place only (shell_context.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/config.h"
#include "bundle/page_store.h"
#include "common/result.h"
#include "shell/bridge_call.h"
#include "shell/shell.h"

namespace velmo::shell::gtk {

struct ShellContext {
  std::string product_name;
  std::string package_name;             // names the data, cache and runtime folders
  std::string scheme;                   // our own origin: scheme://host
  std::string host;
  // True for a URI on our own origin (no other host under the scheme).
  std::function<bool(std::string_view uri)> is_local_origin;
  std::vector<WindowConfig> windows;
  // A page-store file by path ("/index.html"), or none.
  std::function<std::optional<PageFile>(std::string_view path)> page;
  CallRules calls;                      // which page calls are admitted, which are modules'
  std::optional<Icon> default_icon;
  std::vector<std::string> bridge_scripts;
  std::shared_ptr<void> keep_alive;     // the context the functions above refer to
};

ShellContext shell_context_from(Context&& context);
// Names the data, cache and runtime folders.
std::string package_name_of(const Context& context);

}  // namespace velmo::shell::gtk
