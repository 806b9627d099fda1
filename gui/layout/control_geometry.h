#pragma once

#include <cstddef>

namespace appkit {
class View;
}
class LMacWindow;

// Geometry and small services on a window's controls by id, in device pixels of the window's
// content view (x to the right, y down; with a toolbar, y counts from the top of the toolbar
// strip). Every operation tolerates a missing control: it does nothing or answers 0 or "". Main
// thread.

// The key window's first responder when it is a view, else null.
appkit::View* GetKeyWindowResponderView();
// Whether the view is its window's first responder (toolkit views and views that can become key
// views only).
bool IsFirstResponder(appkit::View* view);

// ShowControlView for each id of a list ended by 0.
void ShowControls(LMacWindow* window, const int* ids, bool show);
// Takes every control from firstId to lastId (inclusive) out of the window.
void RemoveControls(LMacWindow* window, int firstId, int lastId);
// Puts the control's top-left corner at (x, y).
void MoveControlTo(LMacWindow* window, int id, int x, int y);
// Moves the control by (dx, dy); nothing for the text part of an up-down input, which moves
// with it.
void OffsetControl(LMacWindow* window, int id, int dx, int dy);
// The control's top-left corner (rounded) and size (truncated).
void GetControlRect(LMacWindow* window, int id, int* x, int* y, int* w, int* h);
// Keeps the control's width and top-left corner and makes it h high.
void SetControlHeight(LMacWindow* window, int id, int h);
// {0, 0, client width, client height}.
void GetClientRect(LMacWindow* window, int rect[4]);
// The title of a toolkit button; an empty text for any other control.
void GetButtonText(LMacWindow* window, int id, char* buffer, size_t size);
// The preferred size of a command-link button; 0 x 0 for any other control.
void GetCommandLinkSize(LMacWindow* window, int id, int* w, int* h);
