// The web view's data folder, where local storage (the chosen look) is kept.
//
// WebKit keeps local storage in an SQLite database in write-ahead mode, which cannot even be read
// where its folder cannot be written (the reader must create a shared-memory file beside it): in
// a read-only folder the page finds its storage empty and every change is lost without a word.
// So a folder that cannot be written is copied to a private temporary one, from which the stored
// look is read and where this run's changes live; the user is told once.
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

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
  std::string folder;
  std::string why;  // empty when both folders can be written
};

// The first of the data folder and its database's folder that cannot be written, and why. The
// database's folder may be read-only on its own.
Unwritable first_unwritable(const std::string& data) {
  for (const std::string& folder : {data, data + "/localstorage"}) {
    if (folder != data && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) continue;
    std::string why = cannot_write(folder);
    if (!why.empty()) return {folder, std::move(why)};
  }
  return {data, {}};
}

// Copies the tree at `from` into the folder `to`, every copy writable by its owner. A folder gets
// its mode only once its files are in: one made read-only first (as the original may be) could
// take none. Empty when done; else what failed.
std::string copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directory(to, ec);
  if (ec) return to.string() + ": " + ec.message();
  fs::directory_iterator it(from, ec);
  for (; !ec && it != fs::end(it); it.increment(ec)) {
    const fs::path source = it->path();
    const fs::path target = to / source.filename();
    if (it->is_directory(ec)) {
      if (std::string why = copy_tree(source, target); !why.empty()) return why;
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

  std::cerr << "velmo: changes to the cat's look cannot be saved: " << unwritable.folder
            << " cannot be written (" << unwritable.why << ")";
  if (g_mkdir_with_parents(copy.c_str(), 0700) != 0) {
    std::cerr << "; no temporary copy either (" << g_strerror(errno) << ")\n";
    return wanted;
  }
  std::string failed;
  if (fs::exists(wanted, ec)) failed = copy_tree(wanted, copy);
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
  return unwritable.folder + " cannot be written (" + unwritable.why + ")";
}

}  // namespace velmo::shell::gtk
