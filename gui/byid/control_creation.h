#pragma once

#include <cstdint>
#include <memory>

#include "gui/byid/control_records.h"

namespace appkit {
class View;
}
class LMacWindow;

// Creating controls in a window by id: each creator makes one control view, gives it the id as
// its tag, adds it to the window's view and applies the options given. Rectangles are points,
// aligned to whole device pixels, unless a name says pixels. Nothing is made for a window without
// a view. Main thread only.

void CreateButtonAuto(LMacWindow* window, int id, const char* text, const LButtonStyle& style);
void CreateButton(LMacWindow* window,
                  int id,
                  const char* text,
                  const LButtonStyle& style,
                  int x,
                  int y,
                  int width,
                  int height);
void CreatePushButton(LMacWindow* window, int id, const char* text, int x, int y, int w, int h);
void CreateOkButton(LMacWindow* window, int x, int y, int width, const char* text);
void CreateOkButtonDefault(LMacWindow* window, int x, int y, int width);
void CreateCancelButton(LMacWindow* window, int x, int y, int width);
// Escape presses the button: key equivalent Escape and push type.
void SetCancelButton(LMacWindow* window, int id);
void SetButtonImage(LMacWindow* window, int id, int resourceId);
void CreateHelpButton(LMacWindow* window, int x, int y);
// Joins the window's current radio group (one is started when there is none).
void CreateRadioButton(LMacWindow* window, int id, const char* text, int x, int y, int w, int h);
// Starts a new radio group covering the window's view.
void CreateRadioGroup(LMacWindow* window);
// A titled box below all other controls; radio buttons made after it form a new group.
void CreateTitledBox(LMacWindow* window, int id, const char* title, int x, int y, int w, int h);
void CreateGroupBox(LMacWindow* window,
                    int id,
                    const char* title,
                    int unused,
                    int x,
                    int y,
                    int w,
                    int h);
void CreateSeparator(LMacWindow* window, int id, int x, int y, int width);
void CreateSeparatorDefault(LMacWindow* window, int id);
void CreateCommandLinkButton(LMacWindow* window, int id, const char* title, const char* note);
void CreateStaticText(LMacWindow* window,
                      int id,
                      const char* text,
                      const LStaticTextFormat& format,
                      int x,
                      int y,
                      int w,
                      int h);
// Static text at the placeholder rectangle {0, -300, 8, one dialog line} that the layout moves.
void CreateStaticText(LMacWindow* window,
                      int id,
                      const char* text,
                      const LStaticTextFormat& format);
// The standard buttons at the default rectangle: 'ok  ' "OK" (Return presses it), 'not!'
// "Cancel" (Escape presses it) and the help button 'ahlp' without a title.
void CreateStandardButtons(LMacWindow* window);
// Always 21 points high.
void CreateTextInput(LMacWindow* window, int id, const LEditFlags& flags, int x, int y, int width);
void CreateUpDownInput(LMacWindow* window, int id, const LEditFlags& flags, int x, int y, int w);
// A rectangle in pixels.
void CreateImageControl(LMacWindow* window, int id, int x, int y, int w, int h);
// 16 points high.
void CreateProgressBar(LMacWindow* window, int id, int x, int y, int width);
// A list view in a scroll container with both scrollers.
void CreateListView(LMacWindow* window,
                    int id,
                    const LListFlags& flags,
                    int x,
                    int y,
                    int w,
                    int h);
appkit::View* CreatePullDownList(LMacWindow* window, int id, int x, int y, int w, int h);
// Always 24 points high.
void CreateComboBox(LMacWindow* window, int id, int x, int y, int width);
void CreateTabView(LMacWindow* window, int id, int x, int y, int w, int h);
// An edit view in a scroll container: no scrollers with noScrollers, else as the flags ask; a
// bezel with readOnly.
void CreateEditView(LMacWindow* window,
                    int id,
                    const LEditFlags& flags,
                    int x,
                    int y,
                    int w,
                    int h);
void CreateEditViewDefault(LMacWindow* window, int id);
appkit::View* CreateHyperlink(LMacWindow* window,
                              int id,
                              const char* text,
                              const char* url,
                              int alignment,
                              int x,
                              int y,
                              int w,
                              int h);
// One line of the dialog unit high.
appkit::View* CreateHyperlinkAuto(LMacWindow* window,
                                  int id,
                                  const char* text,
                                  const char* url,
                                  int alignment,
                                  int x,
                                  int y,
                                  int w);
// A rectangle in pixels.
appkit::View* CreateHyperlinkView(LMacWindow* window,
                                  int id,
                                  const char* text,
                                  const char* url,
                                  int x,
                                  int y,
                                  int w,
                                  int h);

// The short forms that dialogs laid out by tables use: made at the default rectangle.
void AddTextInput(LMacWindow* window, int id, const LEditFlags& flags);
void AddStaticLabel(LMacWindow* window, int id, const char* text);
void AddHyperlink(LMacWindow* window, int id, const char* text);
// 96 pixels wide (at scale 1) and one line of the dialog unit high.
void AddPushButtonScaled(LMacWindow* window, int id, const char* text);
