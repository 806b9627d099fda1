// Command 1038: the recover-old-dictations window run from the main window.

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/recover/recover_window.h"
#include "core/settings/settings_registry.h"
#include "gui/hotkeys/hot_key_registration.h"

namespace {

// The main window's side of the recover window: its help-menu pages through the window's own
// command handling, the shell's about box and the window's thread-message port.
class MainDialogRecoverOwner : public RecoverWindowOwner {
 public:
  explicit MainDialogRecoverOwner(MainDialog* dialog) : dialog_(dialog) {}
  void OpenMakerPage(uint32_t command) override { dialog_->OnCommand(command, 0); }
  void ShowAboutBox() override {
    if (LMainWindowShell* shell = LMainWindowShell::Installed())
      shell->ShowAboutBox(*dialog_);
  }
  LQueuedNotifyDataHandler* const* DictationMessagePort() override {
    return MainDialog::ThreadMessageTarget();
  }

 private:
  MainDialog* dialog_;
};

}  // namespace

void MainDialog::RecoverOldDictations() {
  // The keyboard goes back where it was (the notes, say) when the window closes.
  KeyboardKeeper keep(*this);
  StopWithBackStep();
  multiChannel.Close();
  HotKeysPausedForModal pause(this);
  MainDialogRecoverOwner owner(this);
  // Each dictation brought back is listed as an arrival is (its message to the window): told,
  // and selected only while the typist does not work on the selection. The rows selected stay.
  (void)RunRecoverWindow(this, &owner);
  pause.Resume();
  ApplyViewSettings(false);
}
