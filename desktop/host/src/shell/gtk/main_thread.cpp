/*
 * Records which thread runs the GLib loop and sends work there. run_on_main calls f directly on
 * that thread. Elsewhere it copies f to the heap and queues it to the default main context, which
 * runs it once and frees it.
 */
#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

#include "shell/gtk/owned.h"

namespace velmo::shell::gtk {

namespace {

std::atomic<std::thread::id> main_id{};

gboolean run_queued(gpointer data) {
  auto* f = static_cast<std::function<void()>*>(data);
  (*f)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_id.load(); }

void run_on_main(std::function<void()> f) {
  if (on_main_thread()) {
    f();
    return;
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_queued,
                             new std::function<void()>(std::move(f)),
                             delete_data<std::function<void()>>);
}

}  // namespace velmo::shell::gtk
