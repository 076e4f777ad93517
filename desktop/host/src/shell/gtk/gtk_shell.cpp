#include "shell/gtk/gtk_shell.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "bundle/context.h"
#include "shell/gtk/data_folder.h"
#include "shell/gtk/fonts.h"
#include "shell/gtk/helper_processes.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/page.h"
#include "shell/gtk/session.h"
#include "shell/gtk/tray.h"
#include "shell/gtk/window.h"
#include "shell/gtk/x11.h"

namespace velmo::shell::gtk {

namespace {
// How long WebKit's helper processes get to end by themselves once the pet is leaving (about a
// second on a busy machine); then they are killed.
constexpr std::chrono::milliseconds HELPERS_GRACE{4000};
}  // namespace

GtkShell::GtkShell(ShellContext shell_ctx, CommandHandler on_command, SetupHook on_setup,
                   PageLoadHandler on_page_load)
    : context_(std::move(shell_ctx)), on_command_(std::move(on_command)),
      on_setup_(std::move(on_setup)), on_page_load_(std::move(on_page_load)) {}

GtkShell::~GtkShell() = default;

Status GtkShell::run() {
  mark_main_thread();
  // Overlays need X11 (global pointer, input shapes, keep-above); on Wayland go through XWayland.
  g_unsetenv("GDK_BACKEND");
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    // The caller reports it (main: "velmo: …" and exit status 101).
    return fail(display && *display
                    ? "cannot open the X11 display \"" + std::string(display) + "\""
                    : std::string("no X11 display to open (DISPLAY is not set)"));
  }

  say_if_no_hangul_font();

  // Being asked to stop (logout, kill, Ctrl+C) ends the pet as its menu's "quit" does.
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkShell*>(self)->finish(0);
          return G_SOURCE_CONTINUE;  // a second signal while ending changes nothing
        },
        this);
  // Losing the display ends the process at once; what it wrote must go with it.
  x11::on_connection_lost(gdk_display_get_default(), [this] {
    std::cerr << "velmo: the X display \"" << gdk_display_get_name(gdk_display_get_default())
              << "\" was lost; ending\n";
    remove_tray_picture();
  });

  data_folder_ = website_data_folder(context_.package_name);
  web_context_ = create_web_context(context_, data_folder_);
  for (const WindowConfig& config : context_.windows) {
    if (!config.create) continue;
    auto page = std::make_unique<PageView>();
    page->config = config;
    page->handle = make_window_handle(*this, config.label);
    create_window(*this, *page);
    page->view = create_page_view(*this, web_context_.get(), *page);
    watch_page_load(*this, *page);
    views_.push_back(std::move(page));
  }

  // First thing the running loop does, before any page message or menu choice.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->run_setup();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  for (auto& page : views_) {
    if (page->window) gtk_widget_destroy(GTK_WIDGET(page->window));
  }
  views_.clear();
  remove_tray_picture();
  return failure_ ? *failure_ : Status(fail("the event loop ended"));
}

void GtkShell::say_not_composited() {
  if (said_not_composited_) return;
  // An X server that is ending closes its clients one by one, and the compositing manager's
  // going may reach us before our own connection does. A round trip tells the two apart: the
  // ending server never answers, and its end is reported as the lost display it is.
  gdk_display_sync(gdk_display_get_default());
  said_not_composited_ = true;
  std::cerr << "no compositing manager: the screen is not composited, so a transparent window "
               "would cover the desktop in black; "
            << context_.product_name
            << " stays hidden until a compositing manager runs (the status-bar menu still "
               "works)\n";
}

void GtkShell::remove_tray_picture() {
  if (tray_picture_.empty()) return;
  g_remove(tray_picture_.c_str());
  // The folder too, unless another instance still keeps its picture there.
  g_autofree gchar* folder = g_path_get_dirname(tray_picture_.c_str());
  g_rmdir(folder);
  tray_picture_.clear();
}

void GtkShell::run_setup() {
  if (!on_setup_) return;
  Status status = on_setup_(*this);
  if (status) return;
  std::cerr << "setup hook failed: " << status.error().message << '\n';
  failure_ = status;
  gtk_main_quit();
}

PageView* GtkShell::find(std::string_view label) {
  for (auto& page : views_)
    if (page->config.label == label && page->window) return page.get();
  return nullptr;
}

PageView* GtkShell::find(WebKitWebView* view) {
  for (auto& page : views_)
    if (page->view == view && page->window) return page.get();
  return nullptr;
}

WindowHandle GtkShell::window(std::string_view label) {
  return query_on_main([this, label = std::string(label)]() -> WindowHandle {
    PageView* page = find(label);
    return page ? page->handle : nullptr;
  });
}

