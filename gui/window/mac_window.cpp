/*
 * Builds, shows, hides and tears down the native side of a window object, which can be a window or
 * panel of its own or a page living inside another window's view. Creation makes the content view
 * and binds it to the object; that binding is how a view is traced back to its window. Show then
 * runs the init hook, placement and layout before anything appears on screen. Closing goes through
 * EndDialog, which either stops a modal run or calls Destroy. Destroy empties the members, so the
 * same object can be created again. Code that runs hooks must expect the native window to be gone
 * afterwards.
 */
#include "gui/window/mac_window.h"

#include <algorithm>
#include <cmath>

#include "gui/areas/clickable_area_handler.h"
#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/fonts/character_unit.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/native_window.h"
#include "gui/window/remote_view_crash_guard.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/toolbar.h"
#include "platform/runloop/run_loop.h"

namespace {

// Posted by Destroy with the content view as its object, at a point where the view is still bound
// to the window and its children still exist.
constexpr char kDestroyNotification[] = "LMacWindowDestroyNotification";

// A parent window remembered on a hidden child, kept alive until the child is shown again.
struct SavedParent {
  std::shared_ptr<appkit::Window> parent;
};

}  // namespace

LMacWindow::LMacWindow() {
  LMacRemoteViewCrashGuard::install();
  // The dialog unit is known before the native window exists, so sizes given in it before
  // creation agree with those given after (the window manager measures it again when bound).
  double w = 0, h = 0;
  MeasureSystemCharacter(&w, &h);
  // Points are rounded to whole numbers first and scaled afterwards, so pixel sizes are exact
  // multiples of the point sizes. A measured 7.6 by 16.2 becomes 8 by 16 points, and 16 by 32
  // pixels on a screen of scale 2. Without a screen, pixels equal points.
  charWidthPoints = std::roundf(static_cast<float>(w));
  charHeightPoints = std::roundf(static_cast<float>(h));
  charWidthPixels = charWidthPoints;
  charHeightPixels = charHeightPoints;
  if (appkit::Screen* screen = appkit::Screen::Main()) {
    const double scale = std::max(1.0, screen->BackingScaleFactor());
    charWidthPixels = static_cast<float>(charWidthPoints * scale);
    charHeightPixels = static_cast<float>(charHeightPoints * scale);
  }
}

// The view is unbound only if it still points to this object; a view bound to another window by
// now keeps that binding. The manager's back pointer is cleared before the members are destroyed.
LMacWindow::~LMacWindow() {
  if (LCocoaWindowContentView* view = GetView(); view && WindowOfView(view) == this)
    BindViewToWindow(*view, nullptr);
  if (manager)
    manager->setLlibWindow(nullptr);
}

appkit::Window* LMacWindow::NativeWindow() const {
  return window.get();
}

// The native window's scale comes first, then the view's (a page has no native window of its own),
// then the main screen's. The floor of 1 matters because callers divide by the result.
double LMacWindow::BackingScale() const {
  if (window)
    return std::max(1.0, window->BackingScaleFactor());
  if (GetView())
    return std::max(1.0, GetView()->BackingScaleFactor());
  appkit::Screen* screen = appkit::Screen::Main();
  return screen ? std::max(1.0, screen->BackingScaleFactor()) : 1.0;
}

void LMacWindow::OnCommand(uint32_t command, uint64_t /*extraDetail*/) {
  APPKIT_CHECK_MAIN_THREAD();
  switch (command) {
    case kCommandOk:
      // Clearing the first responder lets a field being edited commit its value.
      if (GetView() && GetView()->GetWindow())
        GetView()->GetWindow()->MakeFirstResponder(nullptr);
      if (CanOK())
        EndDialog(static_cast<int>(kCommandOk));
      break;
    case kCommandCancel:
      if (CanCancel(kCommandCancel))
        EndDialog(static_cast<int>(kCommandCancel));
      break;
    case kCommandHelp:
      OnHelp(kCommandHelp);
      return;
    case kCommandReady:
      OnReady(kCommandReady);
      break;
    case kCommandToggleToolbar:
      if (GetView() && GetView()->GetWindow())
        GetView()->GetWindow()->ToggleToolbarShown();
      break;
    default:
      break;
  }
  // The OK and cancel branches may already have run Destroy, so the state is asked again here
  // instead of being assumed from the start of the call.
  if (IsAlive() && IsWindowVisible())
    UpdateUI();
}

void LMacWindow::OnHelp(uint32_t /*command*/) {
  if (LWindowHelpService* help = LWindowHelpService::Installed())
    help->OpenHelpTopic("index", GetView());
}

