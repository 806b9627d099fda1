/*
 * Drives the dock options dialog through its controls and checks what it shows and what it stores
 * in the section "Dock". Each test registers a lambda that works inside the next modal run and has
 * to end it, by Cancel or by an OK that the dialog accepts. The captured values and the stored
 * keys are checked after the run.
 */
#include "app/transfer/dock_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "platform/appkit/view.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::DuringNextModal;

// These must match the control ids in dock_options_dialog.cpp, which keeps its own in an unnamed
// namespace.
constexpr int kDockFolderId = 102;
constexpr int kDockRecursiveId = 104;
constexpr int kDockDeleteId = 105;
constexpr int kDockOnlyNewId = 106;
constexpr int kDockModifiedLabelId = 107;
constexpr int kDockModifiedDateId = 108;
constexpr int kDockAutoSendId = 109;

std::string DockKey(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Dock", name, "<none>", value);
  return value;
}

std::string ControlText(LMacWindow& dialog, int id) {
  char text[260] = {};
  GetControlText(&dialog, id, text, sizeof text);
  return text;
}

bool Enabled(LMacWindow& dialog, int id) {
  // States that depend on a box are set in UpdateUI, so it runs first; otherwise a state from
  // before the last click could be read.
  dialog.UpdateUI();
  return GetControlView(&dialog, id)->IsEnabled();
}

void Click(LMacWindow& dialog, int id) {
  // Goes through the button rather than SetButtonCheck, so that the box toggles and its command
  // reaches the dialog.
  AsButtonImpl(GetControlView(&dialog, id))->PerformClick();
}

class DockOptionsDialogTest : public ::testing::Test {
 protected:
  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
};

// AutoSend is stored as "1" but there is no recipient, so the box opens unchecked. The click
// checks it, and the dialog answers with the tip and clears it again.
TEST_F(DockOptionsDialogTest, NoLastDateShowsNotApplicableAndAutoSendNeedsARecipient) {
  bool onlyNewChecked = true, onlyNewEnabled = true, autoSendChecked = true;
  std::string date, tip;
  DuringNextModal([&](LMacWindow& dialog) {
    date = ControlText(dialog, kDockModifiedDateId);
    onlyNewChecked = IsButtonChecked(&dialog, kDockOnlyNewId);
    onlyNewEnabled = Enabled(dialog, kDockOnlyNewId);
    Click(dialog, kDockAutoSendId);
    tip = tarvel::test::ShownBubbleTipText(dialog);
    autoSendChecked = IsButtonChecked(&dialog, kDockAutoSendId);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  // Setting these after the lambda is registered is early enough, since the dialog reads them only
  // when it runs.
  SettingsRegistry::SetUserString("Dock", "OnlyNewFiles", "1");
  SettingsRegistry::SetUserString("Dock", "AutoSend", "1");
  EXPECT_FALSE(RunDockOptionsDialog(nullptr));
  EXPECT_EQ(date, "N/A");
  EXPECT_FALSE(onlyNewChecked);
  EXPECT_FALSE(onlyNewEnabled);
  EXPECT_EQ(tip, "You must create a recipient for the Auto Send feature to work");
  EXPECT_FALSE(autoSendChecked);
  EXPECT_EQ(DockKey("AutoSend"), "1") << "cancel writes nothing";
}

// Starts with a last date and a recipient, so that the date box and auto-send can both be used.
TEST_F(DockOptionsDialogTest, OkRefusesAnEmptyOrMissingFolderThenWritesTheSixKeys) {
  SettingsRegistry::SetUserString("Dock", "LastDate", "1700000000");
  SettingsRegistry::SetUserString("Dock", "Recursive", "0");
  SettingsRegistry::SetUserString("Send", "Default", "Office");
  const std::string folder = tarvel::test::TempHome();
  std::vector<std::string> tips;
  bool onlyNewEnabled = false, labelFollowsBox = false, autoSendChecked = false;
  std::string date;
  DuringNextModal([&](LMacWindow& dialog) {
    date = ControlText(dialog, kDockModifiedDateId);
    onlyNewEnabled = Enabled(dialog, kDockOnlyNewId);
    Click(dialog, kDockOnlyNewId);  // off: "Modified since:" is disabled with it
    // Both directions are looked at, because a label that is never enabled would pass this first
    // check.
    labelFollowsBox = !Enabled(dialog, kDockModifiedLabelId);
    Click(dialog, kDockOnlyNewId);
    labelFollowsBox = labelFollowsBox && Enabled(dialog, kDockModifiedLabelId);
    Click(dialog, kDockAutoSendId);
    autoSendChecked = IsButtonChecked(&dialog, kDockAutoSendId);
    // Empty, missing, then valid: the first two OKs must keep the dialog open, and the third
    // closes it.
    for (const std::string& typed : {std::string(), folder + "/no such folder", folder}) {
      SetControlText(&dialog, kDockFolderId, typed.c_str());
      SendCommandToWindow(&dialog, kCommandOk);
      tips.push_back(tarvel::test::ShownBubbleTipText(dialog));
    }
  });
  EXPECT_TRUE(RunDockOptionsDialog(nullptr));
  // The shown time depends on the time zone, so only its presence is checked.
  EXPECT_NE(date, "N/A");
  EXPECT_FALSE(date.empty());
  EXPECT_TRUE(onlyNewEnabled);
  EXPECT_TRUE(labelFollowsBox);
  EXPECT_TRUE(autoSendChecked);
  // Only the tips of the two refused OKs are compared; what is read after the accepted one does
  // not matter.
  ASSERT_GE(tips.size(), 2u);
  EXPECT_EQ(tips[0], "Please select the folder you want to dock files from.");
  EXPECT_EQ(tips[1], "This folder does not exist, please select a valid folder");
  EXPECT_EQ(DockKey("Folder"), folder);
  // Stored as "0" and not clicked, so it must come back unchanged.
  EXPECT_EQ(DockKey("Recursive"), "0");
  EXPECT_EQ(DockKey("DeleteFiles"), "0");
  EXPECT_EQ(DockKey("OnlyNewFiles"), "1");
  EXPECT_EQ(DockKey("LastDate"), "1700000000");
  EXPECT_EQ(DockKey("AutoSend"), "1");
}

// With no keys set, the box for sub-folders opens checked and the one for deleting files does not.
TEST_F(DockOptionsDialogTest, TheFolderDefaultsToDocumentsAndTheBoxesToTheirDefaults) {
  std::string folder;
  bool recursive = false, deleteFiles = true;
  DuringNextModal([&](LMacWindow& dialog) {
    folder = ControlText(dialog, kDockFolderId);
    recursive = IsButtonChecked(&dialog, kDockRecursiveId);
    deleteFiles = IsButtonChecked(&dialog, kDockDeleteId);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(RunDockOptionsDialog(nullptr));
  EXPECT_NE(folder.find("Documents"), std::string::npos) << folder;
  EXPECT_TRUE(recursive);
  EXPECT_FALSE(deleteFiles);
}

}  // namespace
