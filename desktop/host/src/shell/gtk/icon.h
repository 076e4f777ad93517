#pragma once
// An icon's pixels as a GdkPixbuf, for the window's icon and the status-bar picture.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/gtk/owned.h"
#include "shell/shell.h"

namespace velmo::shell::gtk {

// The pixbuf shows the icon's own pixels, not a copy: the icon must outlive it. None when the
// icon is empty or its pixels are not width x height RGBA.
Owned<GdkPixbuf> icon_pixbuf(const Icon& icon);

}  // namespace velmo::shell::gtk
