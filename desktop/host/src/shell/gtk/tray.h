#pragma once
// The status-bar icon and its menu (tray.cpp).
#include "common/result.h"
#include "shell/shell.h"

namespace velmo::shell::gtk {

class GtkShell;

Status make_tray_icon(GtkShell& shell, TrayIcon tray);

}  // namespace velmo::shell::gtk
