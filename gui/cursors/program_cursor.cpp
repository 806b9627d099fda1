/*
 * Hides the cursor and sets its shape, with one flag that records the program's own hide so that a
 * later shape change undoes that hide alone.
 */
#include "gui/cursors/program_cursor.h"

#include <memory>

#include "platform/appkit/cursor.h"
#include "platform/appkit/main_thread.h"

namespace {

bool g_hiddenByProgram = false;

void UnhideIfHiddenByProgram() {
  if (!g_hiddenByProgram)
    return;
  g_hiddenByProgram = false;
  appkit::Cursor::Unhide();
}

void SetCursor(const std::shared_ptr<appkit::Cursor>& cursor) {
  APPKIT_CHECK_MAIN_THREAD();
  UnhideIfHiddenByProgram();
  cursor->Set();
}

}  // namespace

void HideCursorForProgram() {
  APPKIT_CHECK_MAIN_THREAD();
  // Hides add up, so a second one would outlast the single Unhide.
  if (g_hiddenByProgram)
    return;
  g_hiddenByProgram = true;
  appkit::Cursor::Hide();
}

bool IsCursorHiddenByProgram() {
  return g_hiddenByProgram;
}

void RestoreArrowCursor() {
  SetCursor(appkit::Cursor::Arrow());
}

void SetPointingHandCursor() {
  SetCursor(appkit::Cursor::PointingHand());
}

void SetOpenHandCursor() {
  SetCursor(appkit::Cursor::OpenHand());
}
