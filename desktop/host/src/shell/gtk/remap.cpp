#include "shell/gtk/remap.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/x11.h"

namespace velmo::shell::gtk {

namespace {

constexpr guint FIRST_MAP_AGAIN_MS = 500;  // after the first map: the compositor has taken it in
constexpr gint64 LEAST_PACE_US = G_USEC_PER_SEC;
constexpr gint64 MOST_PACE_US = 30 * G_USEC_PER_SEC;
constexpr guint POINTER_POLL_MS = 100;

// A compositor started from a console leaves the session type "tty": a Wayland display in the
// environment then tells. An X11 session's type wins over one (a nested compositor's).
bool wayland_session() {
  const char* type = g_getenv("XDG_SESSION_TYPE");
  if (g_strcmp0(type, "wayland") == 0) return true;
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  return g_strcmp0(type, "x11") != 0 && wayland && *wayland;
}

bool can_map_again(PageView& page) {
  return page.remapping.on && page.window && page.click_through &&
         gtk_widget_get_mapped(GTK_WIDGET(page.window)) && !page.remapping.underway;
}

void map_again_after(PageView& page, guint ms, GSourceFunc then) {
  if (page.remapping.pending) return;
  page.remapping.pending = g_timeout_add(ms, then, &page);
}

void map_again_for_taken_pointer(PageView& page);

gboolean on_paced(gpointer data) {
  auto& page = *static_cast<PageView*>(data);
  page.remapping.pending = 0;
  map_again_for_taken_pointer(page);
  return G_SOURCE_REMOVE;
}

// Paced, so that a compositor that goes on taking the pointer whatever is done (GNOME's does
// now and then, others always) does not see the window flicker: the pace doubles while it takes
// it again at once, up to half a minute, and is back to a second after a quiet spell.
void map_again_for_taken_pointer(PageView& page) {
  Remapping& r = page.remapping;
  if (!can_map_again(page)) return;
  const gint64 now = g_get_monotonic_time();
  const gint64 since = now - r.taken_at;
  r.pace_us = std::max(r.pace_us, LEAST_PACE_US);
  if (since < r.pace_us) {
    map_again_after(page, static_cast<guint>((r.pace_us - since) / 1000) + 1, on_paced);
    return;
  }
  r.pace_us = since < 2 * r.pace_us ? std::min(2 * r.pace_us, MOST_PACE_US) : LEAST_PACE_US;
  r.taken_at = now;
  map_again(page);
}

// On a Wayland session XWayland learns where the pointer is only while the compositor gives the
// pointer to one of its windows. When it moves with no X11 window there to be seen, the one the
// compositor gives it to is the overlay, which should have let it through.
gboolean poll_pointer(gpointer data) {
  auto& page = *static_cast<PageView*>(data);
  Remapping& r = page.remapping;
  if (!can_map_again(page)) {
    r.pointer_known = false;
    return G_SOURCE_CONTINUE;
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(page.window));
  double x = 0, y = 0;
  if (!x11::pointer(display, &x, &y)) return G_SOURCE_CONTINUE;
  const bool moved = r.pointer_known && (int(x) != r.pointer_x || int(y) != r.pointer_y);
  r.pointer_known = true;
  r.pointer_x = int(x);
  r.pointer_y = int(y);
  if (moved && !x11::pointer_over_window(display)) map_again_for_taken_pointer(page);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void start_remapping(PageView& page) {
  page.remapping.on = wayland_session();
  if (page.remapping.on && !page.remapping.pointer_watch)
    page.remapping.pointer_watch = g_timeout_add(POINTER_POLL_MS, poll_pointer, &page);
}

bool map_again(PageView& page) {
  if (!page.remapping.on) return false;
  GtkWidget* widget = GTK_WIDGET(page.window);
  if (!gtk_widget_get_mapped(widget)) return true;
  page.remapping.underway = true;
  // The window manager drops the window's states with the unmap: that is not the mark taken away.
  page.remapping.demands_attention = false;
  page.remapping.pointer_known = false;
  gtk_widget_hide(widget);
  return true;
}

void remap_on_map(PageView& page) {
  if (!page.remapping.on || page.remapping.first_done) return;
  page.remapping.first_done = true;
  map_again_after(page, FIRST_MAP_AGAIN_MS, [](gpointer data) -> gboolean {
    auto& p = *static_cast<PageView*>(data);
    p.remapping.pending = 0;
    if (can_map_again(p)) map_again(p);
    return G_SOURCE_REMOVE;
  });
}

// GNOME can still map the overlay demanding attention (another always-on-top window over it), and
// takes the mark away when it hands the overlay a click: from then on it hands it every click.
// With no pointer motion in between, this is how that is seen.
void remap_on_wm_state(PageView& page) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
  if (!page.remapping.on || !gdk) return;
  const bool now = x11::has_wm_state(gdk, "_NET_WM_STATE_DEMANDS_ATTENTION");
  const bool taken_away = page.remapping.demands_attention && !now;
  page.remapping.demands_attention = now;
  if (taken_away) map_again_for_taken_pointer(page);
}

void stop_remapping(PageView& page) {
  for (guint* source : {&page.remapping.pending, &page.remapping.pointer_watch}) {
    if (*source) g_source_remove(*source);
    *source = 0;
  }
}

}  // namespace velmo::shell::gtk
