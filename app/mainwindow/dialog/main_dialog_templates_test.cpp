/*
 * Checks the template menu, the attached copies and the detours to the preferences by sending
 * commands to a window whose dialog records the preference pages asked for. The fixture replaces
 * the system's URL opener with one that notes each address and answers with desktopOpens, so no
 * application starts. Settings drive each case: "WordCount" and the "Word" entries give the
 * templates, "WordDefault" and "UseWordProc" steer the default command. Alerts and menus are read
 * from the scripted answers, in some cases after the run loop has been drained.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/preference_pages_dialog_for_testing.h"

namespace {

using namespace tarvel::test;

std::string TemplateSetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", name, "<none>", value);
  return value;
}

class MainDialogTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    // The window gets the recording dialog here, which is what makes the static_cast in Dialog()
    // valid.
    w = std::make_unique<DictationListWindow>(std::make_unique<PreferencePagesDialog>());
    // The opener answers with the current value of desktopOpens at each call, so a test can switch
    // the desktop's behaviour midway.
    opener = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened.push_back(url);
      return desktopOpens;
    });
    // Starts as "0" so that the change to "1" shows the user was sent to the preferences.
    SettingsRegistry::SetUserString("Settings", "WordTip", "0");
  }
  void TearDown() override {
    w.reset();
    appkit::ScriptedAnswers::Get().Clear();
  }

  PreferencePagesDialog& Dialog() { return static_cast<PreferencePagesDialog&>(*w->dialog); }
  // One record, listed and selected; its key file's path.
  std::string SelectOneRecord() {
    const std::string dat = w->AddRecord(1, {{"name", "r1"}});
    Dialog().RefreshDictationList(-1);
    w->SelectRows({0});
    return dat;
  }

  StoreFoldersForTesting folders;
  std::unique_ptr<DictationListWindow> w;
  std::vector<std::string> opened;
  bool desktopOpens = true;  // whether the desktop has a program for what is opened
  // Declared last and so destroyed first: the test opener is removed while the members its
  // function uses still exist.
  ScopedRestore opener;
};

// The shown menu's items as "<tag> <title>", a check mark as " *", "-" for a separator.
std::vector<std::string> TakeTemplateMenu(MainDialog& d) {
  std::vector<std::string> items;
  appkit::MenuAnswer answer;
  // The menu is read while it is open, and the null answer picks nothing, so no command follows
  // from listing it.
  answer.choose = [&items](appkit::Menu& menu) -> appkit::MenuItem* {
    for (const auto& item : menu.Items()) {
      if (item->IsSeparatorItem())
        items.push_back("-");
      else
        items.push_back(std::to_string(item->Tag()) + " " + item->Title() +
                        (item->State() == appkit::kOnState ? " *" : ""));
    }
    return nullptr;
  };
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(std::move(answer));
  d.OnCommand(900, 0);
  return items;
}

TEST_F(MainDialogTemplatesTest, MenuListsEveryTemplateWithTheDefaultTicked) {
  SettingsRegistry::SetUserString("Settings", "WordCount", "3");
  for (const char* key : {"Word0", "Word1", "Word2"})
    SettingsRegistry::SetUserString("Settings", key, ("/t/" + std::string(key) + ".doc").c_str());
  SettingsRegistry::SetUserString("Settings", "WordDefault", "1");
  // The "&" of "&Open Default" marks a shortcut key and does not appear in the title.
  EXPECT_EQ(TakeTemplateMenu(Dialog()),
            (std::vector<std::string>{"1025 Open Default", "-", "10000 /t/Word0.doc",
                                      "10001 /t/Word1.doc *", "10002 /t/Word2.doc"}));
  // No default: nothing ticked.
  SettingsRegistry::DeleteUserValueAndSecure("Settings", "WordDefault");
  SettingsRegistry::SetUserString("Settings", "WordCount", "1");
  EXPECT_EQ(TakeTemplateMenu(Dialog()),
            (std::vector<std::string>{"1025 Open Default", "-", "10000 /t/Word0.doc"}));
  EXPECT_EQ(Dialog().preferencePages, std::vector<int>{});
}

TEST_F(MainDialogTemplatesTest, WithoutTemplatesTheUserIsSentToTheOtherPage) {
  SettingsRegistry::SetUserString("Settings", "WordCount", "0");
  // Command 900 is the template button; with a count of 0 it opens no menu.
  Dialog().OnCommand(900, 0);
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Menus().empty());
  EXPECT_EQ(TemplateSetting("WordTip"), "1");
  EXPECT_EQ(Dialog().preferencePages, std::vector<int>{8});

  // An empty template path, no default, or the word processor off: the same.
  SelectOneRecord();
  SettingsRegistry::SetUserString("Settings", "WordCount", "2");
  SettingsRegistry::SetUserString("Settings", "Word1", "");
  SettingsRegistry::SetUserString("Settings", "WordTip", "0");
  // Command 10001 is template 1, whose path is empty.
  Dialog().OnCommand(10001, 0);
  SettingsRegistry::SetUserString("Settings", "WordDefault", "-1");
  Dialog().OnCommand(1025, 0);
  SettingsRegistry::SetUserString("Settings", "WordDefault", "0");
  SettingsRegistry::SetUserString("Settings", "UseWordProc", "0");
  Dialog().OnCommand(1025, 0);
  EXPECT_EQ(TemplateSetting("WordTip"), "1");
  // One visit for the empty list, one for the empty path, one for the default of -1 and one for
  // the word processor being off make four.
  EXPECT_EQ(Dialog().preferencePages, (std::vector<int>{8, 8, 8, 8}));
  EXPECT_EQ(opened, std::vector<std::string>{});
}

TEST_F(MainDialogTemplatesTest, MissingTemplateIsReportedAndTheStatusTemplateTakesItsPlace) {
  SelectOneRecord();
  SettingsRegistry::SetUserString("Settings", "WordCount", "1");
  SettingsRegistry::SetUserString("Settings", "Word0", "/nowhere/letter.doc");
  char support[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(support));
  const std::string status = std::string(support) + "/Status/Template.doc";
  // A Status template left in place would be taken as the fallback at the first try, so it is
  // removed to see the setting stay unchanged.
  unlink(status.c_str());

  Dialog().OpenWordTemplate(0);
  EXPECT_EQ(
      TakeAlertTexts(),
      std::vector<std::string>{"Unable to Open Wordprocessor Document|The wordprocessor base file "
                               "/nowhere/letter.doc does not exist."});
  EXPECT_EQ(TemplateSetting("Word0"), "/nowhere/letter.doc");

  WriteText(status, "template");
  Dialog().OpenWordTemplate(0);
  // The path is still the missing one at this call, so the user is told again; the replacement is
  // written after the message.
  EXPECT_EQ(TakeAlertTexts().size(), 1u);
  EXPECT_EQ(TemplateSetting("Word0"), status);
  // Neither call opened a document, not even the one that found the fallback.
  EXPECT_EQ(opened, std::vector<std::string>{});
}

TEST_F(MainDialogTemplatesTest, TemplateIsAttachedOnceAndItsCopyOpened) {
  const std::string dat = SelectOneRecord();
  // The record's path without its four-character extension; the attached copy's name is this base
  // followed by the template's file name.
  const std::string base = dat.substr(0, dat.size() - 4);
  const std::string source = TempPath("letter.doc");
  WriteText(source, "template text");
  SettingsRegistry::SetUserString("Settings", "WordCount", "1");
  SettingsRegistry::SetUserString("Settings", "Word0", source.c_str());
  SettingsRegistry::SetUserString("Settings", "WordDefault", "0");
  SettingsRegistry::SetUserString("Settings", "UseWordProc", "1");

  Dialog().OnCommand(10000, 0);
  const std::string copy = base + "letter.doc";
  EXPECT_EQ(ReadFileText(copy), "template text");
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + copy});
  Dictation* record = Dialog().selectedDictation;
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->attachments.Find(copy.c_str()), nullptr);
  EXPECT_TRUE(MainDialog::IsWordTemplateAttachment("letter.doc"));
  EXPECT_FALSE(MainDialog::IsWordTemplateAttachment("other.doc"));
  record->Save();
  // The record's file keeps the short name "letter.doc", without the base that the copy has on
  // disk.
  EXPECT_EQ(IniValue(dat, "attachments", "0"), "letter.doc");

  // Open Default finds the copy and opens it, without copying or asking again.
  WriteText(copy, "typed work");
  opened.clear();
  Dialog().OnCommand(1025, 0);
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + copy});
  // The typed text would have become "template text" again had the command copied the template a
  // second time.
  EXPECT_EQ(ReadFileText(copy), "typed work");
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(TakeAlertTexts(), std::vector<std::string>{});

  // Where the desktop has no program for the document, the user is told where the copy is.
  desktopOpens = false;
  // The copy is found as before, but the opener now answers false, which leads to the message with
  // the path.
  Dialog().OnCommand(1025, 0);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(TakeAlertTexts(),
            std::vector<std::string>{"Tarvel|No program on this desktop opens the word-processor "
                                     "document. Open it by hand:\n\n" +
                                     copy});
}

}  // namespace
