// When backing_store.cpp keeps a twin of the web view's store: the switch, the WebKit versions
// it was checked on, and the witness that the twin is what the web view's draws paint. Kept free
// of GTK and cairo so that it can be tested alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo::shell::gtk {

// VELMO_STORE_TWIN: unset, empty or "auto" keeps the twin on the WebKit versions it was checked
// on; "on" keeps it on any version; "off" never does.
enum class TwinSwitch { Auto, On, Off, Unknown };

inline TwinSwitch read_twin_switch(const char* value) {
  if (!value || !*value || std::strcmp(value, "auto") == 0) return TwinSwitch::Auto;
  if (std::strcmp(value, "on") == 0) return TwinSwitch::On;
  if (std::strcmp(value, "off") == 0) return TwinSwitch::Off;
  return TwinSwitch::Unknown;
}

// The releases whose UI-side store was measured to blend updates "over" and to be painted
// through cairo_set_source_surface: WebKitGTK 2.50. A release that carries WebKit's fix of the
// fault (see backing_store.cpp) needs no twin and must not be added here.
inline bool twin_checked_on(unsigned major, unsigned minor) { return major == 2 && minor == 50; }

// Judges the draws that follow an update of a twinned store: each must set such a store as a
// source. Other draws (a page whose web process is gone paints nothing) are not judged.
class PaintWitness {
 public:
  // A twinned store took an update.
  void updated() { fresh_ = true; }

  // A draw of the web view begins on `cr`. True when the draw before it missed (see `end`) and
  // was not ended.
  bool begin(const void* cr) {
    const bool missed = end();
    cr_ = cr;
    judged_ = fresh_;
    fresh_ = false;
    painted_ = false;
    open_ = true;
    return missed;
  }

  // A store with a twin is set as a source on `cr`.
  void store_source(const void* cr) {
    if (open_ && cr == cr_) painted_ = true;
  }

  // The draw ends. True when it missed: it followed an update, yet set no twinned store as its
  // source, so it painted the page some other way and a wiped store may be what the screen shows.
  bool end() {
    if (!open_) return false;
    open_ = false;
    return judged_ && !painted_;
  }

 private:
  const void* cr_ = nullptr;
  bool fresh_ = false;
  bool judged_ = false;
  bool painted_ = false;
  bool open_ = false;
};

// Pixels of 4 bytes in rows `stride` bytes apart.
struct Pixels {
  unsigned char* data;
  int stride;
};

// The part of a twin that ever took a pixel; outside it the twin is still as it was made: zero.
struct Written {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool meets_row(int y, int from, int to) const {
    return !empty() && y >= y0 && y < y1 && from < x1 && to > x0;
  }
  void add_row(int y, int from, int to) {
    if (empty()) {
      x0 = from, x1 = to, y0 = y, y1 = y + 1;
      return;
    }
    x0 = std::min(x0, from), x1 = std::max(x1, to);
    y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
  }
};

inline bool all_zero(const unsigned char* bytes, size_t n) {
  return n == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, n - 1) == 0);
}

// Moves the rect [x0, x1) x [y0, y1) (pixels, already inside both) from a store into its twin and
// leaves the store zero there. A row that is all zero and meets nothing the twin ever took is
// neither copied nor wiped: both already hold it. A window-sized update of nothing (the page's
// first paint) then touches no page of the twin, which stays as small as what was ever drawn.
inline void move_into_twin(Pixels store, Pixels twin, Written& written, int x0, int y0, int x1,
                           int y1) {
  const size_t bytes = size_t(x1 - x0) * 4;
  for (int row = y0; row < y1; ++row) {
    unsigned char* from = store.data + size_t(row) * store.stride + size_t(x0) * 4;
    if (!written.meets_row(row, x0, x1) && all_zero(from, bytes)) continue;
    std::memcpy(twin.data + size_t(row) * twin.stride + size_t(x0) * 4, from, bytes);
    std::memset(from, 0, bytes);
    written.add_row(row, x0, x1);
  }
}

}  // namespace velmo::shell::gtk
