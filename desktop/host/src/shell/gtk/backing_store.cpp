// Keeps the web view's software backing store exact when the page is transparent.
//
// WebKitGTK 2.50 (Skia) copies each page update into the UI-side backing store with "over"
// instead of "copy", so a pixel that turns transparent keeps its old colour: whatever moves or
// closes leaves a trail. The store is a cairo image surface that WebKit makes with
// cairo_image_surface_create_for_data, marks dirty rect by rect after each update and paints with
// cairo_set_source_surface. Those three calls reach libcairo through the dynamic linker, so the
// executable defines them and forwards to libcairo:
//   - the store's own surface stays fully transparent between updates, so an update drawn "over"
//     it is exactly the new pixels;
//   - each dirty rect is then copied into a twin surface and wiped from the store;
//   - painting the store paints the twin instead.
// WebKit's scroll copy inside the store would bypass this; the overlay's page never scrolls.
//
// A WebKit that painted its store some other way would show the wiped store: an invisible pet.
// So the twin is kept only where it is known to work (store_twin.h: the checked releases, or
// VELMO_STORE_TWIN=on) and only while every draw of the web view after an update is seen to set
// a twinned store as its source; the first draw that does not puts the twins' pixels back into
// their stores and leaves WebKit's own store alone from then on.
//
// The fault is WebKit bug 319864, "[GTK][Skia] ShareableBitmap::paint ignores
// CompositeOperator::Copy": BackingStore::incorporateUpdate asks for Copy and the Skia paint
// drops it. Upstream fixed it in 317608@main (July 2026); 2.50.6 still trails without the twin.
//
// When this can go: once the WebKitGTK we run on carries that fix. Check with the desktop
// suite's trail_run (tests/e2e/checks.py) under VELMO_STORE_TWIN=off, which on 2.50.6 finds a
// trail and a wiped square that stays; when it finds neither, remove this file,
// backing_store.h, store_twin.h and its test, the cairo symbols exported in cmake/gtk.cmake, the
// watch_store_painting call in page.cpp and the README's note on trails. Until then nothing
// needs doing on an upgrade: twin_checked_on keeps the twin to the release it was measured on,
// so a WebKit with the fix already runs without it.
#include "shell/gtk/backing_store.h"

#include <cairo.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "shell/gtk/owned.h"
#include "shell/gtk/store_twin.h"

namespace velmo::shell::gtk {

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using CreateForData = cairo_surface_t* (*)(unsigned char*, cairo_format_t, int, int, int);
using MarkDirty = void (*)(cairo_surface_t*, int, int, int, int);
using SetSource = void (*)(cairo_t*, cairo_surface_t*, double, double);

enum class State { Undecided, Twinning, Plain };

using Surface = Owned<cairo_surface_t, cairo_surface_destroy>;

struct Twin {
  Surface surface;
  Written written;
};

struct Stores {
  std::mutex lock;
  std::atomic<State> state{State::Undecided};
  std::unordered_set<cairo_surface_t*> candidates;  // made by WebKit, not yet updated
  std::unordered_map<cairo_surface_t*, Twin> twins;
  PaintWitness witness;
};

Stores& stores() {
  static Stores* s = new Stores;  // never destroyed: WebKit may paint during exit
  return *s;
}

MarkDirty mark_dirty() {
  static const MarkDirty mark = real<MarkDirty>("cairo_surface_mark_dirty_rectangle");
  return mark;
}

// Whether to keep twins at all, decided once, when WebKit makes its first store.
State decide() {
  const char* value = std::getenv("VELMO_STORE_TWIN");
  switch (read_twin_switch(value)) {
    case TwinSwitch::On:
      return State::Twinning;
    case TwinSwitch::Off:
      return State::Plain;
    case TwinSwitch::Unknown:
      std::cerr << "velmo: VELMO_STORE_TWIN=" << value << " is none of auto, on, off; taking auto\n";
      break;
    case TwinSwitch::Auto:
      break;
  }
  const unsigned major = webkit_get_major_version(), minor = webkit_get_minor_version();
  if (twin_checked_on(major, minor)) return State::Twinning;
  std::cerr << "velmo: the transparent store fix was not checked on WebKitGTK " << major << "."
            << minor << "; using WebKit's own store (VELMO_STORE_TWIN=on tries the fix)\n";
  return State::Plain;
}

bool made_by_webkit(void* caller) {
  Dl_info info{};
  return dladdr(caller, &info) && info.dli_fname && std::strstr(info.dli_fname, "libwebkit2gtk");
}

cairo_user_data_key_t forget_key;

void forget(void* surface) {
  Stores& s = stores();
  std::lock_guard<std::mutex> hold(s.lock);
  s.candidates.erase(static_cast<cairo_surface_t*>(surface));
  auto twin = s.twins.find(static_cast<cairo_surface_t*>(surface));
  if (twin != s.twins.end()) s.twins.erase(twin);
}

// Zeroed, and made with calloc: its pages cost nothing until written.
Twin make_twin(cairo_surface_t* store) {
  Surface twin{cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                          cairo_image_surface_get_width(store),
                                          cairo_image_surface_get_height(store))};
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(store, &sx, &sy);
  cairo_surface_set_device_scale(twin.get(), sx, sy);
  return Twin{std::move(twin), {}};
}

