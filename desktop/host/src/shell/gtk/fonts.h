#pragma once
// A font for the Korean labels (fonts.cpp).

namespace velmo::shell::gtk {

// Says once on stderr, from a thread of its own, when fontconfig knows no font for Korean: every
// label the user reads is Korean, and without one the status-bar menu shows boxes and the web
// view draws no text at all.
void say_if_no_hangul_font();

}  // namespace velmo::shell::gtk
