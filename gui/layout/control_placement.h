#pragma once

class LWindow;

// The one road by which layout cells move and show the owner's controls by id (pixels of the
// content view): MoveControl with its per-kind margins and ShowControl (gui/byid). A missing
// control is ignored.
void LayoutMoveControl(LWindow* owner, int id, int x, int y, int width, int height);
void LayoutShowControl(LWindow* owner, int id, bool show);
