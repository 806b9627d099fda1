/*
 * Drives the incoming source sheet and compares what its pages show with what the section holds
 * afterwards. RunSourceDialog registers a callback for the next modal window and then opens the
 * dialog, so each action runs while the sheet is open and has to end it with OK or Cancel. The
 * fixture's options double takes the place of the transfer subsystem and gives the tests access to
 * the dialog's record. Results are copied into locals inside the action, because that record is
 * gone once the dialog has returned.
 */
#include "app/preferences/incoming_source_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/preferences/incoming_source.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "app/preferences/receive_method_options_for_testing.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

constexpr char kDialogSourceSection[] = "Incoming0";
// Positions in the sheet, counted from zero; they must follow the order of the pages in
// ShowIncomingSourceDialog.
constexpr int kLoadingModePage = 1;
constexpr int kFileTypesPage = 2;
// The control ids are local to the dialog's file, so the tests repeat them as numbers and must
// change with them.
constexpr int kTypeList = 29602;

std::string SectionValue(const std::string& key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  // The marker keeps a missing value apart from one that is stored but empty.
  if (!SettingsRegistry::GetUserString(key.c_str(), name, "<none>", value))
    return "<none>";
  return value;
}

// The "Enabled" value of every type of the table, one character each ('-' when missing).
std::string EnabledTypes() {
  std::string flags;
  for (const StoreFileType& type : StoreSettings::Instance().fileTypes) {
    const std::string value =
        SectionValue(std::string(kDialogSourceSection) + "\\FileTypeList/" + type.name, "Enabled");
    // With three types, the first on, the second missing and the third off, the result is "1-0".
    flags += value == "<none>" ? '-' : value[0];
  }
  return flags;
}

class IncomingSourceDialogTest : public PreferencesTestBase {
 protected:
  void SetUp() override {
    PreferencesTestBase::SetUp();
    // Fills the table that the dialog lists and EnabledTypes walks; the count below is taken from
    // it, so the tests don't depend on its size.
    StoreSettings::Instance().BuildFileTypes();
    typeCount_ = 0;
    for (const StoreFileType& type : StoreSettings::Instance().fileTypes) {
      (void)type;
      ++typeCount_;
    }
  }

  // Runs the dialog on the section and `action` with its sheet; the action ends the sheet.
  bool RunSourceDialog(const std::function<void(LPropertySheet&)>& action) {
    // Has to be registered before the dialog opens, as the call below returns only when the sheet
    // is over. Capturing `action` by reference works because the callback runs within that call.
    DuringNextModal([&action](LMacWindow& window) {
      // Static casts check nothing, so this is right only while the next modal window is the sheet
      // itself.
      auto& sheet = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
      action(sheet);
      // Ends a sheet that the action forgot, so that a faulty test fails instead of waiting in the
      // modal window.
      if (!sheet.closing) {
        ADD_FAILURE() << "the sheet was left open";
        PressCancel(sheet);
      }
    });
    return ShowIncomingSourceDialog(nullptr, kDialogSourceSection);
  }

  ReceiveMethodOptionsDouble options_;
  size_t typeCount_ = 0;
};

