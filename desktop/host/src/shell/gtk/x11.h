#pragma once
// The few X11 calls of the backend, kept apart: Xlib's macros (Status, None, Bool) clash with ours.
#include <gdk/gdk.h>

#include <functional>

namespace velmo::shell::gtk::x11 {

bool is_x11(GdkDisplay* display);
// The pointer on the desktop in physical pixels; false when it is on another screen.
bool pointer(GdkDisplay* display, double* x, double* y);
// Whether the top-level window the X server finds under the pointer is one that can be seen: not
// the root, not an input-only window (a window manager's own, such as mutter's guard window).
bool pointer_over_window(GdkDisplay* display);
guint32 server_time(GdkWindow* window);
// Asks compositors to draw no shadow for this top-level window: the mark goes on the window and
// on the window manager's frame around it, which is what compositors read it from.
void mark_without_shadow(GdkWindow* window);
// Mapped by the next map with no focus taken from anyone: the window keeps to the passive focus
// model (it takes the focus only when it accepts input) and its user time says it was just asked
// for. GNOME's window manager otherwise maps it below the focused window, demanding attention.
void drop_take_focus(GdkWindow* window);
void stamp_user_time(GdkWindow* window);
gulong id_of(GdkWindow* window);
// The window the window manager says has the focus (_NET_ACTIVE_WINDOW); 0 when none.
gulong active_window(GdkDisplay* display);
// Asks the window manager to focus that window, as a pager would: false when it is gone or not
// shown, and nothing is asked.
bool activate(GdkDisplay* display, gulong window, guint32 time);
// The keyboard follows the pointer to whatever window it is over.
void focus_under_pointer(GdkDisplay* display, guint32 time);
// Whether the window manager lists this state (a name such as "_NET_WM_STATE_ABOVE") in the
// window's _NET_WM_STATE.
bool has_wm_state(GdkWindow* window, const char* state);
// Runs f just before the process ends because the display connection broke.
void on_connection_lost(GdkDisplay* display, std::function<void()> f);
// True when an embedding system tray (the older kind of status-bar host) runs on the screen.
bool has_system_tray(GdkDisplay* display);

}  // namespace velmo::shell::gtk::x11
