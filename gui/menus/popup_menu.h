#pragma once

struct LMenu;
class LMacWindow;
namespace appkit {
class View;
}

// Pops the holder's menu up as a context menu at a point (screen coordinates when
// `pointInScreen`, else points of `view`, else of the window's content view), kept 10 points
// inside the screen, for `window`, which receives the chosen command (unless a paint control's
// pop-up is current). A right-button release in another window that is the current event moves
// the menu to that window. Returns after the menu closed. Nothing when the window has no native
// window. Main thread only.
void ShowPopupMenuAtMouse(LMenu* holder,
                          LMacWindow* window,
                          appkit::View* view,
                          bool pointInScreen,
                          double x,
                          double y);

// Pops the holder's menu up at the mouse location for the holder's window; with `alignRight`
// the menu's width is first subtracted from x.
void PopupMenuAtMouse(LMenu* holder, bool alignRight);
