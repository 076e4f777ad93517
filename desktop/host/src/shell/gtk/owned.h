#pragma once
// Owned handles for the backend: what we create or take a reference to is released exactly once,
// on every path, by the owner going away.
#include <glib-object.h>

#include <memory>

namespace velmo::shell::gtk {

template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// A GObject reference by default (`Owned<GdkPixbuf>`); anything else names its release
// function (`Owned<GBytes, g_bytes_unref>`).
template <class T, auto Release = g_object_unref>
using Owned = std::unique_ptr<T, Releaser<Release>>;

// Data handed to GLib along with a callback, deleted as its own type when GLib drops it: by a
// source or a watch (GDestroyNotify) or by a signal handler's closure (GClosureNotify).
template <class T>
void delete_data(gpointer data) {
  delete static_cast<T*>(data);
}

template <class T>
void delete_closure_data(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

}  // namespace velmo::shell::gtk
