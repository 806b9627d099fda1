#pragma once

#include <cstdint>
#include <memory>

#include "gui/window/window_base.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class View;
class Window;
}  // namespace appkit

class LClickableAreaHandler;
class LCocoaWindowContentView;
class LDragDropHandler;
class LMacWindowManager;
class LScrollView;
class LResizable;
class LWindow;

// The bubble tip shown for one of a window's controls (the tips issue fills it).
struct BubbleTip {
  void* tooltip = nullptr;
  appkit::View* ownerView = nullptr;
};

// The strip control (the status strip at the bottom of a window): the client area leaves out its
// height wherever it sits.
constexpr int32_t kStatusStripControlId = 800;
constexpr double kStatusStripHeightPoints = 30;

// How a window was last placed (`placedBy`).
enum LWindowPlacedBy : int {
  kNotPlaced = 0,
  kCentredOverParent = 1,
  kCentredOnScreen = 2,
  kPlacedWithFrame = 3,
};

// The platform layer of every window, dialog, page and panel: it owns (or, embedded, borrows) the
// native window and the content view in which all controls live, carries the dialog unit, runs
// the show/close protocol and offers the window services (placement, coordinates, ordering,
// visibility). Its native window is an LCocoaWindowImpl or LCocoaPanelImpl with an
// LMacWindowManager as delegate; its view is an LCocoaWindowContentView bound to this object.
// Whoever constructs a window object owns it; deleting it while shown destroys the native window
// first (LWindow). Main thread only; other threads post commands (gui/commands).
class LMacWindow : public LWindowBase {
 public:
  LMacWindow();
  ~LMacWindow() override;

  // --- The window contract, second part (the first is LWindowBase, the last LWindow).
  // Default handling of the standard commands: 'ok  ' clears the first responder (so an edit
  // commits) and ends the dialog when CanOK; 'not!' ends it when CanCancel; 'ahlp' runs OnHelp
  // and returns without UpdateUI; 'wrdy' runs OnReady; 9500 toggles the toolbar. Afterwards an
  // alive, visible window gets UpdateUI.
  virtual void OnCommand(uint32_t command, uint64_t extraDetail);
  // Opens the help topic "index" for the window's view (through LWindowHelpService).
  virtual void OnHelp(uint32_t command);
  virtual void OnRestore() {}     // the window was de-miniaturised
  virtual void OnMinimize() {}    // the window is being miniaturised
  virtual void OnActivate() {}    // the window became key
  virtual void OnDeactivate() {}  // the window stopped being key
  // The command of a hot key; -1: none.
  virtual int TranslateHotKey(uint32_t /*keyCode*/, uint32_t /*modifiers*/) { return -1; }
  // Writes the window's placement under the settings section (through LWindowPlacementStore).
  virtual void SavePlacement(const char* section);
  // Window event hooks, empty here; the window manager calls them for its notifications.
  virtual void OnMove() {}
  virtual void OnResize() {}
  virtual void OnWillStartLiveResize() {}
  virtual void OnDidEndLiveResize() {}
  virtual void OnWillEnterFullScreen() {}
  virtual void OnDidEnterFullScreen() {}
  virtual void OnWillExitFullScreen() {}
  virtual void OnDidExitFullScreen() {}
  virtual void OnOcclusionChanged() {}
  virtual void OnBackingPropertiesChanged() {}
  virtual void OnBecomeMain() {}
  virtual void OnResignMain() {}
  virtual void OnScreenChanged() {}
  virtual void OnCharSizeChanged() {}
  virtual void OnWillClose() {}
  // Called by a scroll window's scroll view when it scrolls, as the two scroll flags ask.
  virtual void OnScrollNotifyFirst() {}
  virtual void OnScrollNotifySecond() {}

  // Ends a modal run with the code, or destroys a window that does not run modally.
  void EndDialog(int code) override;
  // Tears the native part down (the object survives and may be created again): OnDestroy,
  // "LMacWindowDestroyNotification", helpers deleted, binding cleared, native window closed.
  void Destroy();

  // --- Creation.
  // Makes the native window (a panel when `isPanel`) with a content view of the size in device
  // pixels, centred on the screen of `parentView`'s window (else the main screen), and binds the
  // view to this object with `parentView` as its command-route target.
  void CreateNativeWindow(int widthPixels,
                          int heightPixels,
                          uint64_t styleMask,
                          bool isPanel,
                          appkit::View* parentView);
  // Makes this window's view inside `parentWindow`'s view (a page; `ownerWindow` is the window
  // object the view is made for, this one when null) and binds it to this object. With either
  // scroller the view is the document of a scroll container (LCustomCocoaScrollView, id -1) with
  // those scrollers.
  std::shared_ptr<LCocoaWindowContentView> CreateEmbeddedView(LWindow* ownerWindow,
                                                              LMacWindow* parentWindow,
                                                              bool horizontalScroller,
                                                              bool verticalScroller);

