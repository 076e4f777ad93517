/*
 * Wraps the few Xlib requests the GTK backend needs behind GDK types. Most public functions first
 * check that the display is an X11 one and otherwise give a neutral answer (false, 0, or nothing
 * done). Property reads go through property_items, which yields an empty list on any mismatch.
 * Requests on windows that may vanish meanwhile are wrapped in GDK error traps whose errors are
 * dropped. on_connection_lost and on_io_error share a file-scoped callback and the previous I/O
 * error handler.
 */
#include "shell/gtk/x11.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmo::shell::gtk::x11 {

// A null display counts as not X11, so callers may pass whatever GDK gives them without checking
// it first.
bool is_x11(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

namespace {

// The items of a window's 32-bit property of that type (up to max of them); none when it is
// missing, of another kind, or the window is gone.
std::vector<unsigned long> property_items(GdkDisplay* display, ::Window window, const char* name,
                                          Atom kind, long max) {
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The trap keeps an X error from a window destroyed meanwhile away from GDK's default handler;
  // the items then simply stay empty.
  gdk_x11_display_error_trap_push(display);
  // Offset 0 and length max are counted in 32-bit units, so max caps how many items are read;
  // delete is False, so the property is left in place.
  const int got = XGetWindowProperty(xdisplay, window, XInternAtom(xdisplay, name, False), 0, max,
                                     False, kind, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::vector<unsigned long> items;
  // Xlib hands 32-bit items back as an array of C long whatever the size of long, which is why the
  // data is read as unsigned long.
  if (got == Success && data && type == kind && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  // Freed whether or not the items were taken.
  if (data) XFree(data);
  return items;
}

}  // namespace

bool pointer(GdkDisplay* display, double* x, double* y) {
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  // Coordinates are relative to the default root window, so they are desktop coordinates of the
  // default screen.
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &root_x, &root_y,
                     &win_x, &win_y, &mask))
    return false;
  *x = root_x;
  *y = root_y;
  return true;
}

bool pointer_over_window(GdkDisplay* display) {
  if (!is_x11(display)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root, child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  // child is the direct child of the root that contains the pointer (a top-level window or its
  // frame); 0 means the pointer is over the bare root.
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &root_x, &root_y,
                     &win_x, &win_y, &mask) ||
      child == 0)
    return false;
  XWindowAttributes attributes{};
  // The window may be gone by now: then nothing is there.
  gdk_x11_display_error_trap_push(display);
  const bool known = XGetWindowAttributes(xdisplay, child, &attributes) != 0;
  gdk_x11_display_error_trap_pop_ignored(display);
  return known && attributes.c_class == InputOutput;
}

guint32 server_time(GdkWindow* window) { return gdk_x11_get_server_time(window); }

void mark_without_shadow(GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  if (!is_x11(display)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // A single CARDINAL item of 0 is the value written under this name.
  const Atom mark = XInternAtom(xdisplay, "_COMPTON_SHADOW", False);
  const long none = 0;
  // The frame may go away under us: its errors are of no interest.
  gdk_x11_display_error_trap_push(display);
  ::Window top = gdk_x11_window_get_xid(window);
  XChangeProperty(xdisplay, top, mark, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 1);
  // Climbs parents until the one whose parent is the root: with a reparenting window manager that
  // is the frame; without one the loop stops at the window itself.
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, top, &root, &parent, &children, &count)) break;
    // Only the parent is needed; the children list is freed each round.
    if (children) XFree(children);
    if (parent == 0 || parent == root) break;
    top = parent;
  }
  // The second write happens only when a frame was found, so an unreparented window is not written
  // twice.
  if (top != gdk_x11_window_get_xid(window))
    XChangeProperty(xdisplay, top, mark, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&none), 1);
  gdk_x11_display_error_trap_pop_ignored(display);
}

