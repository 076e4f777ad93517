// The web view's transparent backing store (backing_store.cpp).
#pragma once

#include <gtk/gtk.h>

namespace velmo::shell::gtk {

// Checks the draws of `view` that follow a store update for the store painted through its twin;
// a draw that paints the page another way turns the twins off. Call once per web view, before it first draws.
void watch_store_painting(GtkWidget* view);

}  // namespace velmo::shell::gtk
