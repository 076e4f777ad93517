#pragma once
// The overlay window of a page view (window.cpp): made from its configuration, shown only when
// it can be drawn as configured, and the handle the app code moves and sizes it through.
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace velmo::shell::gtk {

class GtkShell;
struct PageView;

void create_window(GtkShell& shell, PageView& page);
WindowHandle make_window_handle(GtkShell& shell, const std::string& label);
void apply_click_through(PageView& page);
// Maps the window when it was shown and can be drawn as configured; unmaps it otherwise.
void update_visibility(GtkShell& shell, PageView& page);
// Keeps the window unmapped while its page loads (see update_visibility).
void watch_page_load(GtkShell& shell, PageView& page);
Result<CursorPosition> query_cursor();

}  // namespace velmo::shell::gtk
