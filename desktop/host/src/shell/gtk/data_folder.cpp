// The web view's data folder, where local storage (the chosen look) is kept.
//
// WebKit keeps local storage in an SQLite database in write-ahead mode, which cannot even be read
// where its folder cannot be written (the reader must create a shared-memory file beside it): in
// a read-only folder the page finds its storage empty and every change is lost without a word;
// a database file that cannot be written reads well and loses every change just as silently.
// So a data folder where any of it cannot be written is copied to a private temporary one, from
// which the stored look is read and where this run's changes live; the user is told once.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include "shell/gtk/data_folder.h"

namespace velmo::shell::gtk {

namespace {

namespace fs = std::filesystem;

// Room a write of the database needs: a few of its pages and its log's.
constexpr off_t kProbeBytes = 64 * 1024;

// Empty when a file with room in it can be made in `folder`; else why not. A full disk still
// takes an empty file, and its database then fails every write unseen.
std::string cannot_write(const std::string& folder) {
  std::string probe = folder + "/.write-probe-XXXXXX";
  const int fd = g_mkstemp(probe.data());
  if (fd < 0) return g_strerror(errno);
  const int err = posix_fallocate(fd, 0, kProbeBytes);
  close(fd);
  g_unlink(probe.c_str());
  return err ? g_strerror(err) : std::string();
}

struct Unwritable {
  std::string path;
  std::string why;  // empty when everything can be written
};

constexpr const char* kLocalStorage = "localstorage";

// The local-storage folder holds one database per origin (ours only) and, while it is open or
// after a crash, its journal files: together, the stored look.
bool holds_stored_look(const std::string& name) {
  for (const char* end : {".localstorage", ".localstorage-wal", ".localstorage-shm",
                          ".localstorage-journal"})
    if (name.ends_with(end)) return true;
  return false;
}

// Empty when the file can be opened for writing (nothing is written); else why not. A folder in
// its place cannot.
std::string cannot_write_file(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return g_strerror(errno);
  close(fd);
  return {};
}

// The first of the data folder, its local-storage folder and the stored look's files in it that
// cannot be written, and why. Any of them may be read-only on its own (a run with sudo leaves a
// database owned by root), and a file may stand where the folder should be, or a folder where a
// file should be: the web view then keeps nothing, and says nothing.
Unwritable first_unwritable(const std::string& data) {
  if (std::string why = cannot_write(data); !why.empty()) return {data, std::move(why)};
  const fs::path storage = fs::path(data) / kLocalStorage;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(storage, ec))) return {data, {}};
  if (!fs::is_directory(storage, ec)) return {storage, g_strerror(ENOTDIR)};
  if (std::string why = cannot_write(storage); !why.empty()) return {storage, std::move(why)};
  std::vector<std::string> files;
  for (fs::directory_iterator it(storage, ec); !ec && it != fs::end(it); it.increment(ec))
    if (holds_stored_look(it->path().filename())) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const std::string& file : files)
    if (std::string why = cannot_write_file(file); !why.empty()) return {file, std::move(why)};
  return {data, {}};
}

// What stands where the stored look's folder or files belong, and is not what belongs there: left
// out of a copy, so that the web view makes them afresh in it.
bool misplaced(const fs::directory_entry& entry, const fs::path& data) {
  std::error_code ec;
  const fs::path& path = entry.path();
  if (path == data / kLocalStorage) return !entry.is_directory(ec);
  return path.parent_path() == data / kLocalStorage && holds_stored_look(path.filename()) &&
         !entry.is_regular_file(ec);
}

// Copies the tree at `from` into the folder `to`, every copy writable by its owner. A folder gets
// its mode only once its files are in: one made read-only first (as the original may be) could
// take none. What is misplaced under `data` (the tree's top) stays out. Empty when done; else
// what failed.
std::string copy_tree(const fs::path& from, const fs::path& to, const fs::path& data) {
  std::error_code ec;
  fs::create_directory(to, ec);
  if (ec) return to.string() + ": " + ec.message();
  fs::directory_iterator it(from, ec);
  for (; !ec && it != fs::end(it); it.increment(ec)) {
    const fs::path source = it->path();
    const fs::path target = to / source.filename();
    if (misplaced(*it, data)) continue;
    if (it->is_directory(ec)) {
      if (std::string why = copy_tree(source, target, data); !why.empty()) return why;
    } else if (!ec && it->is_regular_file(ec)) {
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
      if (!ec)
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    }
    if (ec) return source.string() + ": " + ec.message();
  }
  if (ec) return from.string() + ": " + ec.message();
  const fs::perms mode = fs::status(from, ec).permissions();
  if (!ec) fs::permissions(to, mode | fs::perms::owner_all, ec);
  if (ec) return to.string() + ": " + ec.message();
  return {};
}

}  // namespace

std::string website_data_folder(const std::string& package_name) {
  const std::string wanted = std::string(g_get_user_data_dir()) + "/" + package_name;
  // In the per-user runtime folder: private, cleared at logout, and replaced at every start, so
  // no run sees another's changes. It cannot be removed at the end: WebKit's storage process
  // still writes there after the pet has quit.
  const std::string copy = std::string(g_get_user_runtime_dir()) + "/" + package_name + "-data";
  std::error_code ec;
  fs::remove_all(copy, ec);

  Unwritable unwritable{wanted, {}};
  if (g_mkdir_with_parents(wanted.c_str(), 0700) != 0)
    unwritable.why = g_strerror(errno);
  else
    unwritable = first_unwritable(wanted);
  if (unwritable.why.empty()) return wanted;

  std::cerr << "velmo: changes to the cat's look cannot be saved: " << unwritable.path
            << " cannot be written (" << unwritable.why << ")";
  if (g_mkdir_with_parents(copy.c_str(), 0700) != 0) {
    std::cerr << "; no temporary copy either (" << g_strerror(errno) << ")\n";
    return wanted;
  }
  std::string failed;
  if (fs::exists(wanted, ec)) failed = copy_tree(wanted, copy, wanted);
  if (!failed.empty())
    std::cerr << "; the stored look could not be copied to " << copy << " either (" << failed
              << ")\n";
  else
    std::cerr << "; this run keeps them in " << copy << " only\n";
  return copy;
}

std::string data_folder_problem(const std::string& folder) {
  const Unwritable unwritable = first_unwritable(folder);
  if (unwritable.why.empty()) return {};
  return unwritable.path + " cannot be written (" + unwritable.why + ")";
}

}  // namespace velmo::shell::gtk
