#include "shell/gtk/x11.h"

#include <gdk/gdkx.h>

namespace velmo::shell::gtk::x11 {

bool is_x11(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

bool pointer(GdkDisplay* display, double* x, double* y) {
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &root_x, &root_y,
                     &win_x, &win_y, &mask))
    return false;
  *x = root_x;
  *y = root_y;
  return true;
}

guint32 server_time(GdkWindow* window) { return gdk_x11_get_server_time(window); }

}  // namespace velmo::shell::gtk::x11
