#pragma once
// The application's default icon: a cream cat in the loaf pose, 32 x 32 pixels of raw 8-bit
// RGBA (not premultiplied), rows from the top: 4,096 bytes of read-only data, used in place.
// Its source and the script that writes these pixels and the icon files live in art/icon/.
#include <cstdint>
#include <span>

namespace velmo {

// A picture that refers to pixels it does not own.
struct IconView {
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint8_t> rgba;
};

inline constexpr uint32_t kDefaultIconSize = 32;

IconView default_icon();

}  // namespace velmo
