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
// acceleration policy just before the page loads.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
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

// The host drops the preload so that its web processes run unprobed; `env` must pass it on.
__attribute__((constructor)) static void drop_preload_for_children(void) {
  if (strcmp(program_invocation_short_name, "env") != 0) unsetenv("LD_PRELOAD");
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
  real(view, uri);
}
