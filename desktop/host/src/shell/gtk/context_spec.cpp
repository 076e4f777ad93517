// The one place where the backend reads the bundle's context records.
#include <memory>

#include "bundle/context.h"
#include "shell/gtk/spec.h"

namespace velmo::shell::gtk {

ShellSpec spec_from_context(Context&& context) {
  // The context moves to the heap once, and the lambdas below hold a raw pointer into it;
  // keep_alive shares that ownership so the pointers stay valid while the spec is kept.
  auto owned = std::make_shared<Context>(std::move(context));
  const Context& c = *owned;

  ShellSpec spec;
  spec.product_name = c.config.product_name;
  spec.package_name = c.package.package_name.empty() ? "velmo" : c.package.package_name;
  spec.scheme = c.config.scheme;
  spec.windows = c.config.windows;
  spec.page = [ctx = owned.get()](std::string_view path) { return ctx->pages.lookup(path); };
  spec.admit = [ctx = owned.get()](std::string_view call, std::string_view window_label,
                                   std::string_view webview_label, std::string_view origin) {
    return ctx->permissions.admit(call, window_label, webview_label, origin);
  };
  spec.is_module_call = [](std::string_view call) { return is_module_call(call); };
  // An icon with zero width or no pixels leaves default_icon unset.
  if (c.default_icon.width > 0 && !c.default_icon.rgba.empty()) {
    Icon icon;
    icon.width = c.default_icon.width;
    icon.height = c.default_icon.height;
    icon.rgba.assign(c.default_icon.rgba.begin(), c.default_icon.rgba.end());
    spec.default_icon = std::move(icon);
  }
  // Each script is copied into the spec's own strings, and only when the config turns the global
  // bridge on.
  if (c.config.global_bridge)
    for (std::string_view script : c.bridge_scripts) spec.bridge_scripts.emplace_back(script);
  spec.keep_alive = owned;
  return spec;
}

}  // namespace velmo::shell::gtk