TEST_F(IncomingSourceDialogTest, TheRecordReadsTypeAndLoginTheOtherWayRound) {
  struct Case {
    const char* type;  // null: missing
    uint32_t method;
    const char* savedType;
  } cases[] = {
      {"0", kReceiveFromFolder, "0"},     {"1", kReceiveFromFtp, "1"},
      {"2", kReceiveFromServer, "2"},     {"7", kReceiveFromFolder, "0"},
      {nullptr, kReceiveFromFolder, "0"},
  };
  for (const Case& c : cases) {
    // Removes what the Save of the previous round wrote; otherwise the null case would not be a
    // missing value.
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, kDialogSourceSection, "Type");
    if (c.type)
      SettingsRegistry::SetUserString(kDialogSourceSection, "Type", c.type);
    IncomingSource record;
    record.Load(kDialogSourceSection);
    EXPECT_EQ(c.method, record.method) << (c.type ? c.type : "missing");
    record.Save(kDialogSourceSection);
    EXPECT_EQ(c.savedType, SectionValue(kDialogSourceSection, "Type"));
  }
  IncomingSource unknown;
  // Not one of the three methods, so Save falls back to "-1".
  unknown.method = 5;
  unknown.Save(kDialogSourceSection);
  EXPECT_EQ("-1", SectionValue(kDialogSourceSection, "Type"));

  IncomingSource fresh;
  // The saves above have stored a directory, so it must go for the record's own default to show.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, kDialogSourceSection, "Dir");
  fresh.Load(kDialogSourceSection);
  EXPECT_STREQ("/", fresh.directory);
  for (const char* anonymous : {"", "0", "1", "yes"}) {
    SettingsRegistry::SetUserString(kDialogSourceSection, "FTPAnonymous", anonymous);
    IncomingSource record;
    record.Load(kDialogSourceSection);
    // Follows the rule for flags: empty and "0" are off, which means login. "yes" is on and comes
    // back from Save as "1".
    const bool login = anonymous[0] == '\0' || std::string(anonymous) == "0";
    EXPECT_EQ(login, record.ftpLogin) << anonymous;
    record.Save(kDialogSourceSection);
    EXPECT_EQ(login ? "0" : "1", SectionValue(kDialogSourceSection, "FTPAnonymous")) << anonymous;
  }
}

