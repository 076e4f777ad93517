/*
 * Wraps an Icon's RGBA bytes in a GdkPixbuf without copying, after checking the size: a 2×3 icon
 * needs exactly 24 bytes, with 8-byte rows.
 */
#include "shell/gtk/icon.h"

namespace velmo::shell::gtk {

Owned<GdkPixbuf> icon_pixbuf(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != size_t(icon.width) * icon.height * 4)
    return nullptr;
  return Owned<GdkPixbuf>{gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   icon.width, icon.height, icon.width * 4,
                                                   nullptr, nullptr)};
}

}  // namespace velmo::shell::gtk
