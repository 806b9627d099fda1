#include "app/mainwindow/dialog/main_dialog.h"

#include <sys/time.h>

#include "app/mainwindow/chrome/hot_key_index.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "audio/cache/sound_cache.h"
#include "dictation/record/store_settings.h"
#include "gui/cursors/program_cursor.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/key_to_command_map.h"
#include "platform/appkit/main_thread.h"

namespace {

// The handler that worker threads post to; set between set-up and close.
LQueuedNotifyDataHandler* g_threadMessageTarget = nullptr;

constexpr int kIconResource = 414;

// The store's file-type list is ready before anything can load a file.
[[maybe_unused]] const bool g_storeSettingsInitialised = [] {
  StoreSettings::Instance().Init();
  return true;
}();

// Milliseconds of the wall clock, cut to 32 bits.
uint32_t WallClockMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_usec) / 1000);
}

}  // namespace

MainDialog* MainDialog::Construct() {
  return new MainDialog();
}

LQueuedNotifyDataHandler* const* MainDialog::ThreadMessageTarget() {
  return &g_threadMessageTarget;
}

MainDialog::MainDialog() {
  APPKIT_CHECK_MAIN_THREAD();
  // The secondary interfaces and the flags are set up by their initialisers; then, in order:
  startTimeMs = WallClockMs();
  miniPanel.window = this;
  standardPanel.window = this;
  icon.LoadResourceId(kIconResource);
  player.target = this;
  // The notes divider's colour is the splitter's own "333333".
  // The application nap of other systems has no counterpart here.
  LSoundCache::Shared().InitFolder();
  WatchTypistInput(true);
}

// The members go in the reverse of their order, which is the order of the window's teardown: the
// video preview, the player glue, the disk-space watch, the held hot keys, the notes divider, the
// multi-channel display, the level meter, the controllers, the toolbars, the player (its thread
// stopped), icon, tooltip, panels and title, the dictation list, the button binder; then the
// secondary interfaces (the window timers killed, the thread-message handler destroyed) and last
// the platform side.
MainDialog::~MainDialog() {
  APPKIT_CHECK_MAIN_THREAD();
  // A window deleted while shown closes now, while the whole object still exists: its close
  // stops the workers that post to it.
  if (GetView())
    Destroy();
  if (g_threadMessageTarget == this)
    g_threadMessageTarget = nullptr;
  LSoundCache::Shared().Purge(kPurgeByRetention);
  videoPreview.reset();
  while (heldHotKeys) {
    HotKeyIDList* next = heldHotKeys->next;
    delete heldHotKeys;
    heldHotKeys = next;
  }
  notesDivider.Detach();
  WatchTypistInput(false);
  RestoreArrowCursor();
  Unregister();
  state_ = MainDialogState::kDestroyed;
}

void MainDialog::OnInit() {
  // Showing the created window asks again: the set-up runs once, as its workers already read the
  // settings it writes.
  if (state_ != MainDialogState::kConstructed)
    return;
  OnInitDialog();
}

void MainDialog::PublishThreadMessageTarget(bool publish) {
  if (publish)
    g_threadMessageTarget = this;
  else if (g_threadMessageTarget == this)
    g_threadMessageTarget = nullptr;
}

int MainDialog::TranslateHotKey(uint32_t command, uint32_t /*modifiers*/) {
  return static_cast<int>(UserHotKeyOfCommand(command));
}

void MainDialog::OnDestroy() {
  if (state_ == MainDialogState::kInitialised)
    state_ = MainDialogState::kClosing;
  OnClose();
}

void MainDialog::UpdateUI() {
  UpdatePanes();
}

void MainDialog::OnNotifyData(int code, const void* bytes, uint64_t length) {
  if (state_ == MainDialogState::kInitialised)
    OnThreadMessage(code, bytes, length);
}