void LMacWindow::SavePlacement(const char* section) {
  if (LWindowPlacementStore* store = LWindowPlacementStore::Installed())
    store->SavePlacement(*this, section);
}

void LMacWindow::PostCommandToSelf(appkit::View* view,
                                   uint32_t eventId,
                                   uint64_t data1,
                                   uint64_t data2) {
  if (view)
    PostMessageToView(view, eventId, data1, data2, /*delayed=*/true);
}

// The owner is kept twice: in the member, which ModalGroupOwner and CenterOverParent follow, and
// on the view, when there is one at this moment. Destroy clears both.
void LMacWindow::SetOwnerWindow(LMacWindow* owner) {
  owner_ = owner;
  if (LCocoaWindowContentView* view = GetView())
    view->SetAssociatedPointer(&kOwnerWindowKey, owner);
}

// The walk starts at the owner, not at this window, and stops at the first one running modally.
// For a page in a page in a modal dialog it passes the outer page and returns the dialog. The
// owner chain must not form a circle, or the loop would not end.
LMacWindow* LMacWindow::ModalGroupOwner() const {
  if (ownsNativeWindow)
    return nullptr;
  for (LMacWindow* w = owner_; w; w = w->owner_)
    if (w->runningModal)
      return w;
  return nullptr;
}

// For a modal run this only stops the loop with the code and clears the flags; the native window
// stays until Destroy is called. A page inside a modal dialog ends the dialog's run, so both its
// own flag and the dialog's are cleared. Without a modal run the code is not used and the window
// is destroyed at once.
void LMacWindow::EndDialog(int code) {
  APPKIT_CHECK_MAIN_THREAD();
  closing = true;
  LMacWindow* groupOwner = ModalGroupOwner();
  LMacWindow* flagOwner = groupOwner ? groupOwner : this;
  if (flagOwner->runningModal) {
    appkit::Application::Shared().StopModalWithCode(code);
    runningModal = false;
    if (groupOwner)
      groupOwner->runningModal = false;
    return;
  }
  Destroy();
}

void LMacWindow::ReleaseSavedParent() {
  if (window)
    window->SetAssociatedObject(&kSavedParentKey, nullptr);
}

void LMacWindow::Destroy() {
  APPKIT_CHECK_MAIN_THREAD();
  shown = false;
  // This local pointer keeps the view alive to the end of the method, although the hooks,
  // RemoveFromSuperview and SetView(nullptr) each may drop other references to it.
  std::shared_ptr<LCocoaWindowContentView> view = ViewForPosting();
  if (view) {
    // Done before OnDestroy, while controls and binding are intact, so that a field being edited
    // can still commit its value to the window.
    if (appkit::Window* native = view->GetWindow())
      native->MakeFirstResponder(nullptr);
    if (HasMouseCapture())
      LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
    // The hook runs before the children are deleted and the view is unbound, so an override can
    // still read its controls.
    OnDestroy();
    appkit::NotificationCenter::Default().Post(kDestroyNotification, view.get());
    if (LPaintControlCommands* paint = LPaintControlCommands::Installed())
      paint->DetachPaintControls(view.get());
    // A panel opened from a panel gives the focus back to it.
    if (window && std::string_view(window->ClassName()) == "LCocoaPanelImpl") {
      auto* panel = static_cast<LCocoaPanelImpl*>(window.get());
      appkit::Window* parent = window->ParentWindow();
      if (parent && std::string_view(parent->ClassName()) == "LCocoaPanelImpl" &&
          !panel->closesOnFocusLoss)
        parent->MakeKeyWindow();
    }
  }
  DeleteChildren();
  clickableAreas_.reset();
  if (view) {
    BindViewToWindow(*view, nullptr);
    view->SetAssociatedPointer(&kOwnerWindowKey, nullptr);
    // A page's view sits in a view of its parent window, which goes on living, so it has to be
    // taken out explicitly. A window's own content view goes away with the native window.
    if (!ownsNativeWindow)
      view->RemoveFromSuperview();
  }
  owner_ = nullptr;
  ReleaseSavedParent();
  // The back pointer is cleared before the close, so that the manager no longer refers to this
  // object while the native window closes.
  if (manager) {
    manager->setLlibWindow(nullptr);
    manager->closeWindow();
  }
  // The native objects may be in the middle of a call that led here (the close box): they are
  // released on the next pass of the run loop, as an autorelease pool would.
  std::shared_ptr<LMacWindowManager> oldManager(manager.release());
  // Moving both out leaves the members empty right away, so a new native window can be created
  // before the old one is released. A page has neither and posts nothing.
  std::shared_ptr<appkit::Window> oldWindow = std::move(window);
  if (oldManager || oldWindow)
    runloop::Main().Post([oldManager, oldWindow] {});
  SetView(nullptr);
  ownsNativeWindow = false;
  // Reset last, because RestorePlacement refuses to work while the flag is set and the object may
  // be created again.
  closing = false;
}