Pixels pixels_of(cairo_surface_t* surface) {
  return {cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface)};
}

// Moves the rect's pixels (device pixels, clipped to the store) from the store into its twin
// and marks them dirty in the twin.
void move_rect(cairo_surface_t* store, Twin& twin, int x, int y, int w, int h) {
  const int width = cairo_image_surface_get_width(store);
  const int height = cairo_image_surface_get_height(store);
  const int x0 = std::clamp(x, 0, width), x1 = std::clamp(x + w, 0, width);
  const int y0 = std::clamp(y, 0, height), y1 = std::clamp(y + h, 0, height);
  if (x0 >= x1 || y0 >= y1) return;
  cairo_surface_flush(twin.surface.get());
  move_into_twin(pixels_of(store), pixels_of(twin.surface.get()), twin.written, x0, y0, x1, y1);
  mark_dirty()(twin.surface.get(), x0, y0, x1 - x0, y1 - y0);
}

// Whether [begin, end) lies inside one private anonymous mapping of this process: pages of such
// a mapping that are given back read as zero when next touched.
bool private_anonymous(const void* begin, const void* end) {
  Owned<FILE, fclose> maps{std::fopen("/proc/self/maps", "r")};
  if (!maps) return false;
  char line[512];
  while (std::fgets(line, sizeof line, maps.get())) {
    unsigned long low = 0, high = 0, offset = 0, inode = 0;
    char perms[5] = {}, device[16] = {};
    int name_at = 0;
    if (std::sscanf(line, "%lx-%lx %4s %lx %15s %lu %n", &low, &high, perms, &offset, device,
                    &inode, &name_at) < 6)
      continue;
    if (uintptr_t(begin) < low || uintptr_t(end) > high) continue;
    const char* name = line + name_at;
    const bool unnamed = *name == '\n' || *name == '\0' || std::strncmp(name, "[heap]", 6) == 0;
    return perms[1] == 'w' && perms[3] == 'p' && inode == 0 && unnamed;
  }
  return false;
}

// Between updates a twinned store holds nothing but zeros (each update is moved into the twin),
// so after a large update (the page's first paint covers the whole window) its pages go back to
// the system instead of staying resident for good; they read as zero when WebKit next writes.
void release_store_pages(cairo_surface_t* store) {
  unsigned char* data = cairo_image_surface_get_data(store);
  const size_t size = size_t(cairo_image_surface_get_stride(store)) *
                      size_t(cairo_image_surface_get_height(store));
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(data) + size) & ~(page - 1);
  if (!data || begin >= end || !private_anonymous(data, data + size)) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Gives every store its twin's pixels back (all the twin ever took) and keeps no twin from now
