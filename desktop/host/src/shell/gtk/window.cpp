// The overlay window: creation from its configuration and the operations the app code uses.
#include "shell/gtk/window.h"

#include <algorithm>
#include <cmath>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/icon.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/owned.h"
#include "shell/gtk/remap.h"
#include "shell/gtk/x11.h"

namespace velmo::shell::gtk {

namespace {

int scale_of(PageView& page) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(page.window))); }

int to_logical(double physical, int scale) {
  return static_cast<int>(std::floor(physical / scale));
}

// Not resizable by the user, but still by us: a non-resizable GTK window would stick to the
// web view's natural size, so the size is pinned with min = max hints instead.
void pin_size(GtkWindow* window, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = std::max(1, width);
  geometry.min_height = geometry.max_height = std::max(1, height);
  gtk_window_set_geometry_hints(
      window, nullptr, &geometry,
      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_USER_POS));
}

gboolean clear_to_transparent(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

// Without a compositing manager an RGBA window is drawn opaque: black over the whole desktop.
// And a page that is still loading paints its document before its scripts give it its own look
// (a page meant to be transparent shows its plain background over the whole window for a moment).
bool drawable_as_configured(PageView& page) {
  if (!page.config.transparent) return true;
  return page.loaded && gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(page.window)));
}

Monitor monitor_record(GdkMonitor* monitor) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  Monitor m;
  m.name = model ? model : "";
  m.position = {geometry.x * scale, geometry.y * scale};
  m.size = {static_cast<uint32_t>(std::max(0, geometry.width * scale)),
            static_cast<uint32_t>(std::max(0, geometry.height * scale))};
  m.scale_factor = scale;
  m.work_area.position = {work.x * scale, work.y * scale};
  m.work_area.size = {static_cast<uint32_t>(std::max(0, work.width * scale)),
                      static_cast<uint32_t>(std::max(0, work.height * scale))};
  return m;
}

void stamp_user_time(GtkWidget* widget) {
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) x11::stamp_user_time(gdk);
}

// The window manager forgets a window's states when it is unmapped, and GDK with it: they are
// asserted again on the GDK window, as GTK's own setters do nothing when their value is unchanged.
void assert_states(PageView& page) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
  if (!gdk) return;
  if (page.config.always_on_top) gdk_window_set_keep_above(gdk, TRUE);
  if (page.sticky) gdk_window_stick(gdk);
  gdk_window_set_skip_taskbar_hint(gdk, gtk_window_get_skip_taskbar_hint(page.window));
  gdk_window_set_skip_pager_hint(gdk, gtk_window_get_skip_pager_hint(page.window));
}

void remember_focus(PageView& page) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
  const gulong active = x11::active_window(gtk_widget_get_display(GTK_WIDGET(page.window)));
  page.focus_before = gdk && active != x11::id_of(gdk) ? active : 0;
}

// Click-through again, the overlay takes no keys: ones typed now would go to an invisible window.
// The focus goes back to where it was before, else to the window under the pointer.
void give_focus_back(PageView& page) {
  const gulong before = page.focus_before;
  page.focus_before = 0;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
  if (!gdk || !gtk_window_is_active(page.window)) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  const guint32 now = x11::server_time(gdk);
  if (!x11::activate(display, before, now)) x11::focus_under_pointer(display, now);
}

