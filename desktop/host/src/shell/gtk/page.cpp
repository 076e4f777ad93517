// The page view: serves the page store on our own scheme, puts the bridge into the page, answers
// the page's calls and hands it the host's events.
#include "shell/gtk/page.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bundle/bridge.h"
#include "shell/gtk/backing_store.h"
#include "shell/gtk/bridge_reply.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/owned.h"
#include "shell/page_events.h"

namespace velmo::shell::gtk {

namespace {

std::string folder_under(const char* base, const std::string& name) {
  return std::string(base) + "/" + name;
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  const auto* shell_ctx = static_cast<const ShellContext*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<PageFile> file;
  // Another host under our scheme is another origin: it gets none of our files.
  g_autofree char* decoded = path && uri && shell_ctx->is_local_origin(uri)
                                 ? g_uri_unescape_string(path, nullptr)
                                 : nullptr;
  if (decoded) file = shell_ctx->page(decoded);
  if (!file) {
    g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                          "%s is not a page file", path ? path : "(no path)");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const gsize size = file->bytes.size();
  using Bytes = std::vector<uint8_t>;
  auto* bytes = new Bytes(std::move(file->bytes));
  Owned<GBytes, g_bytes_unref> body{
      g_bytes_new_with_free_func(bytes->data(), size, delete_data<Bytes>, bytes)};
  Owned<GInputStream> stream{g_memory_input_stream_new_from_bytes(body.get())};
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(size),
                                   file->content_type.c_str());
}

// Only the top frame may load a page, and only one of our own origin: any frame could otherwise
// post to the bridge, whose messages do not say which frame sent them (a sandboxed frame of our
// own page too). Our page has no frames, so every sub-frame load is refused; a navigation does not
// say which frame it is for, but its response does.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      break;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && static_cast<const ShellContext*>(data)->is_local_origin(uri)) return FALSE;
      break;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      if (webkit_response_policy_decision_is_main_frame_main_resource(
              WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return FALSE;
      break;
    default:
      return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* binding = static_cast<ShellPage*>(data);
  auto responder = std::make_shared<Responder>(reply, jsc_value_get_context(value));
  if (!binding->page->view) {
    responder->answer(fail("the page view is closed"));
    return TRUE;
  }
  handle_bridge_message(*binding->shell, *binding->page, value, responder);
  return TRUE;
}

}  // namespace

Owned<WebKitWebContext> create_web_context(const ShellContext& shell_ctx,
                                           const std::string& data) {
  // Local storage (the chosen look) lives in the data folder and survives restarts.
  const std::string cache = folder_under(g_get_user_cache_dir(), shell_ctx.package_name);
  Owned<WebKitWebsiteDataManager> manager{webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr)};
  Owned<WebKitWebContext> context{
      webkit_web_context_new_with_website_data_manager(manager.get())};
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(context.get(), shell_ctx.scheme.c_str(), serve_page_file,
                                         const_cast<ShellContext*>(&shell_ctx), nullptr);
  // Secure and CORS-enabled so module scripts load; never "local", which breaks module loads.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, shell_ctx.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell_ctx.scheme.c_str());
  return context;
}

WebKitWebView* create_page_view(GtkShell& shell, WebKitWebContext* context, PageView& page) {
  const ShellContext& shell_ctx = shell.context();

  Owned<WebKitUserContentManager> content{webkit_user_content_manager_new()};
  for (const std::string& script : shell_ctx.bridge_scripts) {
    Owned<WebKitUserScript, webkit_user_script_unref> user_script{webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
    webkit_user_content_manager_add_script(content.get(), user_script.get());
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content.get(), kBridgeHandler, nullptr);
  const std::string message_signal =
      std::string("script-message-with-reply-received::") + kBridgeHandler;
  connect_shell_page(content.get(), message_signal.c_str(), G_CALLBACK(on_bridge_message), shell,
                     page);

  // Never composited. Without a GPU, compositing runs the whole window through software GL each
  // frame (about two cores at a third of the frame rate here, and its compositor thread crashes
  // now and then); the software path paints only the page's small redrawn areas. Its trails on a
  // transparent page are what backing_store.cpp removes.
  const char* console = g_getenv("VELMO_CONSOLE");
  Owned<WebKitSettings> settings{webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      "enable-developer-extras", FALSE,
      "enable-write-console-messages-to-stdout", console && std::strcmp(console, "1") == 0,
      "javascript-can-open-windows-automatically", FALSE, nullptr)};

  // Not ours to release: the window that it is added to below holds it.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content.get(), "settings",
                                            settings.get(), nullptr));

  if (page.config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy),
                   const_cast<ShellContext*>(&shell_ctx));
  // No reload / inspect menu on the pet.
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*,
                                                        GdkEvent*, WebKitHitTestResult*,
                                                        gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // A page whose web process died (killed, out of memory, a crash) is loaded again and
  // subscribes afresh, or the pet would stay invisible; a second later, so a page that dies at
  // once cannot spin.
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                  gpointer data) {
                     auto* page = static_cast<PageView*>(data);
                     std::cerr << "velmo: the page's web process "
                               << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ended")
                               << "; loading the page again\n";
                     page->listeners.clear();
                     g_timeout_add_seconds(1, [](gpointer p) -> gboolean {
                       auto* again = static_cast<PageView*>(p);
                       if (again->view) webkit_web_view_load_uri(again->view, again->address.c_str());
                       return G_SOURCE_REMOVE;
                     }, page);
                   }),
                   &page);

  // The app hears of every fresh document (the first, a reload after the web process died), once
  // it has replaced the old one.
  connect_shell_page(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       auto* b = static_cast<ShellPage*>(data);
                       const auto& handler = b->shell->page_load_handler();
                       if (event == WEBKIT_LOAD_COMMITTED && handler && b->page->handle)
                         handler(*b->shell, b->page->handle);
                     }),
                     shell, page);

  watch_store_painting(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(page.window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  page.address = shell_ctx.scheme + "://" + shell_ctx.host + "/" + page.config.url;
  webkit_web_view_load_uri(view, page.address.c_str());
  return view;
}

void deliver_event(PageView& page, const std::string& event, const std::string& payload_json) {
  if (!page.view || !page.listeners.hears(event)) return;
  const std::string script = delivery_script(event, payload_json);
  webkit_web_view_evaluate_javascript(page.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace velmo::shell::gtk
