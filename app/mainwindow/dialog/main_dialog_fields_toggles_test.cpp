/*
 * Drives a real main window through its menu command numbers and checks what comes out: field
 * texts, clipboard, notes pane, stored settings, registered hot keys and menu titles. The fixture
 * stores one hot key before it builds the window, because the window registers its hot keys while
 * it is set up. Tests of fields add a record, refresh the list and select its row, in that order,
 * since the fields are read from the selected dictation. Settings are written directly to the
 * registry to fix the starting state, and read back after the command.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/text_operations.h"
#include "gui/clipboard/clipboard.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/key.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/scripted_answers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"

namespace {

using namespace tarvel::test;

// The hot-key ids registered for the window's hot-key handler part.
std::vector<uint32_t> ToggleHotKeyIds(MainDialog* window) {
  // The list keeps the owner as an untyped pointer, so the window is first converted to its
  // handler base; that part may sit at another address than the window itself.
  const void* owner = static_cast<LHotKeyHandler*>(window);
  std::vector<uint32_t> ids;
  for (const HotKeyIDList* node = LHotKeys::List(); node; node = node->next) {
    if (node->owner == owner)
      ids.push_back(node->id);
  }
  return ids;
}

class MainDialogFieldsTogglesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One stored hot key, registered by the window's set-up.
    const std::string path = HotKeySettingsKey().path.c_str();
    // The single entry lives under "/0/", and its id 0 is what the hot-key test expects to find
    // registered.
    SettingsRegistry::SetUserString(path.c_str(), "MaxID", "1");
    SettingsRegistry::SetUserString((path + "/0/").c_str(), "Command", "2");
    // The key is stored as decimal text of one number, with the key code shifted up by 24 bits and
    // the modifier bit combined into it.
    SettingsRegistry::SetUserString(
        (path + "/0/").c_str(), "Key",
        std::to_string((appkit::kKeyF6 << 24) | kKeyControlBit).c_str());
    // Must come after the settings above, or the window would find no hot key to register.
    w = std::make_unique<DictationListWindow>();
  }
  void TearDown() override { w.reset(); }

  MainDialog& Dialog() { return *w->dialog; }
  // One record with these [file] values, listed and selected; its key file's path.
  std::string SelectRecord(const std::map<std::string, std::string>& values) {
    // The record has to be listed before row 0 can be selected, and row 0 is this record only
    // while it is the sole one.
    const std::string dat = w->AddRecord(1, values);
    Dialog().RefreshDictationList(-1);
    w->SelectRows({0});
    return dat;
  }

  // Declared before the window, so it is destroyed after it.
  StoreFoldersForTesting folders;
  std::unique_ptr<DictationListWindow> w;
};

TEST_F(MainDialogFieldsTogglesTest, FieldsOfTheSelectedDictation) {
  EXPECT_EQ(Dialog().GetDictationField(1), "");  // nothing selected

  // Company, cell and the other address lines are left out on purpose, to show that they leave no
  // blank lines. The returned path ends in a four-character extension, which is swapped for ".wav"
  // below to place the sound beside the key file.
  const std::string dat = SelectRecord({{"name", "r1"},
                                        {"sendername", "Ann Lee"},
                                        {"senderemail", "ann@example.org"},
                                        {"phone", "1"},
                                        {"fax", "2"},
                                        {"address2", "Main Street 4"}});
  // 1.5 seconds of sound.
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16",
                      dat.substr(0, dat.size() - 4) + ".wav", "synth", "1.5", "sine", "440"}));
  SettingsRegistry::SetUserString("Settings", "TimeFormatDuration", "9");
  struct Case {
    int field;
    std::string text;
  };
  // The 1.5 seconds appear as "0:01", so the fraction is dropped and not rounded up. Numbers 5 and
  // -1 lie just outside the known fields.
  const Case cases[] = {
      {1, "Ann Lee"},
      {2, "ann@example.org"},
      {3, "Ann Lee\nann@example.org\n[phone] 1\n[fax] 2\nMain Street 4"},
      {4, "0:01"},  // "TimeFormatDuration" 9 counts as format 0
      {5, ""},
      {-1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dialog().GetDictationField(c.field), c.text) << c.field;
  EXPECT_FALSE(Dialog().GetDictationField(0).empty());
}

TEST_F(MainDialogFieldsTogglesTest, SenderDetailsWithoutNameAndTheirWayToClipboardAndNotes) {
  // The expected text has cell before fax: the order comes from the code that builds the details,
  // not from the record.
  SelectRecord({{"name", "r1"}, {"phone", "1"}, {"cell", "3"}, {"fax", "2"}});
  EXPECT_EQ(Dialog().GetDictationField(1), "Unknown");
  Dialog().OnCommand(1111, 0);
  std::string copied;
  LClipboard::GetText(copied);
  EXPECT_EQ(copied, "Unknown\n[phone] 1\n[cell-pager] 3\n[fax] 2");

  // Insert replaces the notes pane's selection.
  SetInputText(&Dialog(), kNotesPaneId, "Dear X,");
  // Offsets 5 to 6 cover just the "X", so the comma after it must survive the insertion.
  SetSelectedRange(&Dialog(), kNotesPaneId, 5, 6);
  Dialog().OnCommand(1104, 0);
  EXPECT_EQ(w->NotesPane(), "Dear Unknown,");
}

TEST_F(MainDialogFieldsTogglesTest, EachToggleWritesItsSetting) {
  struct Case {
    const char* section;
    const char* key;
    const char* before;  // nullptr: unset
    std::function<void(MainDialog&)> command;
    const char* after;
  };
  // The id is captured by value because the returned function runs long after this call has ended.
  const auto send = [](uint32_t id) { return [id](MainDialog& d) { d.OnCommand(id, 0); }; };
  // In the column rows, 384 is 256 + 128: command 1130 clears the 128 and leaves 256, while 1124
  // adds 2 and gives 386. The video commands do not follow the mode order: 1087 stores 0, 1088
  // stores 2 and 1089 stores 1.
  const Case cases[] = {
      {"Settings", "topmost", nullptr, send(1092), "1"},
      {"Settings", "topmost", "0", send(1092), "1"},
      {"Settings", "topmost", "1", send(1092), "0"},
      {"Settings", "showtypepad", "0", send(1090), "1"},
      {"Settings", "showtypepad", "1", send(1090), "0"},
      {"Settings", "showtypepad", nullptr, send(1090), "0"},
      {"MainDialogLV100", "HideCols", "384", send(1130), "256"},
      {"MainDialogLV100", "HideCols", "384", send(1124), "386"},
      {"MainDialogLV100", "HideCols", "386", send(1124), "384"},
      {"Settings", "showvideo", "1", send(1087), "0"},
      {"Settings", "showvideo", "1", send(1088), "2"},
      {"Settings", "showvideo", "0", send(1089), "1"},
      {"Settings", "showvideo", "1", [](MainDialog& d) { d.SetVideoPaneMode(3); }, "1"},
      {"Hotkey", "Enabled", "1", send(1065), "0"},
      {"Hotkey", "Enabled", nullptr, send(1065), "0"},
      {"Hotkey", "Enabled", "0", send(1065), "1"},
  };
  // The cases share one window, so each writes or deletes its own starting value first.
  for (const Case& c : cases) {
    if (c.before)
      SettingsRegistry::SetUserString(c.section, c.key, c.before);
    else
      SettingsRegistry::DeleteUserValueAndSecure(c.section, c.key);
    c.command(Dialog());
    char value[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString(c.section, c.key, "<none>", value);
    EXPECT_STREQ(value, c.after) << c.key << " from " << (c.before ? c.before : "<none>");
  }
}

TEST_F(MainDialogFieldsTogglesTest, HotKeysToggleUnregistersAndRegistersThem) {
  ASSERT_EQ(ToggleHotKeyIds(&Dialog()), std::vector<uint32_t>{0});
  // Written explicitly so that the first command turns the keys off and the second turns them on
  // again.
  SettingsRegistry::SetUserString("Hotkey", "Enabled", "1");
  Dialog().OnCommand(1065, 0);
  EXPECT_EQ(ToggleHotKeyIds(&Dialog()), std::vector<uint32_t>{});
  Dialog().OnCommand(1065, 0);
  EXPECT_EQ(ToggleHotKeyIds(&Dialog()), std::vector<uint32_t>{0});
}

TEST_F(MainDialogFieldsTogglesTest, VideoPaneMenuOffersTheExternalPlayer) {
  appkit::ScriptedAnswers::Get().Clear();
  // Queued before the command, because the menu is answered while the command runs.
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(appkit::MenuAnswer::Dismiss());
  Dialog().OnCommand(1139, 0);
  const auto& menus = appkit::ScriptedAnswers::Get().Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].titles, std::vector<std::string>{"Open External Video Player"});
  appkit::ScriptedAnswers::Get().Clear();
}

}  // namespace
