/*
 * Hands the layout cells' requests on to the by-id control functions, with the arguments
 * unchanged.
 */
#include "gui/layout/control_placement.h"

#include "gui/byid/control_access.h"
#include "gui/window/window.h"

void LayoutMoveControl(LWindow* owner, int id, int x, int y, int width, int height) {
  MoveControl(owner, id, x, y, width, height);
}

void LayoutShowControl(LWindow* owner, int id, bool show) {
  ShowControl(owner, id, show);
}
