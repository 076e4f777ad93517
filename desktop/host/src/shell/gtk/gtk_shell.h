#pragma once
// The GTK application: the one App of the process, its windows and their page views.
// Everything in here is touched on the main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/owned.h"
#include "shell/gtk/remap.h"
#include "shell/gtk/shell_context.h"
#include "shell/page_events.h"
#include "shell/shell.h"

namespace velmo::shell::gtk {

class GtkShell;

// A window holding one page view, as created from its configuration.
struct PageView {
  WindowConfig config;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string address;  // the page it loads at start
  bool click_through = false;
  bool shown = false;  // asked to be visible; mapped only while it can be drawn as configured
  bool loaded = false;  // the page has loaded and shows its own look
  bool sticky = false;  // asked to be on every desktop
  Remapping remapping;
  gulong focus_before = 0;  // the X11 window that had the focus before it took clicks; 0: none
  gulong screen_watch = 0;  // the screen's "composited-changed" handler
  Listeners listeners;  // the events its page listens to
  WindowHandle handle;
};

// A shell and one of its page views: what the signal handlers of that page's window and web view
// are given.
struct ShellPage {
  GtkShell* shell;
  PageView* page;
};

class GtkShell : public App {
 public:
  GtkShell(ShellContext shell_ctx, CommandHandler on_command, SetupHook on_setup,
           PageLoadHandler on_page_load);
  ~GtkShell() override;

  // On the thread that called Builder::run. Comes back only with an error.
  Status run();

  WindowHandle window(std::string_view label) override;
  std::optional<Icon> default_icon() override;
  Status set_activation_policy(ActivationPolicy policy) override;
  Result<MenuItem> create_menu_item(const std::string& id, const std::string& label,
                                    bool enabled) override;
  Result<MenuItem> create_separator() override;
  Result<Menu> create_menu(std::vector<MenuItem> items) override;
  Status create_tray_icon(TrayIcon tray) override;
  Status emit(const std::string& event, const std::string& payload_json) override;
  void exit(int status) override;
  Result<CursorPosition> cursor_position() override;
  void check_storage() override;

  // Main thread only.
  PageView* find(std::string_view label);
  PageView* find(WebKitWebView* view);
  const ShellContext& context() const { return context_; }
  const CommandHandler& command_handler() const { return on_command_; }
  const PageLoadHandler& page_load_handler() const { return on_page_load_; }
  // Tells once on stderr why transparent windows are kept off the screen.
  void say_not_composited();
  // Removed on every way out of the process.
  void set_tray_picture(std::string path) { tray_picture_ = std::move(path); }

 private:
  void run_setup();
  // Ends the process with this status once WebKit's helper processes have ended; the first call
  // counts.
  void finish(int status);
  [[noreturn]] void leave(int status);
  void remove_tray_picture();

  ShellContext context_;
  CommandHandler on_command_;
  SetupHook on_setup_;
  PageLoadHandler on_page_load_;
  Owned<WebKitWebContext> web_context_;
  std::vector<std::unique_ptr<PageView>> views_;
  std::optional<Status> failure_;
  bool tray_made_ = false;
  bool said_not_composited_ = false;
  std::string data_folder_;
  bool said_storage_ = false;
  std::string tray_picture_;
  bool finishing_ = false;
};

// Connects `handler` to `signal` with a ShellPage of its own, freed with the handler.
inline gulong connect_shell_page(gpointer instance, const char* signal, GCallback handler,
                                 GtkShell& shell, PageView& page) {
  return g_signal_connect_data(instance, signal, handler, new ShellPage{&shell, &page},
                               delete_closure_data<ShellPage>, GConnectFlags(0));
}

}  // namespace velmo::shell::gtk
