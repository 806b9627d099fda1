// The tooltips of the main window's controls and toolbar commands, each with the name of the key
// that runs it: the user's hot key while hot keys are on, else the window's own key.

#include <string>

#include "app/mainwindow/chrome/hot_key_index.h"
#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "gui/byid/control_access.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"

namespace {

using namespace main_controls;

// Puts tooltips on the main window's controls and its two toolbars, each built from a fixed text
// plus the shortcut of its command. Controls and the small toolbar take their texts from the
// tables here, while the large toolbar's come from its own item table. Every pass starts again
// from the plain texts, so it can be repeated after a key change without shortcuts piling up.
struct CommandTip {
  int command;
  const char* text;
};

constexpr CommandTip kControlTips[] = {
    {kPlay, "Play at current speed"},
    {kStop, "Stop"},
    {kToStart, "Go to start"},
    {kRewind, "Rewind"},
    {kFastForward, "Fast-forward"},
    {kToEnd, "Go to end"},
    {kVolume, "Playback volume"},
    {kPositionSlider, "Playback Position"},
    {kSpeedSlider, "Playback Speed"},
    {kNotes, "Notes"},
    {kMiniControl, "Show/Hide Tarvel Mini Control Window"},
};
// The large toolbar's commands whose table tooltips gain a key.
constexpr int kLargeToolbarTipCommands[] = {1021, 1019, 1023, 1024, kMiniControl};
constexpr CommandTip kSmallToolbarTips[] = {
    {1034, "Dictation information..."}, {1028, "Save as DCT..."},
    {1030, "Rename dictation"},         {1031, "Delete dictation"},
    {1037, "Forward dictation"},        {1038, "Recover old dictation(s)..."},
    {1036, "Open Attachment List"},     {900, "Create wordprocessor document"},
};

}  // namespace

uint32_t MainDialog::CommandHotKeyIndex(uint32_t command) {
  return HotKeyIndexOfCommand(command);
}

void MainDialog::SetPlayerTooltips() {
  SetTooltips(false);
}

// Both toolbars and the controls are always set; `rebuild` only adds the final refresh of the
// window's content view.
void MainDialog::SetTooltips(bool rebuild) {
  size_t keyCount = 0;
  const LKeyToCommandMap* keys = KeyMap(&keyCount);
  // Captures the key map by reference, so KeyMap must have filled it first. The text is copied,
  // which leaves the constant tables unchanged.
  auto withKey = [&](int command, const char* text) {
    std::string tip = text;
    AppendShortcutText(static_cast<uint32_t>(command), keys, keyCount, &tip);
    return tip;
  };
  // A control without a view is passed over.
  for (const CommandTip& tip : kControlTips)
    if (appkit::View* view = GetControlView(tip.command))
      view->SetToolTip(withKey(tip.command, tip.text));
  // A local copy of the table, filled for the current split test settings, serves only as the
  // source of the texts.
  LToolBar::ToolBarItem large[kLargeToolbarItemCount];
  FillLargeToolbarTable(large, LargeToolbarVariants{SplitTest::IsOnThunk(kAutoTextSplitTest),
                                                    SplitTest::IsOnThunk(kMinimizeSplitTest)});
  // Matches by command, not position, so a command that this variant of the table lacks, or that
  // has no tooltip there, is left alone.
  for (int command : kLargeToolbarTipCommands)
    for (const LToolBar::ToolBarItem& item : large)
      if (item.command == command && item.tooltip)
        largeToolbar.SetItemTooltip(command, withKey(command, item.tooltip).c_str());
  for (const CommandTip& tip : kSmallToolbarTips)
    smallToolbar.SetItemTooltip(tip.command, withKey(tip.command, tip.text).c_str());
  if (rebuild)
    RefreshToolTips(GetView());
}