  // --- Showing.
  // OnInit, 'wrdy' posted, centring (0 none, 1 over the parent, 2 on the screen) unless OnInit
  // placed the window, UpdateUI, shown, controls laid out, first key view selected, and the
  // window shown when it is not yet visible.
  void Show(int centreMode, bool showFlag);
  // Shows or hides the window (a page: its view), keeping a child window's parent across a hide.
  void ShowWindow(bool show);
  // Sets the title when the window has a title bar.
  void SetTitle(const char* utf8);
  // Shows the window above `parent` as its child; false when the window is closing.
  bool ShowAsChild(LMacWindow* parent, int centreMode, bool activate);
  // Posts a message (event id and data) to the window whose view is `view`, on a later pass of
  // the run loop; nothing for a null view.
  static void PostCommandToSelf(appkit::View* view,
                                uint32_t eventId,
                                uint64_t data1,
                                uint64_t data2);
  // The owner (parent) window recorded by ShowAsChild and DoModal.
  LMacWindow* OwnerWindow() const { return owner_; }
  void SetOwnerWindow(LMacWindow* owner);

  // --- Window services (mac_window_services.cpp). Measures in device pixels.
  bool HasMouseCapture() const;
  bool IsResizable() const;
  int PointsToPixels(double points) const;
  void PointsToPixels(double w, double h, int* wPixels, int* hPixels) const;
  gfx::Point ClientPointToScreen(int x, int y) const;
  // The top-left corner of one of the window's views, in desktop pixels, through the conversion
  // the bubble tips use; (0, 0) for a view outside a native window.
  void ViewOriginToScreenPixels(appkit::View* view, int* x, int* y) const;
  void SetResizableHandler(LResizable* handler);
  // The control with the id (for a scroll container, the view it holds); null when none.
  appkit::View* GetControlView(int32_t id) const;
  // The content view's size less a status strip; scroll windows answer with their own size.
  virtual void GetClientSizePixels(int* w, int* h) const;
  int GetToolbarHeight() const;
  void GetMinSize(int* w, int* h) const;
  // Clamps a saved placement ("Width", "Height", "X", "Y", "Maximized" of `section`) into the
  // visible frame of the window's screen and applies it. The saved size and position are the
  // frame's, title bar included (as SavePlacement writes them); the default and minimum sizes are
  // the content's.
  void RestorePlacement(const char* section,
                        int defaultWidth,
                        int defaultHeight,
                        int minWidth,
                        int minHeight,
                        bool defaultMaximized);
  // Moves and sizes the window to a rectangle in pixels of its screen's visible frame's
  // coordinates (desktop pixels, y down); placedBy becomes 3.
  void SetWindowFrame(int x, int y, int width, int height);
  // Centres the window on its screen's visible frame; placedBy becomes 2.
  void CenterWindowOnScreen();
  // Centres the window over its owner (on the screen without one); placedBy becomes 1.
  void CenterOverParent();
  // Window of a view, the window's scale (at least 1).
  double BackingScale() const;

  static void GetViewWindowTitle(appkit::View* view, char* buffer, size_t size);
  // {left, top, right, bottom} in desktop pixels: for a window's own content view its native
  // window's frame; for the view of a scrolling embedded window that window's position and size
  // (GetWindowPosition, GetWindowPixelSize); else zeros.
  static void GetViewWindowScreenRect(appkit::View* view, int rect[4]);
  static void BringWindowToNormalFront(appkit::View* view);
  static bool IsViewEnabled(appkit::View* view);
  static bool IsViewWindowShown(appkit::View* view);
  static bool IsViewAttachedAndVisible(appkit::View* view);
  static bool IsVisible(appkit::View* view);
  static void RefreshToolTips(appkit::View* view);
  static void MakeWindowFloating(appkit::View* view);
  static void BringWindowToFront(appkit::View* view);
  static void ShowAndActivate(appkit::View* view);
  // The window visibility test (LWindow::IsVisible).
  bool IsWindowVisible() const;
  // Files dropped on the window's view from other applications go to the handler
  // (gui/dragdrop/window_drag_drop.cpp); Clear stops that.
  void SetDragDropHandler(LDragDropHandler* handler);
  void ClearDragDropHandler();

  // Makes the control's current frame a clickable area of the window (defined in gui/areas): a
  // click there posts `clickCommand`, entering it posts `hoverCommand` (0: none). Areas added
  // later win where they overlap; the window's area handler is made with the first one.
  void TrackControlRect(int controlId, uint32_t clickCommand, uint32_t hoverCommand);

  // --- Fields (the layout of every window object).
  void* notificationPort = nullptr;  // device notifications a window may register
  uint32_t notificationHandles[2] = {0, 0};
  BubbleTip bubbleTip;
  std::shared_ptr<appkit::Window> window;  // the native window; null for embedded windows
  std::unique_ptr<LMacWindowManager> manager;
  bool isPanel = false;
  bool ownsNativeWindow = false;
  bool scrollNotifyFirst = false;
  bool scrollNotifySecond = false;
  LScrollView* scrollView = nullptr;
  bool shown = false;
  float charWidthPixels = 8, charHeightPixels = 17, charWidthPoints = 8, charHeightPoints = 17;
  int placedBy = kNotPlaced;
  bool flagCleared = false;
  bool flagSet = true;
  bool runningModal = false;

  // Lays the controls out for the view's current size; LWindow does it with its layout table.
  virtual void RelayoutControls() {}
  // Called once CreateNativeWindow has made the native window.
  virtual void NativeWindowCreated() {}
  // The window whose running-modal flag counts for this one: for a window without its own
  // native window, the nearest owner that runs modally; null otherwise.
  LMacWindow* ModalGroupOwner() const;

 private:
  appkit::Window* NativeWindow() const;
  void ReleaseSavedParent();

  LMacWindow* owner_ = nullptr;
  std::unique_ptr<LClickableAreaHandler> clickableAreas_;
};
