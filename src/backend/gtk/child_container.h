#pragma once
// The one container of a top-level window's children on Linux, made the
// same way whoever asks first: a fixed-position container whose own size
// request is nothing, so the window can shrink below where its children were
// last placed, and which paints the window's persistent surface (if it has
// one) beneath them.
#include <gtk/gtk.h>

#include "platform/canvas.h"
#include "platform/types.h"

namespace brek::gtk {

// The window's container, made on first use; one the window holds already
// is used as it is. A widget that is not a window is its own container.
GtkWidget* ChildContainerOf(GtkWidget* window);

// Puts child at (x, y) pixels of parent: into a window's container, a fixed
// container or a layout at that place, or into any other container as its
// content.
void PlaceChild(GtkWidget* parent, GtkWidget* child, Point at);
// Moves a placed child to (x, y) pixels of its parent.
void MoveChild(GtkWidget* child, Point at);

// The persistent image the container paints beneath the children; null
// stops it. The canvas must be a cairo one and outlive its use here.
void SetContainerSurface(GtkWidget* container, const plat::Canvas* surface);

}  // namespace brek::gtk
