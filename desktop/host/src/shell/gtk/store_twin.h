// When backing_store.cpp keeps a twin of the web view's store: the switch, the WebKit versions
// it was checked on, and the witness that the twin is what the web view's draws paint. Kept free
// of GTK and cairo so that it can be tested alone.
#pragma once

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
// through cairo_set_source_surface: WebKitGTK 2.50.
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

}  // namespace velmo::shell::gtk
