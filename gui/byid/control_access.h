#pragma once

#include <cstdint>

namespace appkit {
class View;
}
class LCocoaEditViewImpl;
class LCocoaListViewImpl;
class LGuiFont;
class LMacWindow;

// Operations on a window's controls by id. Each finds the control among the window's views by
// tag and checks its kind; a missing id or a control of another kind does nothing and answers the
// neutral value (0, false, -1 or an empty text). Coordinates are device pixels of the window's
// content view. Main thread only.

// The view with the id among the window's views; null without one.
appkit::View* GetControlView(LMacWindow* window, int id);
// The same when the view is of the class named `className` (its ClassName()), else null.
appkit::View* GetControlViewOfClass(LMacWindow* window, int id, const char* className);

// The document view of the scroll container with the id when it is an edit view (a list view).
LCocoaEditViewImpl* GetEditViewOfControl(LMacWindow* window, int id);
LCocoaListViewImpl* GetListViewOfControl(LMacWindow* window, int id);
// The field editor of the text field with the id while the field is edited, else null.
appkit::View* GetFieldEditorOfControl(LMacWindow* window, int id);

void SetButtonCheck(LMacWindow* window, int id, bool checked);
bool IsButtonChecked(LMacWindow* window, int id);
void SetButtonText(LMacWindow* window, int id, const char* text);
// The button's intrinsic width plus 4, in pixels.
int GetButtonWidth(LMacWindow* window, int id);
// Return presses the button: key equivalent Return and push type.
void MakeDefaultPushButton(LMacWindow* window, int id);
void SetStaticText(LMacWindow* window, int id, const char* text);
// Only the high byte of each 16-bit channel counts.
void SetControlTextColor(LMacWindow* window, int id, uint16_t red, uint16_t green, uint16_t blue);
// The text of an edit view or a text field.
void SetControlText(LMacWindow* window, int id, const char* text);
// The width of the control's title or value in its font (the label font without one), in
// pixels, rounded up; 0 without text.
int GetTextWidth(LMacWindow* window, int id);
// The command the control sends (a scroll container's document view's).
void SetControlCommand(LMacWindow* window, int id, uint32_t command);
void ShowControl(LMacWindow* window, int id, bool show);
void ShowControlRange(LMacWindow* window, int firstId, int lastId, bool show);
// Disabling always applies; enabling only while the window (for a page: its view) is enabled.
void EnableControl(LMacWindow* window, int id, bool enable);

int AddPullDownItem(LMacWindow* window, int id, const char* text, uint64_t data);
void SelectPullDownItem(LMacWindow* window, int id, int index);
// The index of the first item carrying `data`, or -1; selects nothing.
int FindPullDownItemByData(LMacWindow* window, int id, uint64_t data);
uint64_t GetPullDownItemData(LMacWindow* window, int id, int index);
int GetPullDownSelection(LMacWindow* window, int id);

// Moves the control so that its visible part fills the rectangle: the margins each kind draws
// outside its alignment rectangle are added, scaled by the window's backing scale.
void MoveControl(LMacWindow* window, int id, int x, int y, int width, int height);
// Sets the view's frame from a pixel rectangle and redraws it.
void SetControlFrame(LMacWindow* window, appkit::View* view, int x, int y, int width, int height);
// The system font at the view's window's pixel size plus pointDelta / the font scale.
void MakeSystemFont(LGuiFont* font, appkit::View* view, int pointDelta, int weight, bool bold);
