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
#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using CreateForData = cairo_surface_t* (*)(unsigned char*, cairo_format_t, int, int, int);
using MarkDirty = void (*)(cairo_surface_t*, int, int, int, int);
using SetSource = void (*)(cairo_t*, cairo_surface_t*, double, double);

struct Stores {
  std::mutex lock;
  std::unordered_set<cairo_surface_t*> candidates;  // made by WebKit, not yet updated
  std::unordered_map<cairo_surface_t*, cairo_surface_t*> twins;
};

Stores& stores() {
  static Stores* s = new Stores;  // never destroyed: WebKit may paint during exit
  return *s;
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
  if (twin == s.twins.end()) return;
  cairo_surface_destroy(twin->second);
  s.twins.erase(twin);
}

cairo_surface_t* make_twin(cairo_surface_t* store) {
  cairo_surface_t* twin =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(store),
                                 cairo_image_surface_get_height(store));
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(store, &sx, &sy);
  cairo_surface_set_device_scale(twin, sx, sy);
  return twin;
}

// Moves the rect's pixels (device pixels) from the store to its twin and clears them there.
void move_rect(cairo_surface_t* store, cairo_surface_t* twin, int x, int y, int w, int h) {
  const int width = cairo_image_surface_get_width(store);
  const int height = cairo_image_surface_get_height(store);
  const int x0 = std::clamp(x, 0, width), x1 = std::clamp(x + w, 0, width);
  const int y0 = std::clamp(y, 0, height), y1 = std::clamp(y + h, 0, height);
  if (x0 >= x1 || y0 >= y1) return;
  cairo_surface_flush(twin);
  unsigned char* from = cairo_image_surface_get_data(store);
  unsigned char* to = cairo_image_surface_get_data(twin);
  const int from_stride = cairo_image_surface_get_stride(store);
  const int to_stride = cairo_image_surface_get_stride(twin);
  const size_t bytes = size_t(x1 - x0) * 4;
  for (int row = y0; row < y1; ++row) {
    unsigned char* source = from + size_t(row) * from_stride + size_t(x0) * 4;
    std::memcpy(to + size_t(row) * to_stride + size_t(x0) * 4, source, bytes);
    std::memset(source, 0, bytes);
  }
  static const MarkDirty mark = real<MarkDirty>("cairo_surface_mark_dirty_rectangle");
  mark(twin, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

extern "C" {

cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format,
                                                     int width, int height, int stride) {
  static const CreateForData create = real<CreateForData>("cairo_image_surface_create_for_data");
  cairo_surface_t* surface = create(data, format, width, height, stride);
  if (format == CAIRO_FORMAT_ARGB32 && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      made_by_webkit(__builtin_return_address(0))) {
    Stores& s = stores();
    {
      std::lock_guard<std::mutex> hold(s.lock);
      s.candidates.insert(surface);
    }
    cairo_surface_set_user_data(surface, &forget_key, surface, forget);
  }
  return surface;
}

void cairo_surface_mark_dirty_rectangle(cairo_surface_t* surface, int x, int y, int width,
                                        int height) {
  static const MarkDirty mark = real<MarkDirty>("cairo_surface_mark_dirty_rectangle");
  mark(surface, x, y, width, height);
  Stores& s = stores();
  std::lock_guard<std::mutex> hold(s.lock);
  auto twin = s.twins.find(surface);
  if (twin == s.twins.end()) {
    // A store's first update; it was made zeroed, so the rect holds exactly the new pixels.
    if (!s.candidates.erase(surface) || !made_by_webkit(__builtin_return_address(0))) return;
    twin = s.twins.emplace(surface, make_twin(surface)).first;
  }
  move_rect(surface, twin->second, x, y, width, height);
  mark(surface, x, y, width, height);
}

void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
  static const SetSource set = real<SetSource>("cairo_set_source_surface");
  Stores& s = stores();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.twins.empty()) {
      auto twin = s.twins.find(surface);
      if (twin != s.twins.end()) surface = twin->second;
    }
  }
  set(cr, surface, x, y);
}

}  // extern "C"