void LMacWindow::CreateNativeWindow(int widthPixels,
                                    int heightPixels,
                                    uint64_t styleMask,
                                    bool panel,
                                    appkit::View* parentView) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Screen* screen = nullptr;
  if (parentView && parentView->GetWindow())
    screen = parentView->GetWindow()->GetScreen();
  if (!screen)
    screen = appkit::Screen::Main();
  double scale = screen ? screen->BackingScaleFactor() : 1.0;
  if (scale == 0)
    scale = 1.0;
  // Sizes under one pixel are raised to one, then converted to points: 800 by 600 pixels at scale
  // 2 make 400 by 300 points. In a visible frame starting at 0 and 1440 wide, such a window gets x
  // = 720 - 200 = 520.
  const double width = std::max(1, widthPixels) / scale;
  const double height = std::max(1, heightPixels) / scale;
  const gfx::Rect visible = screen ? screen->VisibleFrame() : gfx::Rect();
  gfx::Rect rect(visible.X() + visible.Width() / 2 - width / 2,
                 visible.Y() + visible.Height() / 2 - height / 2, width, height);
  if (screen)
    rect = screen->BackingAlignedRect(rect);

  isPanel = panel;
  if (panel)
    window = std::make_shared<LCocoaPanelImpl>(rect, styleMask);
  else
    window = std::make_shared<LCocoaWindowImpl>(rect, styleMask);
  manager = std::make_unique<LMacWindowManager>(*window, this);

  auto view = std::make_shared<LCocoaWindowContentView>(gfx::Rect(gfx::Point(), rect.size), this);
  view->setIsParentEmbeddedWindow(false);
  window->SetContentView(view);
  SetView(view);
  // The window cannot become a full-screen window of its own, but it may appear in the same space
  // as another window that is.
  window->SetCollectionBehavior(
      (window->CollectionBehavior() & ~appkit::kWindowCollectionBehaviorFullScreenPrimary) |
      appkit::kWindowCollectionBehaviorFullScreenAuxiliary);

  // The hook at the end relies on this order: by then the window, manager, view, binding and
  // command route are all in place.
  BindViewToWindow(*view, this);
  ownsNativeWindow = true;
  SetRouteTarget(*view, parentView);
  NativeWindowCreated();
}

std::shared_ptr<LCocoaWindowContentView> LMacWindow::CreateEmbeddedView(LWindow* ownerWindow,
                                                                        LMacWindow* parentWindow,
                                                                        bool horizontalScroller,
                                                                        bool verticalScroller) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!parentWindow || !parentWindow->GetView())
    return nullptr;
  // The view may be constructed for another window object, yet the binding below is always to this
  // one, so WindowOfView answers with this window.
  LMacWindow* llibWindow = ownerWindow ? static_cast<LMacWindow*>(ownerWindow) : this;
  auto view = std::make_shared<LCocoaWindowContentView>(gfx::Rect(), llibWindow);
  view->setIsParentEmbeddedWindow(true);
  if (horizontalScroller || verticalScroller) {
    // The page scrolls inside a scroll container of its own.
    auto scroll = std::make_shared<LCustomCocoaScrollView>(gfx::Rect(), -1);
    scroll->SetHasHorizontalScroller(horizontalScroller);
    scroll->SetHasVerticalScroller(verticalScroller);
    // The document view starts as large as the visible part of the scroll container, so there is
    // nothing to scroll until it grows.
    view->SetFrame(gfx::Rect(gfx::Point(), scroll->ContentSize()));
    scroll->setSubView(view);
    // Scrolled content is redrawn instead of having its old pixels copied along.
    scroll->ContentView()->SetCopiesOnScroll(false);
    parentWindow->GetView()->AddSubview(scroll);
  } else {
    parentWindow->GetView()->AddSubview(view);
  }
  // The page is this window: its view is bound to it, and it has no native window of its own.
  SetView(view);
  BindViewToWindow(*view, this);
  return view;
}

