/*
 * Turns mouse-downs into clipboard change reports by comparing change counts. Both monitors lead
 * to the same check, so a click without a change reports nothing. The main window is held by plain
 * pointer and must outlive the last check.
 */
#include "gui/clipboard/cocoa_pasteboard.h"

#include "gui/clipboard/main_window_clipboard_side.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/pasteboard.h"
#include "platform/system/workspace.h"

namespace {

constexpr appkit::EventMask kMouseDowns =
    appkit::kLeftMouseDownMask | appkit::kRightMouseDownMask | appkit::kOtherMouseDownMask;

}  // namespace

LCocoaPasteBoard::LCocoaPasteBoard(LMainWindowClipboardSide* mainWindow)
    : mainWindow_(mainWindow),
      lastChangeCount_(appkit::Pasteboard::General().ChangeCount()),
      pasteboard_(&appkit::Pasteboard::General()) {}

LCocoaPasteBoard::~LCocoaPasteBoard() {
  mainWindow_ = nullptr;
  pasteboard_ = nullptr;
  // The handlers capture this object, so they must be removed before it goes; a zero id means that
  // monitor was not installed.
  appkit::Application& app = appkit::Application::Shared();
  if (localMonitor_ != 0)
    app.RemoveMonitor(localMonitor_);
  if (globalMonitor_ != 0)
    app.RemoveMonitor(globalMonitor_);
}

void LCocoaPasteBoard::scheduleEventMonitorHandle() {
  APPKIT_CHECK_MAIN_THREAD();
  // Watching other programs' clicks needs the accessibility grant, which this system always
  // gives (so no request for it is ever shown).
  if (!sys::IsProcessTrusted())
    return;
  appkit::Application& app = appkit::Application::Shared();
  if (globalMonitor_ == 0)
    globalMonitor_ = app.AddGlobalMonitor(
        kMouseDowns, [this](const appkit::Event&) { checkForChangesInPasteboard(); });
  if (localMonitor_ == 0)
    localMonitor_ = app.AddLocalMonitor(kMouseDowns, [this](appkit::Event&) {
      checkForChangesInPasteboard();
      return true;
    });
}

void LCocoaPasteBoard::checkForChangesInPasteboard() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!pasteboard_)
    return;
  const int64_t count = pasteboard_->ChangeCount();
  if (count == lastChangeCount_)
    return;
  // Stored before the call, so a check made from inside OnClipboardChanged does not report the
  // same change again. Changes between two checks merge: a count going from 7 to 10 gives one
  // call.
  lastChangeCount_ = count;
  if (mainWindow_)
    mainWindow_->OnClipboardChanged();
}
