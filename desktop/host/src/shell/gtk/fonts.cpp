#include "shell/gtk/fonts.h"

#include <fontconfig/fontconfig.h>

#include <iostream>
#include <thread>

namespace velmo::shell::gtk {

namespace {

// The package that scripts/bootstrap.sh installs for the labels.
constexpr const char* kHangulFontPackage = "fonts-nanum";

bool has_hangul_font() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ko"));
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern && fields ? FcFontList(nullptr, pattern, fields) : nullptr;
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (fields) FcObjectSetDestroy(fields);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

}  // namespace

void say_if_no_hangul_font() {
  // Loading fontconfig's configuration takes tens of milliseconds that start-up need not wait for.
  std::thread([] {
    if (has_hangul_font()) return;
    std::cerr << std::string("velmo: no installed font draws Korean, so the status-bar menu and "
                             "the look editor show no readable labels (the pet runs all the same); "
                             "install one: sudo apt-get install ") +
                     kHangulFontPackage + "\n";
  }).detach();
}

}  // namespace velmo::shell::gtk