class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(GtkShell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}

  std::string label() const override { return label_; }

  Result<std::optional<Monitor>> primary_monitor() override {
    return query([](PageView& page) -> Result<std::optional<Monitor>> {
      GdkMonitor* m = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(page.window)));
      if (!m) return std::optional<Monitor>{};
      return std::optional<Monitor>{monitor_record(m)};
    });
  }

  Result<std::optional<Monitor>> current_monitor() override {
    return query([](PageView& page) -> Result<std::optional<Monitor>> {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
      if (!gdk) return std::optional<Monitor>{};
      GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
      if (!m) return std::optional<Monitor>{};
      return std::optional<Monitor>{monitor_record(m)};
    });
  }

  // Both are asked every few seconds for what the window already has. A request that changes
  // nothing is not sent: GNOME's compositor on Wayland can stop passing clicks through the overlay
  // after any move or resize request.
  Status set_position(PhysicalPosition p) override {
    return change([p](PageView& page) -> Status {
      const int scale = scale_of(page);
      const int x = to_logical(p.x, scale), y = to_logical(p.y, scale);
      int now_x = 0, now_y = 0;
      gtk_window_get_position(page.window, &now_x, &now_y);
      if (gtk_widget_get_mapped(GTK_WIDGET(page.window)) && now_x == x && now_y == y) return ok();
      gtk_window_move(page.window, x, y);
      return ok();
    });
  }

  Status set_size(PhysicalSize s) override {
    return change([s](PageView& page) -> Status {
      if (s.width == 0 || s.height == 0) return fail("a window cannot be sized to nothing");
      const int scale = scale_of(page);
      const int w = std::max(1, to_logical(s.width, scale));
      const int h = std::max(1, to_logical(s.height, scale));
      int now_w = 0, now_h = 0;
      gtk_window_get_size(page.window, &now_w, &now_h);
      if (gtk_widget_get_mapped(GTK_WIDGET(page.window)) && now_w == w && now_h == h) return ok();
      if (!page.config.resizable) pin_size(page.window, w, h);
      gtk_window_resize(page.window, w, h);
      return ok();
    });
  }

  Status set_click_through(bool on) override {
    return change([on](PageView& page) -> Status {
      const bool changed = on != page.click_through;
      if (changed && !on) remember_focus(page);
      page.click_through = on;
      apply_click_through(page);
      // An unmap (where there is one) lets the focus go by itself.
      if (changed && !map_again(page) && on) give_focus_back(page);
      return ok();
    });
  }

  Status set_all_desktops(bool on) override {
    return change([on](PageView& page) -> Status {
      page.sticky = on;
      if (on)
        gtk_window_stick(page.window);
      else
        gtk_window_unstick(page.window);
      return ok();
    });
  }

  Status show() override {
    return change([this](PageView& page) -> Status {
      page.shown = true;
      update_visibility(shell_, page);
      return ok();
    });
  }

  Status focus() override {
    return change([](PageView& page) -> Status {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
      if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(page.window)))
        return fail("window " + page.config.label + " is not shown");
      gtk_window_present_with_time(page.window, x11::server_time(gdk));
      return ok();
    });
  }

  Result<PhysicalPosition> outer_position() override {
    return query([](PageView& page) -> Result<PhysicalPosition> {
      int x = 0, y = 0;
      gtk_window_get_position(page.window, &x, &y);
      const int scale = scale_of(page);
      return PhysicalPosition{x * scale, y * scale};
    });
  }

  Result<double> scale_factor() override {
    return query([](PageView& page) -> Result<double> { return double(scale_of(page)); });
  }

 private:
  Error closed() const { return fail("window " + label_ + " is closed"); }

  // A query runs on the main thread and the caller waits for it.
  template <class F>
  auto query(F f) -> std::invoke_result_t<F, PageView&> {
    using R = std::invoke_result_t<F, PageView&>;
    return query_on_main([this, f]() -> R {
      PageView* page = shell_.find(label_);
      if (!page) return closed();
      return f(*page);
    });
  }

  // A change runs at once on the main thread; from elsewhere it is queued and not waited for.
  template <class F>
  Status change(F f) {
    if (on_main_thread()) {
      PageView* page = shell_.find(label_);
      if (!page) return closed();
      return f(*page);
    }
    run_on_main([this, f] {
      if (PageView* page = shell_.find(label_)) f(*page);
    });
    return ok();
  }

  GtkShell& shell_;
  std::string label_;
};

}  // namespace

WindowHandle make_window_handle(GtkShell& shell, const std::string& label) {
  return std::make_shared<GtkWindowHandle>(shell, label);
}

void apply_click_through(PageView& page) {
  // Nor does it take the keyboard focus: GNOME on Wayland would hand it to the overlay when a
  // window below is clicked, and typing would go to an invisible window.
  gtk_window_set_accept_focus(page.window, page.config.focusable && !page.click_through);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(page.window));
  if (!gdk) return;  // applied again when realized
  if (page.click_through) {
    // Clear first, so the change is always announced: a window manager that frames the window
    // copies the input shape to its frame only when told of a change after managing it.
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
    Owned<cairo_region_t, cairo_region_destroy> nothing{cairo_region_create()};
    gdk_window_input_shape_combine_region(gdk, nothing.get(), 0, 0);
  } else {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
  }
}

void update_visibility(GtkShell& shell, PageView& page) {
  if (!page.window || !page.shown) return;
  GtkWidget* widget = GTK_WIDGET(page.window);
  if (drawable_as_configured(page)) {
    if (!gtk_widget_get_visible(widget)) stamp_user_time(widget);
    gtk_widget_show_all(widget);
    return;
  }
  if (page.loaded) shell.say_not_composited();
  gtk_widget_hide(widget);
}

void watch_page_load(GtkShell& shell, PageView& page) {
  connect_shell_page(page.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       auto* watch = static_cast<ShellPage*>(data);
                       if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
                       watch->page->loaded = event == WEBKIT_LOAD_FINISHED;
                       update_visibility(*watch->shell, *watch->page);
                     }),
                     shell, page);
}

