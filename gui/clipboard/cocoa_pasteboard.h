#pragma once

#include <cstdint>

#include "platform/appkit/application.h"

namespace appkit {
class Pasteboard;
}
class LMainWindowClipboardSide;

// Watches the general pasteboard for the main window: after every mouse-down it compares the
// pasteboard's change count with the last one seen and tells the main window once per change.
// Mouse-downs are seen through a local event monitor (the program's windows) and a global one
// (other programs, where the window system reports them; X11 does not, so a change made
// elsewhere is noticed at the next click in one of our windows). Main thread only.
class LCocoaPasteBoard {
 public:
  // Takes the pasteboard's change count as the one already seen.
  explicit LCocoaPasteBoard(LMainWindowClipboardSide* mainWindow);
  // Forgets the main window and removes the monitors.
  ~LCocoaPasteBoard();
  LCocoaPasteBoard(const LCocoaPasteBoard&) = delete;
  LCocoaPasteBoard& operator=(const LCocoaPasteBoard&) = delete;

  // Installs the two monitors (each once) for left, right and other mouse-downs.
  void scheduleEventMonitorHandle();
  // Tells the main window when the change count moved since the last check.
  void checkForChangesInPasteboard();

  bool IsWatching() const { return localMonitor_ != 0 && globalMonitor_ != 0; }

 private:
  appkit::MonitorId localMonitor_ = 0;
  appkit::MonitorId globalMonitor_ = 0;
  LMainWindowClipboardSide* mainWindow_;
  int64_t lastChangeCount_;
  appkit::Pasteboard* pasteboard_;
};
