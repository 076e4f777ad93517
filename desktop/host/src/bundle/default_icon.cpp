/*
 * Wraps the compiled-in pixel array in an IconView; the build fails unless the array holds 32 × 32
 * × 4 bytes.
 */
#include "bundle/default_icon.h"

namespace velmo {

namespace {

// Written by art/icon/make_icon.py.
constexpr uint8_t kPixels[] = {
#include "bundle/default_icon_rgba.inc"
};
static_assert(sizeof kPixels == kDefaultIconSize * kDefaultIconSize * 4);

}  // namespace

IconView default_icon() { return {kDefaultIconSize, kDefaultIconSize, kPixels}; }

}  // namespace velmo
