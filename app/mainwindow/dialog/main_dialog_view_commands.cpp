// The main window's view and window commands: pane bits, the mini control and channel toggles, the
// winding buttons, showing and miniaturising the window and the notes field's edit commands.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/edit/edit_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kViewSettings[] = "Settings";
constexpr int kDefaultPaneBits = 65533;
constexpr int kRewindButton = 1061;
constexpr uint32_t kRewindButtonDown = 310;

uint32_t ReadPaneBits() {
  return static_cast<uint32_t>(
      SettingsRegistry::GetUserInt(kViewSettings, "showbuttons2", kDefaultPaneBits));
}

void WritePaneBits(uint32_t bits) {
  char value[16];
  std::snprintf(value, sizeof value, "%u", bits & 0xFFFF);
  SettingsRegistry::SetUserString(kViewSettings, "showbuttons2", value);
}

// "0" or empty: the option is off.
bool IsOffSetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kViewSettings, name, "", value);
  return value[0] == 0 || std::strcmp(value, "0") == 0;
}

}  // namespace

void MainDialog::SetPaneBits(uint32_t mask) {
  WritePaneBits(ReadPaneBits() | mask);
  RefitWindow();
}

void MainDialog::ClearPaneBits(uint32_t mask) {
  WritePaneBits(ReadPaneBits() & ~mask);
  RefitWindow();
}

void MainDialog::TogglePaneBits(uint32_t mask) {
  WritePaneBits(ReadPaneBits() ^ mask);
  RefitWindow();
}

void MainDialog::ToggleMiniControl() {
  const bool turningOn = IsOffSetting("control");
  if (turningOn) {
    HideInfoBar();
    if (SelectedDictationRows(this).size() != 1)
      return;
  }
  SettingsRegistry::SetUserString(kViewSettings, "control", turningOn ? "1" : "0");
  ApplyViewSettings(false);
  UpdateTitle();
}

void MainDialog::ToggleChannelsControl() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kViewSettings, "showmc", "", value);
  const bool turningOn = std::strcmp(value, "0") == 0;
  SettingsRegistry::SetUserString(kViewSettings, "showmc", turningOn ? "1" : "0");
  if (!turningOn)
    multiChannel.Close();
  ApplyViewSettings(false);
}

void MainDialog::HideInfoBar() {
  infoBar.Hide();
}

void MainDialog::WindingButtonCommand(uint32_t command) {
  if (windButtonHeld) {
    // The end of a click on the button, whose release ended its wind already.
    windButtonHeld = false;
    UpdateTransportButtons();
    return;
  }
  // The menu's item: a command with no release steps as a tap of the button does.
  StepWinding(command == static_cast<uint32_t>(kRewindButton));
}

void MainDialog::WindingButtonPressed(uint32_t command) {
  windButtonHeld = true;
  if (command == kRewindButtonDown)
    Rewind();
  else
    FastForward();
}

void MainDialog::WindingButtonReleased(uint32_t /*command*/) {
  EndWinding();
}

void MainDialog::ShowAllWindows() {
  appkit::Application& app = appkit::Application::Shared();
  for (appkit::Window* each : app.Windows()) {
    if (each->IsMiniaturized())
      each->Deminiaturize();
  }
  if (appkit::Window* native = window.get())
    native->OrderFront();
  app.Activate();
}

void MainDialog::BringToFront() {
  ShowAllWindows();
  // Another program's window may cover ours: the window system raises it and gives it the keys.
  if (appkit::Window* native = window.get())
    appkit::RaiseAndActivate(*native);
}

void MainDialog::MinimizeWindow() {
  appkit::Window* native = window.get();
  if (native && !native->IsMiniaturized())
    native->Miniaturize();
}

void MainDialog::NotesEditCommand(uint32_t command) {
  if (SelectedDictationRows(this).size() != 1)
    return;
  LCocoaEditViewImpl* notes = GetEditViewOfControl(this, kNotesPaneId);
  if (!notes)
    return;
  const bool focused = ControlHasFocus(this, kNotesPaneId);
  switch (command) {
    case 1099:
      if (focused)
        notes->Cut();
      return;
    case 1100:
      if (focused)
        notes->Copy();
      return;
    default:
      break;
  }
  if (appkit::Window* native = window.get())
    (void)native->MakeFirstResponder(notes);
  if (command == 1101) {
    notes->Paste();
    return;
  }
  SelectAllText(this, kNotesPaneId);
  notes->Copy();
}