// on. Called with the lock.
void back_to_plain_stores(Stores& s) {
  s.state = State::Plain;
  for (auto& [store, twin] : s.twins) {
    const Written& w = twin.written;
    if (w.empty()) continue;
    cairo_surface_flush(twin.surface.get());
    cairo_surface_flush(store);
    const Pixels from = pixels_of(twin.surface.get()), to = pixels_of(store);
    for (int row = w.y0; row < w.y1; ++row)
      std::memcpy(to.data + size_t(row) * to.stride + size_t(w.x0) * 4,
                  from.data + size_t(row) * from.stride + size_t(w.x0) * 4, size_t(w.x1 - w.x0) * 4);
    mark_dirty()(store, w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
  }
  s.twins.clear();
  s.candidates.clear();
}

void draw_missed(Stores& s, GtkWidget* view) {
  back_to_plain_stores(s);
  std::cerr << "velmo: the web view painted its page without its store; the transparent store fix"
               " is off from now on (moving things may leave trails)\n";
  gtk_widget_queue_draw(view);
}

gboolean draw_begins(GtkWidget* view, cairo_t* cr, gpointer) {
  Stores& s = stores();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.witness.begin(cr)) draw_missed(s, view);
  return FALSE;
}

gboolean draw_ends(GtkWidget* view, cairo_t*, gpointer) {
  Stores& s = stores();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.witness.end()) draw_missed(s, view);
  return FALSE;
}

}  // namespace

void watch_store_painting(GtkWidget* view) {
  g_signal_connect(view, "draw", G_CALLBACK(draw_begins), nullptr);
  g_signal_connect_after(view, "draw", G_CALLBACK(draw_ends), nullptr);
}

}  // namespace velmo::shell::gtk

using namespace velmo::shell::gtk;

extern "C" {

cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format,
                                                     int width, int height, int stride) {
  static const CreateForData create = real<CreateForData>("cairo_image_surface_create_for_data");
  cairo_surface_t* surface = create(data, format, width, height, stride);
  Stores& s = stores();
  if (s.state == State::Plain || format != CAIRO_FORMAT_ARGB32 ||
      cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      !made_by_webkit(__builtin_return_address(0)))
    return surface;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.state == State::Undecided) s.state = decide();
    if (s.state != State::Twinning) return surface;
    s.candidates.insert(surface);
  }
  cairo_surface_set_user_data(surface, &forget_key, surface, forget);
  return surface;
}

void cairo_surface_mark_dirty_rectangle(cairo_surface_t* surface, int x, int y, int width,
                                        int height) {
  mark_dirty()(surface, x, y, width, height);
  Stores& s = stores();
  if (s.state != State::Twinning) return;
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.state != State::Twinning) return;
  auto twin = s.twins.find(surface);
  if (twin == s.twins.end()) {
    // A store's first update; it was made zeroed, so the rect holds exactly the new pixels.
    if (!s.candidates.erase(surface) || !made_by_webkit(__builtin_return_address(0))) return;
    twin = s.twins.emplace(surface, make_twin(surface)).first;
  }
  move_rect(surface, twin->second, x, y, width, height);
  mark_dirty()(surface, x, y, width, height);
  if (int64_t(width) * height * 4 >= int64_t(cairo_image_surface_get_width(surface)) *
                                         cairo_image_surface_get_height(surface))
    release_store_pages(surface);
  s.witness.updated();
}

void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
  static const SetSource set = real<SetSource>("cairo_set_source_surface");
  Stores& s = stores();
  if (s.state == State::Twinning) {
    std::lock_guard<std::mutex> hold(s.lock);
    auto twin = s.twins.find(surface);
    if (twin != s.twins.end()) {
      s.witness.store_source(cr);
      surface = twin->second.surface.get();
    }
  }
  set(cr, surface, x, y);
}

}  // extern "C"
