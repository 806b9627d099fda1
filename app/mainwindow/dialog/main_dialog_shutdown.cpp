// The main window's close: workers first, so no message reaches a half-closed window; then the
// player, the notes and the settings. "CleanExit" becomes "1" only at the very end.

#include <cstdio>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/list_operations.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "platform/appkit/main_thread.h"

void MainDialog::OnClose() {
  APPKIT_CHECK_MAIN_THREAD();
  // 1. The player glue stops now: a request queued for later could reach a deleted window.
  playerGlue.Stop();
  // 2, 3.
  StopWorkers();
  DeleteWorkers();
  // 4. No thread message is delivered from here on.
  PublishThreadMessageTarget(false);
  DestroyNotify();
  // 5.
  LHotKeys::Unregister(this);
  if (controllers)
    controllers->Detach();
  ClearDragDropHandler();
  // 6.
  playerGlue.Video().StopDisplay();
  playerGlue.Video().ShutdownDisplay();
  KillAll();
  // 7.
  CloseDockRecorder();
  // 8. The player's own thread and output (it reports "stopped" to its target).
  if (player.IsStarted())
    player.Stop();
  // 9-12.
  multiChannel.Close();
  SaveNotes();
  SettingsRegistry::SetUserInt(kMainWindowSection, "NotesDividerY", notesDivider.Position());
  SettingsRegistry::SetUserInt(kMainWindowSection, "PlayBackSpeed", speed);
  (void)multiChannel.Save("MCD");
  // 13. The list's column widths are saved as its manager goes.
  Unregister();
  ListDestroyManager(this, kDictationListId, kMainListSettingsGroup);
  // 14.
  SettingsRegistry::SetUserString("Settings", "CleanExit", "1");
}
