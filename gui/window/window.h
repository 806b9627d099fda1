#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/playback/sound_devices_fillers.h"
#include "gui/layout/layout_table.h"
#include "gui/window/mac_window.h"

namespace appkit {
class View;
}
struct LDialogGenData;
struct LPaintControlViewOptions;
class LPropertyPage;
class LResizable;

// The selections of two pull-down lists (a device and its channel) and whether the input device
// at the first has more than one channel.
struct LTwoSelections {
  int32_t first = -1;
  int32_t second = -1;
  bool multiChannel = false;
};

// The standard bottom band of a dialog: margin below the row and row height, in character
// heights.
constexpr float kButtonRowMarginCharHeights = 0.94f;
constexpr float kButtonRowHeightCharHeights = 1.23f;
// A pane's place in a window's content, in pixels.
struct LPaneRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LPaneRect&) const = default;
};

// Style of windows made by CreateModeless and CreateModal: titled, closable, resizable.
constexpr uint64_t kResizableDialogStyle = 11;

// The window object every dialog, page, tool window and the main window derive from: LMacWindow
// with the root layout table and the last operations of the window contract (the modal run, the
// relayout and the button-row height). Derived classes override the contract's operations; they
// are owned by whoever constructs them. Main thread only.
//
// Life: constructed -> created (native window made) -> shown (Show: OnInit, then 'wrdy' reaches
// OnReady) -> running modally (DoModal) -> closing (EndDialog) -> destroyed (Destroy) -> deleted.
// A destroyed window object may be created and shown again.
class LWindow : public LMacWindow, public LPullDownWindow {
 public:
  LWindow();
  // Destroys a native window that is still shown first.
  ~LWindow() override;

  // --- The window contract, last part.
  // Runs the window modally over `parent` (may be null), centred by `centreMode`: shows it,
  // disables the main menu (modal depth), runs until EndDialog, then destroys the native window
  // and deletes the layout rows. True exactly when the code was 'ok  '. A window that ended
  // itself in OnInit returns false without a modal run.
  virtual bool DoModal(LWindow* parent, int centreMode);
  // Lays out the controls in the rectangle (pixels) with the layout table, when it has rows.
  virtual void ArrangeControls(int x, int y, int width, int height);
  // Height in pixels of the standard bottom button band: round(0.94 ch) + round(1.23 ch).
  virtual int GetButtonRowHeight();

  // Creates the native window from a template (CreateFromTemplate) and runs it modally over the
  // window bound to `parentView` (centre mode 2).
  bool DoModalFromTemplate(appkit::View* parentView, LDialogGenData& data);
  // Makes the native window from a template on the screen of `parentView`: its size is the larger
  // of the template's (times the backing scale) and the layout's minimum, the height adding the
  // button row; titled, with the template's close box, a panel when `isPanel`; then the
  // template's init, the title and the layout. A window that is already alive is only kept
  // inside the visible frame and shown.
  void CreateFromTemplate(appkit::View* parentView, LDialogGenData& data);
  // Runs the window modally over the window bound to `parentView` (centre mode 2) in a new native
  // window (titled, closable) of width x height dialog units.
  bool DoModalWithDialogUnits(appkit::View* parentView, int width, int height);
  // Runs `window` modally over `parent` (may be null) in a new resizable native window whose
  // content is width x height pixels; its OnInit may size and place it anew. True exactly when
  // the code was 'ok  '.
  static bool RunModalFixedSize(LWindow* window, LWindow* parent, int width, int height);
  // Without an owner window: centred on its screen. Otherwise centred over the owner (restored
  // first when miniaturised; placedBy 1) and then moved inside the screen's visible frame.
  void FitToVisibleFrame();
  // A paint-control view for the id at the rectangle (points), inside a scroll container when a
  // scroller is asked for, added to the window's view (defined in gui/paint).
  static appkit::View* CreatePaintControlView(LWindow* window,
                                              int id,
                                              int x,
                                              int y,
                                              int width,
                                              int height,
                                              const LPaintControlViewOptions& options);
  // The four panes of the rectangle (pixels), all as high as it: [0] a list pane at its left,
  // round(24 character widths) wide; [1], [2], [3] the panes that take turns right of it, after a
  // gap of round(2 character widths), each the rest of the width (never below 0).
  std::array<LPaneRect, 4> LayoutFourPanes(int x, int y, int width, int height) const;
  // Window sizes in dialog units: units x character width (height), rounded half up.
  int DialogUnitsToPixelsX(double units) const;
  int DialogUnitsToPixelsY(double units) const;