TEST_F(IncomingSourceDialogTest, AClearedSectionOpensOnTheFolderMethodAutomaticEveryThirtyMinutes) {
  SettingsRegistry::SetUserString(kDialogSourceSection, "Type", "1");
  SettingsRegistry::SetUserString(kDialogSourceSection, "LoadMode", "0");
  SettingsRegistry::SetUserString(kDialogSourceSection, "CheckInterval", "5");
  // If these values survived, the sheet would open on FTP, one at a time, every 5 minutes.
  ClearIncomingSection(kDialogSourceSection);
  uint32_t method = 99;
  bool automatic = false, intervalEnabled = false;
  int interval = 0;
  const bool confirmed = RunSourceDialog([&](LPropertySheet& sheet) {
    method = options_.record->method;
    auto& loading = PreferencesPageAt<LWindow>(sheet, kLoadingModePage, true);
    automatic = IsButtonChecked(&loading, 28604);
    interval = GetUpDownValue(&loading, 28605);
    intervalEnabled = GetControlView(&loading, 28606)->IsEnabled();
    // The buttons are set by hand and the command sent after them, as a click would do, so that
    // the page updates and disables the interval.
    SetButtonCheck(&loading, 28604, false);
    SetButtonCheck(&loading, 28603, true);
    SendCommandToWindow(&loading, 28603);
    EXPECT_FALSE(GetControlView(&loading, 28606)->IsEnabled());
    EXPECT_TRUE(PressOk(sheet));
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(kReceiveFromFolder, method);
  EXPECT_TRUE(automatic);
  EXPECT_TRUE(intervalEnabled);
  EXPECT_EQ(30, interval);
  EXPECT_EQ(std::vector<bool>{true}, options_.created);
  EXPECT_EQ(1, options_.destroyed);
  EXPECT_EQ("1", SectionValue(kDialogSourceSection, "LoadMode"));
  // The interval is stored although a manual mode was chosen.
  EXPECT_EQ("30", SectionValue(kDialogSourceSection, "CheckInterval"));
  // Clearing had left "-1"; confirming the sheet turned the free slot into a folder source.
  EXPECT_EQ("0", SectionValue(kDialogSourceSection, "Type"));
}

TEST_F(IncomingSourceDialogTest, TheLoadingModePageRefusesAnIntervalOutsideOneToSixty) {
  // 0 and 61 lie just outside the two limits, and "x" is not a number at all.
  for (const char* typed : {"0", "61", "x"}) {
    PageBubble bubble;
    RunSourceDialog([&](LPropertySheet& sheet) {
      auto& loading = PreferencesPageAt<LWindow>(sheet, kLoadingModePage, true);
      SetControlText(&loading, 28606, typed);
      EXPECT_FALSE(PressOk(sheet));
      bubble = ShownPageBubble(loading);
      // A refused OK leaves the sheet open, so the action must still end it.
      PressCancel(sheet);
    });
    // The text went into 28606, but the bubble belongs to 28605, the id that CanOK names for its
    // message.
    EXPECT_EQ((PageBubble{"Must be between 1 and 60 minutes", 28605}), bubble) << typed;
  }
}

TEST_F(IncomingSourceDialogTest, TheServerMethodHidesTheTypesAndDisablesEveryOne) {
  // A value of the older form, present only to show that confirming deletes it.
  SettingsRegistry::SetUserString(kDialogSourceSection, "FileTypes", "2");
  bool listShown = true, noteShown = false;
  RunSourceDialog([&](LPropertySheet& sheet) {
    // Changing the record directly is enough, because the file types page reads the method from it
    // at each update.
    options_.record->method = kReceiveFromServer;  // the user's choice on the method page
    auto& types = PreferencesPageAt<LWindow>(sheet, kFileTypesPage, true);
    listShown = !GetControlView(&types, kTypeList)->IsHidden();
    noteShown = !GetControlView(&types, 29607)->IsHidden();
    EXPECT_TRUE(PressOk(sheet));
  });
  EXPECT_FALSE(listShown);
  EXPECT_TRUE(noteShown);
  // All zeros and no '-': every type was written as off, none was left out.
  EXPECT_EQ(std::string(typeCount_, '0'), EnabledTypes());
  EXPECT_EQ("<none>", SectionValue(kDialogSourceSection, "FileTypes"));
  EXPECT_EQ("2", SectionValue(kDialogSourceSection, "Type"));
}

TEST_F(IncomingSourceDialogTest, TheFolderMethodNeedsACheckedTypeAndSavesTheChecked) {
  // The older bit set: ".wav" and ".mp3".
  SettingsRegistry::SetUserString(kDialogSourceSection, "FileTypes", "6");
  std::vector<std::string> checkedAtOpen;
  std::string unchecked;
  PageBubble bubble;
  RunSourceDialog([&](LPropertySheet& sheet) {
    auto& types = PreferencesPageAt<LWindow>(sheet, kFileTypesPage, true);
    for (int row = 0; row < ListGetRowCount(&types, kTypeList); ++row) {
      if (!ListIsRowChecked(&types, kTypeList, row))
        continue;
      std::string name;
      ListGetItemTextAt(&types, kTypeList, row, 0, &name);
      checkedAtOpen.push_back(name);
    }
    // Unchecks every row, so the OK below must be refused. The sheet stays open and the same
    // action goes on with "Check all".
    SendCommandToWindow(&types, 29605);
    EXPECT_FALSE(PressOk(sheet));
    bubble = ShownPageBubble(types);
    SendCommandToWindow(&types, 29604);
    ListSetRowChecked(&types, kTypeList, 0, false);
    // Row 0 is a place in the sorted list, not in the table, so the name is read to know which
    // type was switched off.
    ListGetItemTextAt(&types, kTypeList, 0, 0, &unchecked);
    EXPECT_TRUE(PressOk(sheet));
  });
  // MP3 comes before WAV because the rows are sorted by name.
  EXPECT_EQ(checkedAtOpen, (std::vector<std::string>{"MP3", "WAV"}));
  EXPECT_EQ((PageBubble{"At least one file type must be enabled", kTypeList}), bubble);
  std::string expected;
  // Built in table order to match EnabledTypes, with a single '0' at the type unchecked above.
  for (const StoreFileType& type : StoreSettings::Instance().fileTypes)
    expected += unchecked == type.name ? '0' : '1';
  EXPECT_EQ(expected, EnabledTypes());
  EXPECT_EQ("<none>", SectionValue(kDialogSourceSection, "FileTypes"));

  // The saved list is what the next opening shows.
  size_t checked = 0;
  RunSourceDialog([&](LPropertySheet& sheet) {
    auto& types = PreferencesPageAt<LWindow>(sheet, kFileTypesPage, true);
    for (int row = 0; row < ListGetRowCount(&types, kTypeList); ++row)
      checked += ListIsRowChecked(&types, kTypeList, row) ? 1 : 0;
    PressCancel(sheet);
  });
  // All types but the one unchecked in the first run.
  EXPECT_EQ(typeCount_ - 1, checked);
}

TEST_F(IncomingSourceDialogTest, AnonymousLoginStaysAndThePasswordIsStoredOnlyScrambled) {
  SettingsRegistry::SetUserString(kDialogSourceSection, "Type", "1");
  SettingsRegistry::SetUserString(kDialogSourceSection, "FTPAnonymous", "1");
  // An older version's plain password is taken over and removed.
  SettingsRegistry::SetUserString(kDialogSourceSection, "Password", "plain old");
  bool loginAtOpen = true;
  std::string passwordAtOpen;
  // Puts a new password into the record as the FTP page would. The value read at opening is still
  // the old one, so both the takeover and the change are covered.
  options_.choose = [](IncomingSource& record) {
    std::snprintf(record.password, sizeof record.password, "%s", "Sesame-4711");
  };
  const bool confirmed = RunSourceDialog([&](LPropertySheet& sheet) {
    loginAtOpen = options_.record->ftpLogin;
    passwordAtOpen = options_.record->password;
    EXPECT_TRUE(PressOk(sheet));
  });
  EXPECT_TRUE(confirmed);
  EXPECT_FALSE(loginAtOpen);
  // No scrambled value exists yet, so Load falls back to the plain one.
  EXPECT_EQ("plain old", passwordAtOpen);
  EXPECT_EQ("1", SectionValue(kDialogSourceSection, "FTPAnonymous"));
  EXPECT_EQ("1", SectionValue(kDialogSourceSection, "Type"));
  EXPECT_EQ("<none>", SectionValue(kDialogSourceSection, "Password"));
  char password[SettingsRegistry::kValueSize];
  SettingsRegistry::GetSecureString(kDialogSourceSection, "Password", password);
  EXPECT_STREQ("Sesame-4711", password);
  // Nowhere in the home folder (the settings files included) is the password in plain text.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TempHome())) {
    if (!entry.is_regular_file())
      continue;
    // Opened as binary so that the bytes are searched just as they are stored.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(std::string::npos, text.str().find("Sesame-4711")) << entry.path();
  }

  ClearIncomingSection(kDialogSourceSection);
  // "__Password" is the name of the scrambled twin; clearing the section must remove it too.
  EXPECT_FALSE(SettingsRegistry::UserValueExists(kDialogSourceSection, "__Password"));
}

TEST_F(IncomingSourceDialogTest, WithoutTheTransferSubsystemTheMethodPageRefuses) {
  // With no options installed, the dialog gets the pages that only show a note and refuse.
  ReceiveMethodOptions::Install(nullptr);
  PageBubble bubble;
  const bool confirmed = RunSourceDialog([&](LPropertySheet& sheet) {
    // The method page alone blocks the sheet; nothing was changed on the other two.
    EXPECT_FALSE(PressOk(sheet));
    bubble = ShownPageBubble(PreferencesPageAt<LWindow>(sheet, 0));
    PressCancel(sheet);
  });
  EXPECT_FALSE(confirmed);
  EXPECT_EQ((PageBubble{"The receive methods are not installed.", 27601}), bubble);
}

}  // namespace
