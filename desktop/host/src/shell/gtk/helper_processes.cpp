/*
 * Waits on the GLib main loop for the host's child processes to end, then runs a callback.
 * after_child_processes_end lists the current children once from /proc. A 20 ms timeout then drops
 * each child that has ended, and once the grace deadline passes it sends SIGKILL to the rest, a
 * single time. When none are left, the Waiting record is freed and the callback runs. Children
 * started after the listing are not waited for.
 */
#include "shell/gtk/helper_processes.h"

#include <dirent.h>
#include <glib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velmo::shell::gtk {

namespace {

// The processes whose parent is this one.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only entries whose whole name is a positive number are processes; any other entry, such as
    // "self", is skipped.
    if (pid <= 0 || *end != '\0') continue;
    const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat) continue;
    char line[512];
    const size_t n = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* name_end = std::strrchr(line, ')');
    long ppid = 0;
    // Reading starts after the last ')', skips the one-character state and takes the parent pid.
    if (name_end && std::sscanf(name_end + 1, " %*c %ld", &ppid) == 1 && ppid == self)
      found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

// True once the child has ended, whether reaped here or by GLib's child watch.
bool ended(pid_t pid) {
  const pid_t r = waitpid(pid, nullptr, WNOHANG);
  // ECHILD means no such child is left to wait for, as when GLib's child watch has already reaped
  // it.
  return r == pid || (r < 0 && errno == ECHILD);
}

struct Waiting {
  std::vector<pid_t> left;
  gint64 deadline;  // monotonic µs
  bool killed = false;
  std::function<void()> then;
};

constexpr guint POLL_MS = 20;

gboolean look(gpointer data) {
  auto* w = static_cast<Waiting*>(data);
  std::erase_if(w->left, ended);
  if (!w->left.empty() && !w->killed && g_get_monotonic_time() >= w->deadline) {
    for (pid_t pid : w->left) kill(pid, SIGKILL);
    w->killed = true;
  }
  if (!w->left.empty()) return G_SOURCE_CONTINUE;
  // The callback is moved out first, so it still runs after its Waiting record is deleted.
  auto then = std::move(w->then);
  delete w;
  then();
  return G_SOURCE_REMOVE;
}

}  // namespace

void after_child_processes_end(std::chrono::milliseconds grace, std::function<void()> then) {
  // The grace is converted to monotonic microseconds: 4000 ms puts the deadline 4,000,000 µs
  // ahead.
  auto* w = new Waiting{children(), g_get_monotonic_time() + grace.count() * 1000, false,
                        std::move(then)};
  g_timeout_add(POLL_MS, look, w);
}

}  // namespace velmo::shell::gtk