void drop_take_focus(GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  if (!is_x11(display)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const ::Window xid = gdk_x11_window_get_xid(window);
  const Atom take_focus = XInternAtom(xdisplay, "WM_TAKE_FOCUS", False);
  Atom* protocols = nullptr;
  int count = 0;
  // A window with no WM_PROTOCOLS property is left as it is.
  if (!XGetWMProtocols(xdisplay, xid, &protocols, &count)) return;
  // std::remove packs the other atoms to the front; the property is rewritten only when
  // WM_TAKE_FOCUS was there, and then without any copy of it.
  Atom* end = std::remove(protocols, protocols + count, take_focus);
  if (end != protocols + count) XSetWMProtocols(xdisplay, xid, protocols, int(end - protocols));
  XFree(protocols);
}

void stamp_user_time(GdkWindow* window) {
  if (!is_x11(gdk_window_get_display(window))) return;
  // The current server time becomes the window's last user-interaction time.
  gdk_x11_window_set_user_time(window, gdk_x11_get_server_time(window));
}

gulong id_of(GdkWindow* window) {
  // Non-X11 displays give 0, the same value used for no window elsewhere in this file.
  return is_x11(gdk_window_get_display(window)) ? gdk_x11_window_get_xid(window) : 0;
}

gulong active_window(GdkDisplay* display) {
  if (!is_x11(display)) return 0;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // At most one WINDOW item from the root's property; an unset, malformed or unreadable property
  // gives 0.
  const auto active = property_items(display, DefaultRootWindow(xdisplay), "_NET_ACTIVE_WINDOW",
                                     XA_WINDOW, 1);
  return active.empty() ? 0 : active[0];
}

bool activate(GdkDisplay* display, gulong window, guint32 time) {
  if (!is_x11(display) || !window) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  XWindowAttributes attributes{};
  gdk_x11_display_error_trap_push(display);
  // Only a window mapped along with all its ancestors (IsViewable) is asked for; an unmapped or
  // vanished one returns false before any message is sent.
  const bool shown =
      XGetWindowAttributes(xdisplay, window, &attributes) && attributes.map_state == IsViewable;
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!shown) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(xdisplay, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: no window manager holds it back as focus stealing
  // The timestamp the window manager weighs against other focus requests.
  event.xclient.data.l[1] = time;
  // Sent to the root with the substructure masks, as EWMH requires for client messages meant for
  // the window manager.
  XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(xdisplay);
  return true;
}

void focus_under_pointer(GdkDisplay* display, guint32 time) {
  if (!is_x11(display)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  gdk_x11_display_error_trap_push(display);
  // RevertToPointerRoot keeps focus following the pointer even if a focused window goes away.
  XSetInputFocus(xdisplay, PointerRoot, RevertToPointerRoot, time);
  XFlush(xdisplay);
  gdk_x11_display_error_trap_pop_ignored(display);
}

bool has_wm_state(GdkWindow* window, const char* state) {
  GdkDisplay* display = gdk_window_get_display(window);
  if (!is_x11(display)) return false;
  const Atom wanted = XInternAtom(gdk_x11_display_get_xdisplay(display), state, False);
  const auto states =
      property_items(display, gdk_x11_window_get_xid(window), "_NET_WM_STATE", XA_ATOM, 64);
  return std::find(states.begin(), states.end(), wanted) != states.end();
}

namespace {
// One callback for the process, replaced by each on_connection_lost call.
std::function<void()> connection_lost;
XIOErrorHandler previous_io_handler = nullptr;

int on_io_error(Display* xdisplay) {
  if (connection_lost) connection_lost();
  // Chains to the handler that was there before, so GDK's ending of the process still happens
  // after the callback; with none, returns 0.
  return previous_io_handler ? previous_io_handler(xdisplay) : 0;
}
}  // namespace

void on_connection_lost(GdkDisplay* display, std::function<void()> f) {
  if (!is_x11(display)) return;
  connection_lost = std::move(f);
  // GDK's own handler (set when the display opened) still ends the process.
  XIOErrorHandler previous = XSetIOErrorHandler(on_io_error);
  // A second call gets on_io_error back as the previous handler; keeping it would make on_io_error
  // call itself, so the older handler is kept instead.
  if (previous != on_io_error) previous_io_handler = previous;
}

bool has_system_tray(GdkDisplay* display) {
  if (!is_x11(display)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // The tray selection is per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  // A tray exists exactly when some client owns that selection.
  return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, name.c_str(), False)) != None;
}

}  // namespace velmo::shell::gtk::x11