void LMacWindow::Show(int centreMode, bool showFlag) {
  APPKIT_CHECK_MAIN_THREAD();
  // Cleared before OnInit so that the test further down sees only a placement made by OnInit
  // itself; a value left from an earlier showing would suppress the centring.
  placedBy = kNotPlaced;
  if (window) {
    window->SetCollectionBehavior(window->CollectionBehavior() |
                                  appkit::kWindowCollectionBehaviorMoveToActiveSpace);
    window->SetCollectionBehavior(window->CollectionBehavior() |
                                  appkit::kWindowCollectionBehaviorManaged);
  }
  OnInit();
  PostCommandToWindow(this, kCommandReady);
  if (placedBy == kNotPlaced) {
    if (centreMode == 2)
      CenterWindowOnScreen();
    else if (centreMode == 1)
      CenterOverParent();
  }
  UpdateUI();
  shown = true;
  if (manager)
    manager->relayoutControls();
  if (window)
    window->SelectInitialKeyView();
  // OnInit or a hook may have shown the window already. With showFlag false this call takes the
  // hiding path of ShowWindow.
  if (!IsWindowVisible())
    ShowWindow(showFlag);
}

void LMacWindow::ShowWindow(bool show) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaWindowContentView* view = GetView();
  if (!window) {
    // A page: its view is hidden or shown inside its parent.
    if (!view)
      return;
    const bool wasHidden = view->IsHidden();
    view->SetHidden(!show);
    // Layout and the tab order are renewed only on the change from hidden to shown; showing a
    // visible page merely redraws it.
    if (show && wasHidden) {
      RelayoutControls();
      if (appkit::Window* native = view->GetWindow())
        native->RecalculateKeyViewLoop();
    }
    if (show)
      view->SetNeedsDisplay(true);
    return;
  }
  if (show) {
    // A child hidden earlier is attached to its parent again before it is shown, unless the parent
    // has closed meanwhile or the guard advises against child ordering. The saved reference is
    // dropped in either case, so it does not keep the parent alive any longer.
    if (auto saved = window->AssociatedObjectAs<SavedParent>(&kSavedParentKey)) {
      if (saved->parent && !saved->parent->IsClosed() &&
          !LMacRemoteViewCrashGuard::shouldAvoidChildWindowOrdering())
        saved->parent->AddChildWindow(window.get());
      ReleaseSavedParent();
    }
    if (manager)
      manager->showWindow();
    return;
  }
  // A full-screen window is first asked to leave that state, and the manager hides it once the
  // transition is over. If no transition has started after the request, the code falls through and
  // orders the window out directly.
  if (window->IsInFullScreen() || window->IsTogglingFullScreen()) {
    if (!window->IsTogglingFullScreen())
      window->ToggleFullScreen();
    if (window->IsTogglingFullScreen()) {
      if (manager)
        manager->hideAfterFullScreen();
      return;
    }
  }
  ReleaseSavedParent();
  // Read before OrderOut, because ordering a child window out detaches it from its parent and the
  // link would be lost.
  appkit::Window* parent = window->ParentWindow();
  window->OrderOut();
  if (parent) {
    auto saved = std::make_shared<SavedParent>();
    saved->parent = parent->shared_from_this();
    window->SetAssociatedObject(&kSavedParentKey, saved);
  }
}

// A null title counts as empty; a window without a title bar is left untouched.
void LMacWindow::SetTitle(const char* utf8) {
  if (window && (window->StyleMask() & appkit::kWindowStyleTitled))
    window->SetTitle(utf8 ? utf8 : "");
}

bool LMacWindow::ShowAsChild(LMacWindow* parent, int centreMode, bool activate) {
  APPKIT_CHECK_MAIN_THREAD();
  // The owner must be known before Show, since centring over the parent looks it up.
  SetOwnerWindow(parent);
  if (isPanel && window) {
    auto* panel = static_cast<LCocoaPanelImpl*>(window.get());
    panel->SetFloatingPanel(true);
    panel->SetHidesOnDeactivate(false);
  }
  Show(centreMode, activate);
  // Show may already have attached the window through the parent saved at an earlier hide, so it
  // is added only when its present parent differs. The window is tested again because the hooks in
  // Show can destroy it.
  if (window && parent && parent->window && window->ParentWindow() != parent->window.get() &&
      !LMacRemoteViewCrashGuard::shouldAvoidChildWindowOrdering())
    parent->window->AddChildWindow(window.get());
  if (window) {
    if (!(window->StyleMask() & appkit::kWindowStyleMiniaturizable))
      window->SetStandardButtonHidden(appkit::WindowButton::kMiniaturize, true);
    window->SetStandardButtonHidden(appkit::WindowButton::kZoom, true);
  }
  if (manager)
    manager->setEscapeCloses(true);
  return !closing;
}
