// The preferences sheet run from the main window, and the system-wide hot keys taken away while a
// modal panel of the window runs.

#include <algorithm>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "app/preferences/preferences_window.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/window/window_content_view.h"

namespace {

// The volume control's range in dB.
constexpr int kPreferencesVolumeLimit = 127;

}  // namespace

void MainDialog::RegisterHotKeysWhenEnabled() {
  char enabled[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "", enabled);
  if (enabled[0] != '0')
    LHotKeys::Register(this);
}

MainDialog::HotKeysPausedForModal::HotKeysPausedForModal(MainDialog* window) : window_(window) {
  LHotKeys::Unregister(window_);
}

MainDialog::HotKeysPausedForModal::~HotKeysPausedForModal() {
  Resume();
}

void MainDialog::HotKeysPausedForModal::Resume() {
  if (!window_)
    return;
  window_->RegisterHotKeysWhenEnabled();
  window_ = nullptr;
}

int MainDialog::OpenPreferences(int page, int startWizard) {
  if (preferencesOpen)
    return 0;
  UpdateTitle();
  if (controllers)
    controllers->Detach();
  int accepted = 0;
  {
    HotKeysPausedForModal hotKeysOff(this);
    StopWithBackStep();
    multiChannel.Close();
    preferencesOpen = true;
    accepted = ShowPreferences(this, controllers.get(), page, startWizard != 0) ? 1 : 0;
    if (appkit::View* view = GetView())
      view->SetNeedsDisplay(true);
    preferencesOpen = false;
    RebuildMainMenu();
    SetTooltips(true);
  }
  const int stored = SettingsRegistry::GetUserInt("Settings", "soundoutvolume", 0);
  SetDBEditLevel(this, main_controls::kVolume,
                 std::clamp(stored, -kPreferencesVolumeLimit, kPreferencesVolumeLimit));
  ApplyVolumeControl();
  RefreshDurationColumn();
  ApplyViewSettings(false);
  if (controllers)
    controllers->LoadSettings(&controllerListener);
  RefreshControllerStatus();
  diskSpaceWatch.CheckSoon();  // a warning level set on the sheet is checked in 2 seconds
  return accepted;
}
