// Bench-only shim, preloaded into the host (LD_PRELOAD): every user content manager the host
// makes gets one more user script that counts the page's animation frames and writes to the
// page console (printed on stdout when VELMO_CONSOLE=1):
//   velmo-probe document-start <epoch ms>   when the document starts, before its modules load
//   velmo-probe first-frame <epoch ms>   after the page's first frame callback has run
//   velmo-probe fps <frames per second> <epoch ms> work <ms>   about once a second while frames
//     run; work is the mean time spent inside the page's frame callback (script and canvas
//     drawing; compositing and painting come after it)
// The product is unchanged; the script wraps requestAnimationFrame before the page's modules run.
// For experiments, VELMO_PROBE_ACCEL=never|always|on-demand overrides the web view's hardware
// acceleration policy just before the page loads, and VELMO_PROBE_FEATURES="+Name,-Name" turns
// WebKit features on or off (names as webkit_settings_get_all_features lists them), and
// VELMO_PROBE_SCRIPT=FILE adds FILE's script too, after the probe's (bench/lib/canvas_calls.js).
// VELMO_PROBE_PAGE=FILE answers the request for the page's document (index.html) with FILE
// instead, in the same host, web view and scheme (bench/lib/empty.html, bench/lib/one-pixel.html).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char kProbe[] =
    "(() => {\n"
    "  const raf = window.requestAnimationFrame.bind(window);\n"
    "  const wall = () => performance.timeOrigin + performance.now();\n"
    "  console.log('velmo-probe document-start ' + wall().toFixed(1));\n"
    "  let first = true, frames = 0, since = 0, work = 0;\n"
    "  window.requestAnimationFrame = (cb) => raf((t) => {\n"
    "    const t0 = performance.now();\n"
    "    cb(t);\n"
    "    work += performance.now() - t0;\n"
    "    if (first) {\n"
    "      first = false; since = t; work = 0;\n"
    "      console.log('velmo-probe first-frame ' + wall().toFixed(1));\n"
    "      return;\n"
    "    }\n"
    "    frames++;\n"
    "    if (t - since >= 1000) {\n"
    "      console.log('velmo-probe fps ' + (frames * 1000 / (t - since)).toFixed(1) + ' ' +\n"
    "                  Math.round(wall()) + ' work ' + (work / frames).toFixed(2));\n"
    "      frames = 0; since = t; work = 0;\n"
    "    }\n"
    "  });\n"
    "})();\n";

// Start-up marks on stderr, "velmo-probe mark <what> <epoch ms>": when the host's libraries are
// loaded (before main) and when it asks the web view for the page.
static void mark(const char* what) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  fprintf(stderr, "velmo-probe mark %s %.1f\n", what, now.tv_sec * 1e3 + now.tv_nsec / 1e6);
}

// The host drops the preload so that its web processes run unprobed; `env` must pass it on.
__attribute__((constructor)) static void drop_preload_for_children(void) {
  if (strcmp(program_invocation_short_name, "env") == 0) return;
  unsetenv("LD_PRELOAD");
  mark("loaded");
}

void webkit_uri_scheme_request_finish(WebKitURISchemeRequest* request, GInputStream* stream,
                                      gint64 length, const gchar* type) {
  static void (*real)(WebKitURISchemeRequest*, GInputStream*, gint64, const gchar*);
  if (!real) real = (void (*)(WebKitURISchemeRequest*, GInputStream*, gint64, const gchar*))dlsym(RTLD_NEXT, __func__);
  const char* page = getenv("VELMO_PROBE_PAGE");
  const char* path = webkit_uri_scheme_request_get_path(request);
  gchar* body = NULL;
  gsize size = 0;
  if (page && *page && path && g_str_has_suffix(path, "/index.html") &&
      g_file_get_contents(page, &body, &size, NULL)) {
    GInputStream* replaced = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
    real(request, replaced, (gint64)size, "text/html");
    g_object_unref(replaced);
    return;
  }
  real(request, stream, length, type);
}

WebKitUserContentManager* webkit_user_content_manager_new(void) {
  static WebKitUserContentManager* (*real)(void);
  if (!real) real = (WebKitUserContentManager * (*)(void)) dlsym(RTLD_NEXT, __func__);
  WebKitUserContentManager* manager = real();
  WebKitUserScript* script =
      webkit_user_script_new(kProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const char* extra = getenv("VELMO_PROBE_SCRIPT");
  gchar* source = NULL;
  if (extra && *extra && g_file_get_contents(extra, &source, NULL, NULL)) {
    script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    g_free(source);
  } else if (extra && *extra) {
    fprintf(stderr, "velmo-probe: cannot read %s\n", extra);
  }
  return manager;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*);
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, __func__);
  const char* accel = getenv("VELMO_PROBE_ACCEL");
  if (accel && *accel) {
    WebKitHardwareAccelerationPolicy policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    if (strcmp(accel, "always") == 0) policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    if (strcmp(accel, "on-demand") == 0) policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), policy);
  }
  const char* features = getenv("VELMO_PROBE_FEATURES");
  if (features && *features) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    gchar** items = g_strsplit(features, ",", -1);
    for (gchar** item = items; *item; item++) {
      const gboolean on = (*item)[0] != '-';
      const char* name = (*item)[0] == '+' || (*item)[0] == '-' ? *item + 1 : *item;
      for (gsize i = 0; i < webkit_feature_list_get_length(all); i++) {
        WebKitFeature* f = webkit_feature_list_get(all, i);
        if (strcmp(webkit_feature_get_identifier(f), name) == 0)
          webkit_settings_set_feature_enabled(webkit_web_view_get_settings(view), f, on);
      }
    }
    g_strfreev(items);
    webkit_feature_list_unref(all);
  }
  mark("load-uri");
  real(view, uri);
}
