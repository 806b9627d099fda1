/*
 * Keeps an on flag and a level for up to eight channels and moves them between the settings, the
 * window's controls and the owner. Load and Save exchange the rows with a settings group; Show
 * fixes the channel count, then creates the window or brings back the open one. OnInit builds the
 * controls and copies the rows into them, so Load belongs before the Show that creates the window.
 * From then on OnCommand copies a changed row back from its controls and tells the owner, while
 * UpdateUI fits the enabled rows and the height to the count.
 */
#include "app/mainwindow/player/multichannel_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_delivery.h"
#include "gui/fonts/character_unit.h"
#include "gui/placement/screen_queries.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"

namespace {

// x + 0.5 truncated: the rounding of the dialog's measures.
int RoundHalfUp(double x) {
  // Meant for measures of zero or more, as the cast cuts towards zero: 32.9 becomes 33.4 and then
  // 33.
  return static_cast<int>(x + 0.5);
}

// Rows count from 0 in the keys, while the labels in the window count from 1: "Channel-0-On"
// belongs to the row labelled 1.
void RowKey(char* out, size_t size, int row, const char* what) {
  std::snprintf(out, size, "Channel-%u-%s", static_cast<unsigned>(row), what);
}

}  // namespace

LMCDisp::LMCDisp() {
  // The program shows the window when a dictation with several channels is loaded, also while the
  // typist types into its notes (an arrival loads it again): the keys stay with the notes.
  SetShowsWithoutKeyboard(true);
  for (int k = 0; k < kRows; ++k) {
    // Two rows start on, matching the initial channelCount of 2. The numbers run in step with the
    // row, so the third row has 102, 202 and 302.
    rows[k].on = k < 2 ? 1 : 0;
    rows[k].checkBoxId = kFirstCheckBoxId + k;
    rows[k].sliderId = kFirstSliderId + k;
    rows[k].sliderCommand = kFirstSliderCommand + k;
  }
}

int LMCDisp::SliderFromDb(int db) {
  // 0 dB gives 36 * 100 / 48 = 75. Levels off the scale stop at its ends: -40 gives 0 and 127
  // gives 100.
  return std::clamp((db - kLowestDb) * kSliderMaximum / kDbSpan, 0, kSliderMaximum);
}

int LMCDisp::DbFromSlider(int value) {
  // The division drops the fraction: position 77 gives 3696 / 100 = 36, less 36, so 0 dB.
  return value * kDbSpan / kSliderMaximum + kLowestDb;
}

int LMCDisp::VisibleRows() const {
  return std::min<int>(channelCount, kRows);
}

bool LMCDisp::Load(const char* group) {
  channelCount = static_cast<uint8_t>(SettingsRegistry::GetUserInt(group, "ChannelCount", 1));
  // The rows keep what they held before.
  if (channelCount == 0)
    return true;
  char key[64];
  char value[SettingsRegistry::kValueSize];
  for (int n = 0; n < VisibleRows(); ++n) {
    RowKey(key, sizeof key, n, "On");
    SettingsRegistry::GetUserString(group, key, "", value);
    rows[n].on = value[0] != '0' ? 1 : 0;
    RowKey(key, sizeof key, n, "DB");
    rows[n].level = ClampLevel(SettingsRegistry::GetUserInt(group, key, 0));
  }
  return true;
}

bool LMCDisp::Save(const char* group) {
  char key[64];
  SettingsRegistry::SetUserInt(group, "ChannelCount", channelCount);
  // Runs to the full count, which Load may have set above eight, so `stored` must be tested before
  // rows[n] is read. With a count of 12, channels 8 to 11 are written as off.
  for (int n = 0; n < channelCount; ++n) {
    const bool stored = n < kRows;
    RowKey(key, sizeof key, n, "On");
    SettingsRegistry::SetUserString(group, key, stored && rows[n].on ? "1" : "0");
    RowKey(key, sizeof key, n, "DB");
    SettingsRegistry::SetUserInt(group, key, stored ? rows[n].level : kLevelSilence);
  }
  return true;
}

void LMCDisp::Show(LWindow* owner, uint32_t count) {
  // Every count is made one the window can show, so that a stored count of 0 still gives a row.
  channelCount = static_cast<uint8_t>(std::clamp<uint32_t>(count, 1, kRows));
  if (IsAlive()) {
    ShowBesideOwner();
  } else {
    SetAutoCloseOnFocusLost(false);
    // The height of one row is only a start; UpdateUI below sets the one for the count.
    CreateNativeWindow(DialogUnitsToPixelsX(kWidthDialogUnits), RowPitch(),
                       appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, true,
                       owner ? owner->GetView() : nullptr);
    DoModal(owner, 0);
  }
  UpdateUI();
}

void LMCDisp::Close() {
  if (IsAlive())
    LModalHelperDialog::Close();
}