std::optional<Icon> GtkShell::default_icon() { return context_.default_icon; }

Status GtkShell::set_activation_policy(ActivationPolicy policy) {
  // An accessory shows up nowhere but in its own windows: no taskbar or pager entry. (GTK 3 gives
  // an application no menu bar of its own to drop.)
  run_on_main([this, policy] {
    for (auto& page : views_) {
      if (!page->window) continue;
      const bool listed = policy == ActivationPolicy::regular && !page->config.skip_taskbar;
      gtk_window_set_skip_taskbar_hint(page->window, !listed);
      gtk_window_set_skip_pager_hint(page->window, !listed);
    }
  });
  return ok();
}

Result<MenuItem> GtkShell::create_menu_item(const std::string& id, const std::string& label,
                                            bool enabled) {
  if (id.empty()) return fail("a menu item needs an id");
  return MenuItem{id, label, enabled, false};
}

Result<MenuItem> GtkShell::create_separator() { return MenuItem{"", "", true, true}; }

Result<Menu> GtkShell::create_menu(std::vector<MenuItem> items) {
  return Menu{std::move(items)};
}

Status GtkShell::create_tray_icon(TrayIcon tray) {
  return query_on_main([this, tray = std::move(tray)]() mutable {
    Status made = make_tray_icon(*this, std::move(tray));
    if (made) tray_made_ = true;
    return made;
  });
}

Status GtkShell::emit(const std::string& event, const std::string& payload_json) {
  Result<std::string> payload = event_payload(event, payload_json);
  if (!payload) return payload.error();
  run_on_main([this, event, payload = std::move(payload.value())] {
    for (auto& page : views_)
      if (page->window) deliver_event(*page, event, payload);
  });
  return ok();
}

void GtkShell::exit(int status) {
  // From the loop's next idle turn, so the caller (a menu choice answered over D-Bus) returns and
  // its reply is queued first.
  run_on_main([this, status] {
    struct Pending {
      GtkShell* shell;
      int status;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          p->shell->finish(p->status);
          return G_SOURCE_REMOVE;
        },
        new Pending{this, status}, delete_data<Pending>);
  });
}

void GtkShell::finish(int status) {
  if (finishing_) return;
  finishing_ = true;
  // Close the page views and drop the web context: WebKit then ends its helper processes, while
  // the loop runs. Left behind, they would run on for seconds after the pet, orphaned.
  for (auto& page : views_) {
    if (page->window) gtk_widget_destroy(GTK_WIDGET(page->window));
    page->window = nullptr;
    page->view = nullptr;
  }
  web_context_.reset();
  after_child_processes_end(HELPERS_GRACE, [this, status] { leave(status); });
}

void GtkShell::leave(int status) {
  if (tray_made_) {
    // The tray's menu talks over the session bus: send what is queued (the reply to "quit").
    if (Owned<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)})
      g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  }
  remove_tray_picture();
  std::fflush(nullptr);
  // Other threads (the cursor feed) may be waiting on the loop: end the process here.
  _exit(status);
}

Result<CursorPosition> GtkShell::cursor_position() {
  return query_on_main([] { return query_cursor(); });
}

void GtkShell::check_storage() {
  run_on_main([this] {
    if (said_storage_) return;
    const std::string why = data_folder_problem(data_folder_);
    if (why.empty()) return;
    said_storage_ = true;
    std::cerr << "velmo: changes to the cat's look cannot be saved: " << why << "\n";
  });
}

namespace {

// Until the loop runs and takes signals over (GtkShell::run), being asked to stop ends the
// process at once and as asked: nothing is shown or written yet.
void leave_at_once(int) { _exit(0); }

class GtkBuilder : public Builder {
 public:
  GtkBuilder() {
    struct sigaction action {};
    action.sa_handler = leave_at_once;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  }
  void on_command(CommandHandler handler) override { on_command_ = std::move(handler); }
  void on_setup(SetupHook hook) override { on_setup_ = std::move(hook); }
  void on_page_load(PageLoadHandler handler) override { on_page_load_ = std::move(handler); }
  Result<bool> claim_session(const Context& context) override {
    return gtk::claim_session(context.config.identifier, package_name_of(context));
  }
  Status run(Context&& context) override {
    GtkShell shell(shell_context_from(std::move(context)), on_command_, on_setup_, on_page_load_);
    return shell.run();
  }

 private:
  CommandHandler on_command_;
  SetupHook on_setup_;
  PageLoadHandler on_page_load_;
};

}  // namespace

}  // namespace velmo::shell::gtk

namespace velmo::shell {
std::unique_ptr<Builder> make_builder() { return std::make_unique<gtk::GtkBuilder>(); }
}  // namespace velmo::shell
