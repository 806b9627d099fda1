#pragma once

class LMacWindow;

// The status line above a dialog's bottom button row.
constexpr int kStatusLineControlId = 9501;

// Places the standard bottom row of a dialog in the rectangle (device pixels of the window's
// content view): the status line (9501) just above the row across the width, the help button
// ('ahlp') square at the left (the only control that x moves), then from the right OK ('ok  '),
// Cancel ('not!') and the extra control, each at least 96 points wide but the extra one. Rows are
// round(1.23 ch) high and end round(0.94 ch) above the bottom. Missing controls are skipped.
// Moves go through MoveControl (bezel margins added). Main thread.
void LayoutButtonRow(LMacWindow* window, int extraId, int x, int y, int width, int height);

// The width of the check box's title in the label font, in pixels rounded up, plus round(3 cw);
// 0 for a missing control.
int GetCheckBoxWidth(LMacWindow* window, int id);
