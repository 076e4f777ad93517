// The one place where the backend reads the bundle's context records.
#include <memory>

#include "bundle/context.h"
#include "shell/gtk/shell_context.h"

namespace velmo::shell::gtk {

// An empty package name falls back to "velmo", so the data, cache and runtime folders get a name
// either way.
std::string package_name_of(const Context& context) {
  return context.package.package_name.empty() ? "velmo" : context.package.package_name;
}

ShellContext shell_context_from(Context&& context) {
  // The context moves into a shared owner so the functions below can capture a plain pointer to
  // it; keep_alive shares that owner, so those pointers stay valid while this ShellContext or a
  // copy of it lives.
  auto owned = std::make_shared<Context>(std::move(context));
  const Context& c = *owned;

  ShellContext shell_ctx;
  shell_ctx.product_name = c.config.product_name;
  shell_ctx.package_name = package_name_of(c);
  shell_ctx.scheme = c.config.scheme;
  shell_ctx.host = c.config.host;
  shell_ctx.is_local_origin = [](std::string_view uri) { return is_local_origin(uri); };
  shell_ctx.windows = c.config.windows;
  shell_ctx.page = [ctx = owned.get()](std::string_view path) { return ctx->pages.lookup(path); };
  shell_ctx.calls.admit = [ctx = owned.get()](std::string_view call, std::string_view window_label,
                                              std::string_view webview_label,
                                              std::string_view origin) {
    return ctx->permissions.admit(call, window_label, webview_label, origin);
  };
  shell_ctx.calls.is_module_call = [](std::string_view call) { return is_module_call(call); };
  // The icon is taken only with a positive width and some pixels; its pixels are copied out of the
  // context.
  if (c.default_icon.width > 0 && !c.default_icon.rgba.empty()) {
    Icon icon;
    icon.width = c.default_icon.width;
    icon.height = c.default_icon.height;
    icon.rgba.assign(c.default_icon.rgba.begin(), c.default_icon.rgba.end());
    shell_ctx.default_icon = std::move(icon);
  }
  // Without the global bridge in the config, no bridge scripts are passed on.
  if (c.config.global_bridge)
    for (std::string_view script : c.bridge_scripts) shell_ctx.bridge_scripts.emplace_back(script);
  shell_ctx.keep_alive = owned;
  return shell_ctx;
}

}  // namespace velmo::shell::gtk
