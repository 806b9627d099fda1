/*
 * Blows a window up to its whole screen and puts it back. Entering first saves the window's and
 * the application's settings in the state, changes the style at once, and posts the change of
 * frame, focus, level and movability to the main run loop. A token in the state ties that posted
 * work to this entry, so leaving early cancels it. Between entering and leaving, two application
 * observers hide and show the window. Both functions must run on the main thread and use the
 * active flag to ignore a repeated call.
 */
#include "gui/fullscreen/full_screen_mode.h"

#include <memory>

#include "core/text/utf.h"
#include "gui/binding/view_binding.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"

namespace {

// Systems before this major version have no borderless full-screen road.
constexpr uint8_t kBorderlessFullScreenMajorVersion = 11;

// The handler of an application notification: shows or hides the window while its view is in a
// window and it is not closing.
appkit::ObserverId ObserveActivation(const char* name, LWindow* window, bool show) {
  return appkit::NotificationCenter::Default().AddObserver(
      name, &appkit::Application::Shared(), [window, show](const appkit::Notification&) {
        // The observer holds a bare pointer, so the window must outlive it; LeaveFullScreenMode
        // has to remove the observer before the window is destroyed.
        if (IsViewAttached(window->GetView()) && !window->closing)
          window->ShowWindow(show);
      });
}

bool InSystemFullScreen(appkit::Window* native) {
  // Climbs to the topmost parent, so a child window reports the state of the window it belongs to.
  while (native->ParentWindow())
    native = native->ParentWindow();
  return native->IsInFullScreen();
}

}  // namespace

void ToggleFullScreenMode(LFullScreenState& state) {
  APPKIT_CHECK_MAIN_THREAD();
  // A second entry would save the full-screen values over the original ones, so an active state is
  // left as it is.
  if (!state.window || state.active || !state.window->window)
    return;
  LWindow* window = state.window;
  std::shared_ptr<appkit::Window> native = window->window;
  appkit::Application& app = appkit::Application::Shared();

  // Everything from here to the movable flag has to be read before it is changed, as leaving has
  // no other source for it.
  const gfx::Rect frame = native->Frame();
  state.frameX = frame.X();
  state.frameY = frame.Y();
  state.frameWidth = frame.Width();
  state.frameHeight = frame.Height();
  state.wasInNativeFullScreen = InSystemFullScreen(native.get());
  state.presentationOptions = app.PresentationOptions();
  app.SetPresentationOptions(kFullScreenPresentationOptions);
  // The copy is bounded by the 260-byte array, so a longer title comes back shortened.
  CopyUtf8Truncated(state.title, native->Title().c_str(), sizeof state.title);
  state.collectionBehavior = native->CollectionBehavior();
  state.level = native->Level();
  state.movable = native->IsMovable();

  // The frame and the focus change once the style below is in place, as the platform does them
  // asynchronously on the main queue.
  std::weak_ptr<appkit::Window> weak = native;
  // The state holds the only strong reference and the posted task a weak one. Leaving resets it,
  // and a new entry makes another, so a task from an earlier entry finds its own expired even if
  // the mode is active again.
  state.pendingEntry = std::make_shared<int>(0);
  std::weak_ptr<void> pending = state.pendingEntry;
  runloop::Main().Post([weak, pending] {
    std::shared_ptr<appkit::Window> w = weak.lock();
    if (!w || w->IsClosed() || pending.expired())
      return;
    // A window on no screen goes to the main one; with no screen at all it keeps its frame.
    if (appkit::Screen* screen = w->GetScreen() ? w->GetScreen() : appkit::Screen::Main())
      w->SetFrame(screen->Frame());
    w->MakeKeyAndOrderFront();
    // A child must sit above its parent: under a parent at level 3 it gets level 4.
    if (appkit::Window* parent = w->ParentWindow())
      w->SetLevel(parent->Level() + 1);
    w->SetMovable(false);
  });

  // Saved before either branch below replaces it.
  state.styleMask = native->StyleMask();
  uint8_t major = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&major, &minor, &patch);
  if (major < kBorderlessFullScreenMajorVersion) {
    uint64_t style = native->StyleMask();
    if (!state.keepStyle)
      style |= appkit::kWindowStyleResizable;
    native->SetStyleMask(style | appkit::kWindowStyleFullScreen);
  } else {
    // The primary bit is set and the auxiliary bit cleared in one assignment, as the two describe
    // opposing roles in full screen.
    native->SetCollectionBehavior(
        (native->CollectionBehavior() | appkit::kWindowCollectionBehaviorFullScreenPrimary) &
        ~appkit::kWindowCollectionBehaviorFullScreenAuxiliary);
    native->SetStyleMask(appkit::kWindowStyleBorderless);
  }

  state.resignActiveObserver =
      ObserveActivation(appkit::kApplicationWillResignActiveNotification, window, false);
  state.becomeActiveObserver =
      ObserveActivation(appkit::kApplicationWillBecomeActiveNotification, window, true);
  state.active = true;
}

void LeaveFullScreenMode(LFullScreenState& state) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!state.active)
    return;
  // The observers go first, so that no activation change can hide or show the window once the mode
  // is being left.
  appkit::NotificationCenter::Default().RemoveObserver(state.resignActiveObserver);
  appkit::NotificationCenter::Default().RemoveObserver(state.becomeActiveObserver);
  state.resignActiveObserver = state.becomeActiveObserver = 0;
  // Drops the token, which turns an entry task still in the queue into a no-op.
  state.pendingEntry.reset();
  state.active = false;
  // These options belong to the application, so they are restored before the window is looked at
  // and come back even when it is closed or gone.
  appkit::Application::Shared().SetPresentationOptions(state.presentationOptions);
  LWindow* window = state.window;
  std::shared_ptr<appkit::Window> native = window ? window->window : nullptr;
  if (!native || native->IsClosed())
    return;
  native->SetTitle(state.title);
  native->SetCollectionBehavior(state.collectionBehavior);
  native->SetLevel(state.level);
  native->SetMovable(state.movable);
  // The style returns before the frame, so the saved frame is applied to a window that has its
  // title bar and border again.
  native->SetStyleMask(state.styleMask);
  const gfx::Rect frame(state.frameX, state.frameY, state.frameWidth, state.frameHeight);
  if (native->IsTogglingFullScreen() && window->manager) {
    // A transition of the system's full screen is under way and sets a frame when it ends: the
    // saved frame and the redraw follow it.
    window->manager->setWindowFrameOnExitingFullScreen(frame);
    window->manager->redrawWindowOnExitingFullScreen();
    return;
  }
  native->SetFrame(frame);
  if (window->GetView())
    window->GetView()->SetNeedsDisplay(true);
}
