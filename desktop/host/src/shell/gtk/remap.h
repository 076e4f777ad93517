#pragma once
// Keeping the overlay click-through under GNOME's compositor on Wayland (remap.cpp). Through its
// XWayland it can go on handing every click on the screen to the overlay although the overlay's
// input shape is empty, or pass them all through it once the shape is whole again; it reads the
// shape anew when the window is mapped again. So the overlay is unmapped and mapped again: once
// after its first map, whenever click-through is switched, and whenever it is seen taking the
// pointer while it should let it through. Only in a Wayland session: an X11 window manager needs
// none of it, and drops the window's states with each unmap (and the cat blinks).
#include <glib.h>

namespace velmo::shell::gtk {

struct PageView;

struct Remapping {
  bool on = false;  // in a Wayland session: all that follows is used
  bool first_done = false;  // the map again after the first map has been asked for
  guint pending = 0;  // a map again to come (the one after the first map, or a paced one)
  bool underway = false;  // unmapped, to be mapped again as soon as the server says so
  bool demands_attention = false;  // as the window manager last listed it
  gint64 taken_at = 0;  // when it was last mapped again for taking the pointer (monotonic)
  gint64 pace_us = 0;  // the least time between two of those
  guint pointer_watch = 0;  // the poll of the pointer, on Wayland sessions only
  bool pointer_known = false;
  int pointer_x = 0, pointer_y = 0;
};

// Turns the re-maps on in a Wayland session, with the poll of the pointer.
void start_remapping(PageView& page);
// Unmaps the window; the "unmap-event" handler maps it again. False, doing nothing, outside a
// Wayland session.
bool map_again(PageView& page);
// From the "map-event" handler: asks for the map again after the first map.
void remap_on_map(PageView& page);
// From the "property-notify-event" handler, when the window's _NET_WM_STATE changed.
void remap_on_wm_state(PageView& page);
// Cancels what is pending, when the window goes.
void stop_remapping(PageView& page);

}  // namespace velmo::shell::gtk