void create_window(GtkShell& shell, PageView& page) {
  const WindowConfig& c = page.config;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  page.window = window;

  gtk_window_set_title(window, (c.title ? *c.title : shell.context().product_name).c_str());
  gtk_window_set_role(window, c.label.c_str());
  const int width = static_cast<int>(std::lround(c.width));
  const int height = static_cast<int>(std::lround(c.height));
  gtk_window_set_default_size(window, width, height);
  if (!c.resizable) pin_size(window, width, height);
  if (c.x && c.y)
    gtk_window_move(window, static_cast<int>(*c.x), static_cast<int>(*c.y));
  else if (c.center)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, c.decorations);
  gtk_window_set_focus_on_map(window, c.focus);
  gtk_window_set_accept_focus(window, c.focusable);
  gtk_window_set_keep_above(window, c.always_on_top);
  gtk_window_set_keep_below(window, c.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, c.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, c.skip_taskbar);
  gtk_window_set_deletable(window, c.closable);
  page.sticky = c.visible_on_all_workspaces;
  if (c.visible_on_all_workspaces) gtk_window_stick(window);
  if (c.maximized) gtk_window_maximize(window);
  if (c.fullscreen) gtk_window_fullscreen(window);

  if (c.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
    g_signal_connect(widget, "draw", G_CALLBACK(clear_to_transparent), nullptr);
  }

  if (const auto& icon = shell.context().default_icon)
    if (Owned<GdkPixbuf> pixbuf = icon_pixbuf(*icon)) gtk_window_set_icon(window, pixbuf.get());

  g_signal_connect_after(widget, "realize",
                         G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                           auto* p = static_cast<PageView*>(data);
                           apply_click_through(*p);
                           if (!p->config.shadow) x11::mark_without_shadow(gtk_widget_get_window(w));
                           x11::drop_take_focus(gtk_widget_get_window(w));
                         }),
                         &page);
  // Only the app ends the pet: a window manager's close key or a pager's "close" (both end up
  // here as a delete request) must not take the overlay away from under the menu and the feed.
  g_signal_connect(widget, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // Follows the compositing manager coming and going: see update_visibility.
  page.screen_watch = connect_shell_page(gtk_widget_get_screen(widget), "composited-changed",
                                         G_CALLBACK(+[](GdkScreen*, gpointer data) {
                                           auto* watch = static_cast<ShellPage*>(data);
                                           update_visibility(*watch->shell, *watch->page);
                                         }),
                                         shell, page);
  g_signal_connect_after(widget, "map-event",
                         G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                           auto* p = static_cast<PageView*>(data);
                           apply_click_through(*p);
                           // Framed by now, when the window manager frames it.
                           if (!p->config.shadow) x11::mark_without_shadow(gtk_widget_get_window(w));
                           assert_states(*p);
                           const bool again = p->remapping.first_done;
                           remap_on_map(*p);
                           // Mapped again while it takes clicks (the editor opened meanwhile):
                           // the focus it was asked for was lost with the unmap.
                           if (again && !p->click_through && p->config.focusable)
                             gtk_window_present_with_time(p->window,
                                                          x11::server_time(gtk_widget_get_window(w)));
                           return FALSE;
                         }),
                         &page);
  gtk_widget_add_events(widget, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(widget, "property-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventProperty* event, gpointer data) -> gboolean {
                     if (event->atom == gdk_atom_intern_static_string("_NET_WM_STATE"))
                       remap_on_wm_state(*static_cast<PageView*>(data));
                     return FALSE;
                   }),
                   &page);
  g_signal_connect(widget, "unmap-event",
                   G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                     auto* p = static_cast<PageView*>(data);
                     if (p->remapping.underway) {
                       p->remapping.underway = false;
                       if (p->shown && drawable_as_configured(*p)) {
                         stamp_user_time(w);
                         gtk_widget_show(w);
                       }
                     }
                     return FALSE;
                   }),
                   &page);
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                     auto* p = static_cast<PageView*>(data);
                     if (p->screen_watch)
                       g_signal_handler_disconnect(gtk_widget_get_screen(w), p->screen_watch);
                     p->screen_watch = 0;
                     stop_remapping(*p);
                     p->window = nullptr;
                     p->view = nullptr;
                   }),
                   &page);
  start_remapping(page);
  // Realized now, so monitor queries and the input shape work while it is still hidden.
  gtk_widget_realize(widget);
}

Result<CursorPosition> query_cursor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!x11::is_x11(display)) return fail("no X11 display");
  CursorPosition p;
  if (!x11::pointer(display, &p.x, &p.y)) return fail("the pointer is on another screen");
  return p;
}

}  // namespace velmo::shell::gtk
