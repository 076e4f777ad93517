#pragma once
#include "shell/shell.h"

namespace velmo {

// The page's command handler: serves "set_interactive" and returns false for any other name.
bool dispatch_command(shell::App& app, shell::Invocation& call);

// on: the window takes clicks and the focus; off: clicks pass through, the focus stays put.
void set_interactive(shell::Window& window, bool on);

// A page loaded afresh starts with its look editor closed, so its window lets clicks through
// again: otherwise a page that lost its web process with the editor open would leave the whole
// work area taking clicks with nothing on screen to close.
void on_page_loaded(shell::Window& window);

}  // namespace velmo