int LMCDisp::RowPitch() const {
  double cw = 0, ch = 0;
  MeasureSystemCharacter(&cw, &ch);
  return RoundHalfUp(2.35 * ch);
}

void LMCDisp::OnInit() {
  const int x = SettingsRegistry::GetUserInt(kPlacementSection, "X", kDefaultPosition);
  const int y = SettingsRegistry::GetUserInt(kPlacementSection, "Y", kDefaultPosition);
  PlaceNearParent(x, y);
  SetFloatingPanel();

  double cw = 0, ch = 0;
  MeasureSystemCharacter(&cw, &ch);
  const int left = RoundHalfUp(1.25 * cw);
  // The 30 is the check box's width, so the slider starts half a character to the right of it.
  const int sliderLeft = left + RoundHalfUp(0.5 * cw) + 30;
  LButtonStyle checkBox;
  checkBox.checkButton = true;
  checkBox.textPosition = 0;
  // All eight rows are created whatever the count, so a later Show with more channels only has to
  // enable them and enlarge the window.
  for (int k = 0; k < kRows; ++k) {
    const int top = 5 + RowPitch() * k;
    char label[16];
    std::snprintf(label, sizeof label, "%d", k + 1);
    CreateButton(this, static_cast<int>(rows[k].checkBoxId), label, checkBox, left, top, 30,
                 RoundHalfUp(1.23 * ch));
    const int slider = static_cast<int>(rows[k].sliderId);
    AddTrackBar(this, slider, LTrackBarFlags{});
    ::SetControlFrame(this, GetControlView(slider), sliderLeft, top, 130, RoundHalfUp(1.29 * ch));
    SetTrackBarRange(this, slider, 0, kSliderMaximum);
    SetTrackBarCommand(this, slider, rows[k].sliderCommand);
  }
  SetTitle("Channels");
  for (int k = 0; k < VisibleRows(); ++k) {
    SetButtonCheck(this, static_cast<int>(rows[k].checkBoxId), rows[k].on != 0);
    SetTrackBarValue(this, static_cast<int>(rows[k].sliderId), SliderFromDb(rows[k].level));
  }
}

void LMCDisp::UpdateUI() {
  if (!IsAlive())
    return;
  for (int k = 0; k < kRows; ++k) {
    const bool used = k < VisibleRows();
    EnableControl(this, static_cast<int>(rows[k].checkBoxId), used);
    EnableControl(this, static_cast<int>(rows[k].sliderId), used);
  }
  int width = 0, height = 0;
  GetClientSizePixels(&width, &height);
  // Rows beyond the count fall below the client area: at a pitch of 33, three channels need 99
  // pixels.
  const int wanted = RowPitch() * VisibleRows();
  if (height != wanted)
    SetFrameFullScreenAware(this, width, wanted, false);
}

void LMCDisp::OnCommand(uint32_t command, uint64_t extraDetail) {
  for (int k = 0; k < VisibleRows(); ++k) {
    Row& row = rows[k];
    // The check box's id, the slider's id and the slider's own command all lead to the same row.
    if (command != row.checkBoxId && command != row.sliderId && command != row.sliderCommand)
      continue;
    // Both controls are read whichever one changed. The row must be up to date before the owner is
    // told, since the owner reads it.
    row.on = IsButtonChecked(this, static_cast<int>(row.checkBoxId)) ? 1 : 0;
    row.level = ClampLevel(DbFromSlider(GetTrackBarValue(this, static_cast<int>(row.sliderId))));
    SendCommandToWindow(OwnerWindow(), kCommandChannelsChanged);
    return;
  }
  LModalHelperDialog::OnCommand(command, extraDetail);
}

void LMCDisp::OnDestroy() {
  // The position is kept as the point of the owner's client area that PlaceNearParent takes.
  int x = kDefaultPosition;
  int y = kDefaultPosition;
  LMacWindow* owner = OwnerWindow();
  // Without a window or a placed owner there is nothing to measure against, and the default
  // position is stored.
  if (window && owner && owner->GetView() && owner->GetView()->GetWindow()) {
    // The screen positions of two client points give the scale and direction of each axis. With
    // the origin at (100, 500) and the unit point at (101, 499), a top-left corner at (180, 420)
    // gives x = 80 and y = -80 / -1 = 80.
    const gfx::Point origin = owner->ClientPointToScreen(0, 0);
    const gfx::Point unit = owner->ClientPointToScreen(1, 1);
    const double dx = unit.x - origin.x;
    const double dy = unit.y - origin.y;
    // Both differences are divisors below.
    if (dx != 0 && dy != 0) {
      x = static_cast<int>(std::lround((window->Frame().X() - origin.x) / dx));
      y = static_cast<int>(std::lround((window->Frame().MaxY() - origin.y) / dy));
    }
  }
  SettingsRegistry::SetUserInt(kPlacementSection, "X", x);
  SettingsRegistry::SetUserInt(kPlacementSection, "Y", y);
  LModalHelperDialog::OnDestroy();
}
