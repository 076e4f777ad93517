#pragma once
// The few X11 calls of the backend, kept apart: Xlib's macros (Status, None, Bool) clash with ours.
#include <gdk/gdk.h>

namespace velmo::shell::gtk::x11 {

bool is_x11(GdkDisplay* display);
// The pointer on the desktop in physical pixels; false when it is on another screen.
bool pointer(GdkDisplay* display, double* x, double* y);
guint32 server_time(GdkWindow* window);

}  // namespace velmo::shell::gtk::x11
