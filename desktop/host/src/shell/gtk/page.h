#pragma once
// The page view (page.cpp): the web context that serves the page store, the web view that shows
// a window's page, and the host's events handed to it.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/owned.h"
#include "shell/gtk/shell_context.h"

namespace velmo::shell::gtk {

class GtkShell;
struct PageView;

Owned<WebKitWebContext> create_web_context(const ShellContext& shell_ctx,
                                           const std::string& data_folder);
WebKitWebView* create_page_view(GtkShell& shell, WebKitWebContext* context, PageView& page);
void deliver_event(PageView& page, const std::string& event, const std::string& payload_json);

}  // namespace velmo::shell::gtk
