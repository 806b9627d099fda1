#pragma once

#include <cstdint>
#include <memory>

#include "platform/appkit/notification_center.h"

class LWindow;

// A window blown up to cover its whole screen without a full-screen space of its own: the Dock
// and menu bar hide, the window loses its title bar and border, takes its screen's frame, cannot
// be moved, and hides while the application is in the background. One state per window that can
// go full screen, owned by whoever owns that window; it keeps what entering changed so that
// leaving can put it back. Main thread only.
struct LFullScreenState {
  LWindow* window = nullptr;
  bool active = false;
  double frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;  // the frame before entering
  uint64_t presentationOptions = 0;  // the application's, before entering
  char title[260] = {};
  appkit::ObserverId resignActiveObserver = 0;
  appkit::ObserverId becomeActiveObserver = 0;
  bool keepStyle = false;  // older systems: do not add the resizable style bit
  bool wasInNativeFullScreen = false;
  uint64_t styleMask = 0;
  // Also put back when leaving.
  uint64_t collectionBehavior = 0;
  int level = 0;
  bool movable = true;
  // Alive while the frame change of entering waits for its pass; leaving drops it.
  std::shared_ptr<void> pendingEntry;
};

// Presentation options while full screen: the Dock and the menu bar hidden.
constexpr uint64_t kFullScreenPresentationOptions = 10;

// Enters full-screen mode when the state has a window with a native window and is not active;
// otherwise nothing. The frame, focus, level and movability change on a later pass of the main
// run loop.
void ToggleFullScreenMode(LFullScreenState& state);
// Leaves full-screen mode: the saved frame, presentation options, title, style mask, collection
// behaviour, level and movability come back, the observers go and the state is no longer active.
// While a transition of the system's full screen is under way, the frame and a redraw wait for
// its end. Nothing when the state is not active.
void LeaveFullScreenMode(LFullScreenState& state);
