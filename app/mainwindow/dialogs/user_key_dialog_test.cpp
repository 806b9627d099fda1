/*
 * Drives the User Encryption Key dialog through its controls and then looks for the effect in the
 * settings and the dictation store. The main test goes from refused input to an accepted key,
 * reads the key back, searches the preferences file for it in plain text, and finally loads a
 * container enciphered with it. The second test checks that cancelling leaves no entry. The dialog
 * is worked inside DuringNextModal, registered before ShowUserKeyDialog blocks.
 */
#include "app/mainwindow/dialogs/user_key_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/prefs/preferences.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::DuringNextModal;

constexpr int kKeyUserIdId = 102;
constexpr int kKeyUserIdTextId = 103;
constexpr int kKeyTextId = 105;
constexpr char kUserKey[] = "a shared secret";

class UserKeyDialogTest : public ::testing::Test {
 protected:
  // The button's state is brought up to date by UpdateUI, so that runs before the state is read.
  static bool OkEnabled(LMacWindow& dialog) {
    dialog.UpdateUI();
    return GetControlView(&dialog, static_cast<int>(kCommandOk))->IsEnabled();
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
};

TEST_F(UserKeyDialogTest, RefusesABadUserIdOrNoKeyAndStoresTheKeyScrambledForTheStore) {
  bool okWithoutKey = true, okWithKey = false;
  std::vector<std::string> bubbles;
  DuringNextModal([&](LMacWindow& dialog) {
    okWithoutKey = OkEnabled(dialog);
    SetUpDownValue(&dialog, kKeyUserIdId, 7);
    // Sent straight to the window, the command does not depend on the greyed button, so CanOK has
    // to refuse the empty key itself.
    SendCommandToWindow(&dialog, kCommandOk);
    bubbles.push_back(tarvel::test::ShownBubbleTipText(dialog));
    SetControlText(&dialog, kKeyTextId, kUserKey);
    SendCommandToWindow(&dialog, kKeyTextId);  // the key's change notice: nothing happens
    okWithKey = OkEnabled(dialog);
    // Changes just the text part, leaving a text that is not exactly a number.
    SetControlText(&dialog, kKeyUserIdTextId, "7x");
    SendCommandToWindow(&dialog, kCommandOk);
    bubbles.push_back(tarvel::test::ShownBubbleTipText(dialog));
    // Setting the value rewrites the text as "7", so the next OK passes the text comparison.
    SetUpDownValue(&dialog, kKeyUserIdId, 7);
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(ShowUserKeyDialog(nullptr));
  EXPECT_FALSE(okWithoutKey);
  EXPECT_TRUE(okWithKey);
  EXPECT_EQ(bubbles, (std::vector<std::string>{"Invalid encryption key", "Invalid user ID"}));

  char stored[SettingsRegistry::kValueSize];
  SettingsRegistry::GetSecureString("encrypt", "key7", stored);
  EXPECT_STREQ(stored, kUserKey);
  EXPECT_FALSE(SettingsRegistry::UserValueExists("encrypt", "key7"));
  // The preferences are flushed to disk first, since the file itself is read next. It must hold
  // the entry's name but not the key's plain text.
  ASSERT_TRUE(prefs::Synchronize(prefs::kApplicationDomain, prefs::User::kCurrent));
  const std::string settings =
      tarvel::test::ReadFileText(prefs::DomainFilePath(prefs::kApplicationDomain));
  EXPECT_NE(settings.find("key7"), std::string::npos);
  EXPECT_EQ(settings.find(kUserKey), std::string::npos);

  // The dictation store opens sender 7's enciphered container with it.
  tarvel::test::SetUpStoreFoldersForTesting();
  Dictation record;
  ASSERT_TRUE(record.Create());
  DctFile file;
  // The sender ID is the user ID under which the key was stored, so the load must look up "key7".
  file.senderId = 7;
  DctTask task;
  task.file = &file;
  const std::vector<uint8_t> wav = tarvel::test::PcmWavForTesting(8000, {100, -100});
  ASSERT_TRUE(task.AddChannel(wav.data(), wav.size()));
  std::snprintf(task.path, sizeof task.path, "%s", tarvel::test::TempPath("in.dct").c_str());
  std::snprintf(task.key, sizeof task.key, "%s", kUserKey);
  ASSERT_EQ(SaveDctFile(nullptr, task), kDctDone);
  record.WriteString("file", "loadfile", task.path);
  RecordingWaitForTesting wait;
  // The context carries no key, so the load can succeed only with the stored one.
  DctLoadContext context{&record, 0};
  EXPECT_EQ(LoadDctDictation(&wait, context), 0) << wait.log;
}

TEST_F(UserKeyDialogTest, CancelStoresNothing) {
  // Both inputs are valid here, so OK would have stored an entry. ID 8 keeps the check apart from
  // the other test's "key7".
  DuringNextModal([](LMacWindow& dialog) {
    SetUpDownValue(&dialog, kKeyUserIdId, 8);
    SetControlText(&dialog, kKeyTextId, kUserKey);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(ShowUserKeyDialog(nullptr));
  char stored[SettingsRegistry::kValueSize];
  SettingsRegistry::GetSecureString("encrypt", "key8", stored);
  EXPECT_STREQ(stored, "");
}

}  // namespace
