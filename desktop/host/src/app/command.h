#pragma once
#include "shell/shell.h"

namespace velmo {

// The page's command handler: serves "set_interactive" and returns false for any other name.
bool dispatch_command(shell::App& app, shell::Invocation& call);

// on: the window takes clicks and the focus; off: clicks pass through, the focus stays put.
void set_interactive(shell::Window& window, bool on);

}  // namespace velmo