  // A resizable tool window (sizes in dialog units): made once, shown as a child of the window
  // of `parentView`, its placement restored from the settings section `name`.
  void CreateModeless(appkit::View* parentView,
                      const char* name,
                      int width,
                      int height,
                      int minWidth,
                      int minHeight);
  // A resizable modal window (sizes in dialog units, limited to the parent's screen) run at once.
  void CreateModal(appkit::View* parentView,
                   const char* name,
                   int width,
                   int height,
                   int minWidth,
                   int minHeight);
  // Runs `window` as a resizable modal window over `parent` (may be null): sizes in dialog units
  // as they stand (limited to the screen), the placement restored from and kept under `name`.
  // Returns when it closes.
  static void RunModalResizable(LWindow* window,
                                LWindow* parent,
                                const char* name,
                                int width,
                                int height,
                                int minWidth,
                                int minHeight);
  const std::string& Name() const { return name_; }

  // --- Pages inside an owner window (a property sheet, a wizard); defined in gui/sheets.
  using LMacWindow::SetOwnerWindow;
  // Builds the page from its template inside `owner`: its view, its controls (the template's
  // init), its size in pixels laid out and in points kept in the page; OnInit and UpdateUI run.
  static void CreateAsPage(LPropertyPage* page, const LDialogGenData& data, LWindow* owner);
  // Routes the window's upward commands (its help, for one) to `owner` (null: none).
  static void SetOwnerWindow(LWindow* window, LWindow* owner);
  // Places a control from a pixel rectangle of the window's content (below its toolbar strip).
  static void SetControlFrame(LWindow* window, appkit::View* control, int x, int y, int w, int h);
  // Sizes the native window's content to w x h pixels (0 counts as 1), keeping its top-left
  // corner on a screen; out of full screen first, or applied when full screen ends.
  static void SetFrameFullScreenAware(LWindow* window, int w, int h, bool animate);

  // --- Pull-down lists by id (nothing for an id that names no pull-down list); gui/pulldown.
  void PullDownDeleteAllItems(int32_t control) override;
  // The new item's index; 0xFFFFFFFF when refused or not a pull-down list.
  uint32_t PullDownAddItem(int32_t control, const char* title) override;
  void SelectPullDownItem(int32_t control, int32_t index) override;
  int32_t GetPullDownSelection(int32_t control) override;
  // Any control.
  void RedrawControl(int32_t control) override;
  void GetTwoSelections(int32_t firstControl, int32_t secondControl, LTwoSelections* out);

  // Whether a view of this window (or the window) counts as visible for UpdateUI.
  bool IsVisible() const { return IsWindowVisible(); }

  // --- Bubble tips (gui/messages/bubble_tips.cpp). `slot` holds the tip's panel: the window's
  // bubbleTip, or a control's own. Nothing for a window whose view is detached or which is
  // closing. Positions are desktop pixels.
  // Makes the panel on first use, sets the text and shows it at (x, y).
  static void ShowBubbleTip(LMacWindow* window, BubbleTip* slot, const char* text, int x, int y);
  // Moves the panel to (x, y) and shows it; hides it instead while the window is not visible.
  static void ShowBubbleTipAt(LMacWindow* window, BubbleTip* slot, int x, int y);
  static void HideBubbleTip(LMacWindow* window, BubbleTip* slot);
  // A point in device pixels of the control, in desktop pixels.
  static gfx::Point GetControlScreenRect(LMacWindow* window,
                                         appkit::View* control,
                                         gfx::Point point);

  // --- Window state (window_state.cpp), which command refresh, bubble tips and keys rely on.
  // A page (no native window of its own) answers with its view's enabled state (its scroll
  // view's document view when it asks for scroll notifications); any other window is enabled
  // when its view is, and then: while the application is inactive only without child windows,
  // while active only as the key window.
  static bool IsEnabled(LMacWindow* window);
  // A page: its view (as above) is attached and not hidden, and the nearest enclosing tab page
  // is the selected one; any other window: its native window is visible.
  static bool IsVisible(LMacWindow* window);

  bool created = false;
  LGUILayoutRootTableTemplate<LWindow> layout;

 protected:
  void RelayoutControls() override;
  void NativeWindowCreated() override { created = true; }

 private:
  // DoModal's run without the layout reset (CreateModal uses it too).
  bool RunModal(LWindow* parent, int centreMode);
  void InstallResizable(int minWidthPixels, int minHeightPixels);
  // CreateModal's work with the height and minimum height grown by `extraHeightChars`.
  void CreateAndRunModal(appkit::View* parentView,
                         const char* name,
                         int width,
                         int height,
                         int minWidth,
                         int minHeight,
                         int extraHeightChars);

  std::string name_;
  std::unique_ptr<LResizable> resizable_;
};
