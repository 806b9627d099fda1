/*
 * Runs the Incoming page inside a preferences sheet and checks both what it shows and what it
 * leaves in the registry. A test stores its settings first, then hands RunIncomingPage an action
 * that works the controls by id and ends the sheet with OK or Cancel. Anything read from the page
 * is copied to locals inside the action, while the sheet is still open. Answers to dialogs and
 * alerts have to be queued before the command that opens them. The options double stands in for
 * the receive method settings and records which sections were edited.
 */
#include "app/preferences/incoming_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "app/preferences/receive_method_options_for_testing.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/controls/button_impl.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// The page keeps its ids to itself, so the tests repeat the numbers; this one must equal
// kSourceListId.
constexpr int kSources = 18602;

std::string SourceValue(int index, const char* name) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(IncomingSectionName(index).c_str(), name, "<none>", value))
    return "<none>";
  return value;
}

// Writes just the names given, so leaving one out exercises the page's default for it. The section
// stays invisible to the page until StoreSourceCount covers its index.
void StoreSource(int index, const std::vector<std::pair<const char*, const char*>>& values) {
  for (const auto& [name, value] : values)
    SettingsRegistry::SetUserString(IncomingSectionName(index).c_str(), name, value);
}

void StoreSourceCount(int count) {
  SettingsRegistry::SetUserString("Incoming", "Count", std::to_string(count).c_str());
}

std::string SourceCount() {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Incoming", "Count", "<none>", value);
  return value;
}

// "source | load mode" of every row.
std::vector<std::string> SourceRows(LWindow& page) {
  std::vector<std::string> rows;
  for (int row = 0; row < ListGetRowCount(&page, kSources); ++row) {
    std::string source, mode;
    ListGetItemTextAt(&page, kSources, row, 0, &source);
    ListGetItemTextAt(&page, kSources, row, 1, &mode);
    rows.push_back(source + " | " + mode);
  }
  return rows;
}

std::string IncomingButtonTitle(LWindow& page, int id) {
  LCocoaButtonImpl* button = AsButtonImpl(GetControlView(&page, id));
  if (!button)
    return "<none>";
  char title[260];
  button->getText(title);
  return title;
}

// Runs the Incoming page and `action` on it; the action ends the sheet.
void RunIncomingPage(const std::function<void(LPropertySheet&, LWindow&)>& action) {
  // The page exists only while the sheet runs, so the action must not let the reference outlive
  // its call.
  RunPreferences(kIncomingPreferences, [&](LPropertySheet& sheet) {
    action(sheet, PreferencesPageAt<LWindow>(sheet, kIncomingPreferences));
  });
}

// Answers the next source dialog with OK or Cancel.
void AnswerSourceDialog(bool ok) {
  // Only queues the answer, so it must be called before the command that opens the dialog. The
  // flag is captured by value because the callback runs after this function has returned.
  DuringNextModal(
      [ok](LMacWindow& window) { SendCommandToWindow(&window, ok ? kCommandOk : kCommandCancel); });
}

// Gives each test fixed split-test decisions and a double that fills in the source record. Tests
// that need other decisions overwrite the setting before they open the page.
class IncomingPageTest : public PreferencesTestBase {
 protected:
  void SetUp() override {
    PreferencesTestBase::SetUp();
    // Every variant's decision made, so that no page draws one by chance.
    SettingsRegistry::SetUserString("Software", "SVar", "IbiiBf6kSv0dTdxiWfjg");
    StoreSettings::Instance().BuildFileTypes();
    // A source confirmed in the dialog becomes a folder source at "/in", so that path shows which
    // section the dialog wrote.
    options_.choose = [](IncomingSource& record) {
      record.method = kReceiveFromFolder;
      std::snprintf(record.folder, sizeof record.folder, "/in");
    };
  }

  // Its lists of edited sections and deleted servers let the tests check which section a command
  // reached.
  ReceiveMethodOptionsDouble options_;
};

TEST_F(IncomingPageTest, SourcesAreListedByTypeWithTheirLoadModeAndFreeSlotsSkipped) {
  // With neither load mode nor interval stored, this row has to show the defaults, automatic every
  // 30 minutes.
  StoreSource(0, {{"Type", "0"}, {"Folder", "/dictations"}});
  StoreSource(1, {{"Type", "-1"}, {"Folder", "/removed"}});
  // Type 2 takes its address from the options double, not from a value stored in the section.
  StoreSource(2, {{"Type", "2"}, {"LoadMode", "1"}});
  options_.SetServerAddress("Incoming2", "server.example");
  StoreSource(3, {{"Type", "1"}, {"FTPServer", "ftp.example"}, {"LoadMode", "0"}});
  // Load mode 2 is neither of the two manual modes, so it is shown as automatic with its own
  // interval.
  StoreSource(4, {{"Type", "0"}, {"Folder", "/b"}, {"LoadMode", "2"}, {"CheckInterval", "15"}});
  StoreSource(5, {{"Type", "3"}, {"Folder", "/free"}});
  // The count of 6 covers indexes 0 to 5, so this otherwise valid section must not be listed.
  StoreSource(6, {{"Type", "0"}, {"Folder", "/beyond the count"}});
  StoreSourceCount(6);
  std::vector<std::string> rows;
  RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
    rows = SourceRows(page);
    PressCancel(sheet);
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"Folder (/dictations) | Automatic every 30 mins",
                                            "Velmora (server.example) | Manual (all files)",
                                            "FTP (ftp.example) | Manual (one at a time)",
                                            "Folder (/b) | Automatic every 15 mins"}));
}

TEST_F(IncomingPageTest, AddReusesAFreeSlotAndCountsOnlyNewSections) {
  StoreSource(0, {{"Type", "0"}, {"Folder", "/a"}});
  // A removed source with what it left behind.
  StoreSource(1, {{"Type", "-1"}, {"Folder", "/old"}, {"LoadMode", "0"}, {"FileTypes", "3"}});
  // The password and the file type list are kept apart from the section's plain values, so the
  // test checks separately that clearing reaches them.
  SettingsRegistry::SetSecureString("Incoming1", "Password", "old secret");
  SettingsRegistry::SetUserString("Incoming1\\FileTypeList/WAV", "Enabled", "1");
  StoreSource(2, {{"Type", "1"}, {"FTPServer", "ftp.example"}});
  StoreSourceCount(3);

  std::vector<std::string> rows;
  std::string typeWhileOpen;
  RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
    // Queued first, because the dialog opens and closes inside the Add command sent below.
    DuringNextModal([&](LMacWindow& dialog) {
      // Read before OK is sent, this shows that the slot still counts as free while the dialog is
      // open.
      typeWhileOpen = SourceValue(1, "Type");
      SendCommandToWindow(&dialog, kCommandOk);
    });
    SendCommandToWindow(&page, 18604);
    rows = SourceRows(page);
    PressCancel(sheet);
  });
  EXPECT_EQ("-1", typeWhileOpen);
  EXPECT_EQ(options_.sections, std::vector<std::string>{"Incoming1"});
  EXPECT_EQ(options_.deletedServers, std::vector<std::string>{"Incoming1"});
  // Section 1 lies below the count already, so reusing it must not raise the number.
  EXPECT_EQ("3", SourceCount());
  EXPECT_EQ("0", SourceValue(1, "Type"));
  EXPECT_EQ("/in", SourceValue(1, "Folder"));
  // A leftover "0" here would make the new source manual; its absence is what gives the automatic
  // text in the row below.
  EXPECT_EQ("<none>", SourceValue(1, "LoadMode"));
  EXPECT_EQ("<none>", SourceValue(1, "FileTypes"));
  char password[SettingsRegistry::kValueSize];
  SettingsRegistry::GetSecureString("Incoming1", "Password", password);
  EXPECT_STREQ("", password);
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "Incoming1\\FileTypeList"));
  // The new source appears in the middle, since rows follow section order and not the order of
  // adding.
  EXPECT_EQ(rows, (std::vector<std::string>{"Folder (/a) | Automatic every 30 mins",
                                            "Folder (/in) | Automatic every 30 mins",
                                            "FTP (ftp.example) | Automatic every 30 mins"}));

  // No free slot: a new section, counted only when the dialog is confirmed.
  for (bool ok : {false, true}) {
    // Both passes work on section 3. The cancelled one leaves it marked "-1" with the count at 3;
    // the confirmed one takes the same index again and raises the count to 4.
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      AnswerSourceDialog(ok);
      SendCommandToWindow(&page, 18604);
      rows = SourceRows(page);
      PressCancel(sheet);
    });
    EXPECT_EQ(ok ? "0" : "-1", SourceValue(3, "Type")) << ok;
    EXPECT_EQ(ok ? "4" : "3", SourceCount()) << ok;
    EXPECT_EQ(ok ? 4u : 3u, rows.size()) << ok;
  }
}

TEST_F(IncomingPageTest, RemoveAsksForOneOrSeveralRowsAndFreesTheirSections) {
  for (int i = 0; i < 3; ++i)
    StoreSource(i, {{"Type", "0"}, {"Folder", ("/f" + std::to_string(i)).c_str()}});
  StoreSourceCount(3);
  // The cases build on each other. The first frees sections 0 and 2, which leaves section 1 as row
  // 0, and the second then removes that row.
  struct Case {
    std::vector<int> rows;
    const char* question;
    std::vector<std::string> left;
  } cases[] = {
      {{0, 2},
       "Are you sure you want to remove these items?",
       {"Folder (/f1) | Automatic every 30 mins"}},
      {{0}, "Are you sure you want to remove this item?", {}},
  };
  for (const Case& c : cases) {
    // Dropping the earlier records is what lets each case expect exactly one alert.
    appkit::ScriptedAnswers::Get().Clear();
    appkit::ScriptedAnswers::Get().QueueAlertAnswer({});  // "Delete"
    std::vector<std::string> rows;
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      for (int row : c.rows)
        ListSelectRow(&page, kSources, row, true);
      SendCommandToWindow(&page, 18605);
      rows = SourceRows(page);
      PressCancel(sheet);
    });
    EXPECT_EQ(c.left, rows);
    const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(c.question, alerts[0].informativeText);
    EXPECT_EQ("Confirm Delete", alerts[0].messageText);
    EXPECT_EQ((std::vector<std::string>{"Delete", "Cancel"}), alerts[0].buttons);
  }
  // All three sections are only marked free, so they still exist and the count stays 3 although
  // the list is empty.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ("-1", SourceValue(i, "Type")) << i;
  EXPECT_EQ("3", SourceCount());
}

TEST_F(IncomingPageTest, PropertiesAndDoubleClickEditTheSectionOfTheSelectedRow) {
  StoreSource(0, {{"Type", "0"}, {"Folder", "/a"}});
  // The free slot makes row and section differ: row 1 is section 2. Editing by row number alone
  // would open the wrong section.
  StoreSource(1, {{"Type", "-1"}});
  StoreSource(2, {{"Type", "0"}, {"Folder", "/c"}});
  StoreSourceCount(3);
  std::vector<bool> propertiesEnabled;
  int selectedAfter = -1;
  RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
    // The Properties button and the list's double-click command must lead to the same edit.
    for (uint32_t command : {18606u, 1005u}) {
      ListSelectOnly(&page, kSources, 1);
      // This is the command the page registers for selection changes; sending it runs UpdateUI, so
      // the button's state is current when it is read.
      SendCommandToWindow(&page, 1670);
      propertiesEnabled.push_back(GetControlView(&page, 18606)->IsEnabled());
      AnswerSourceDialog(true);
      SendCommandToWindow(&page, command);
    }
    // The list was rebuilt after the edit, so finding row 1 here shows that the page selected it
    // again.
    selectedAfter = GetListFirstSelectedRow(&page, kSources);
    // Selects both listed rows, for which Properties must be disabled.
    ListSelectAll(&page, kSources);
    SendCommandToWindow(&page, 1670);
    propertiesEnabled.push_back(GetControlView(&page, 18606)->IsEnabled());
    PressCancel(sheet);
  });
  EXPECT_EQ(options_.sections, (std::vector<std::string>{"Incoming2", "Incoming2"}));
  EXPECT_EQ("/in", SourceValue(2, "Folder"));
  EXPECT_EQ(1, selectedAfter);
  EXPECT_EQ(propertiesEnabled, (std::vector<bool>{true, true, false}));
}

TEST_F(IncomingPageTest, TheKeyButtonRunsTheUserKeyDialog) {
  std::string title;
  RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
    // Takes the title from the open dialog and then cancels it, so the test enters no key.
    DuringNextModal([&](LMacWindow& dialog) {
      title = dialog.window->Title();
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    SendCommandToWindow(&page, 18620);
    PressCancel(sheet);
  });
  EXPECT_EQ("User Encryption Key", title);
}

TEST_F(IncomingPageTest, TheSyncHintShowsOnceASecondAfterOpening) {
  // Virtual time lets the test stop exactly at the edge of the delay; the returned object has to
  // stay in scope for as long as the clock is needed.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  SetPreferencesSetting("Incoming", "1");
  std::vector<PageBubble> bubbles;
  std::string flagWhileOpen;
  for (int run = 0; run < 2; ++run) {
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      // Already "0" in the first run, before any time has passed: the page resets the flag when it
      // arms the timer, not when the hint appears.
      flagWhileOpen = PreferencesSetting("Incoming");
      // At 999 ms the hint must still be hidden, and the single millisecond added below completes
      // the delay of 1000.
      runloop::Main().AdvanceClockForTesting(999);
      runloop::Main().RunUntilIdle();
      bubbles.push_back(ShownPageBubble(page));
      runloop::Main().AdvanceClockForTesting(1);
      runloop::Main().RunUntilIdle();
      bubbles.push_back(ShownPageBubble(page));
      PressCancel(sheet);
    });
    EXPECT_EQ("0", flagWhileOpen);
  }
  const PageBubble hint{
      "You can only use the Sync option after you have setup for automatic downloading. To do "
      "this open Tarvel Settings, select the \"Incoming\" tab and click \"Add...\".",
      kSources};
  // Two readings from each of two runs. Only the second reading of the first run has the hint,
  // because the second opening finds the flag reset.
  EXPECT_EQ(bubbles, (std::vector<PageBubble>{{}, hint, {}, {}}));
}

TEST_F(IncomingPageTest, TheArrivalSoundMustBeAnExistingAiffOrWavFile) {
  const std::string mp3 = TempPath("arrived.mp3");
  // The capital extension shows that the type check accepts names whatever their case.
  const std::string aiff = TempPath("arrived.AIFF");
  WriteFileText(mp3, "ID3", 0600);
  WriteFileText(aiff, "FORM", 0600);
  // The cases cover a wrong type, an empty path, a missing file with a supported extension and an
  // accepted file. The accepted one must stay last, because the settings checked after the loop
  // are the ones it writes.
  struct Case {
    std::string path;
    PageBubble bubble;  // empty: accepted
  } cases[] = {
      {mp3, {"This file type is not supported", 18616}},
      {"", {"Invalid file", 18616}},
      {TempPath("missing.wav"), {"Invalid file", 18616}},
      {aiff, {}},
  };
  for (const Case& c : cases) {
    PageBubble bubble;
    bool ok = false;
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      // Without this box the page would store the path unchecked and accept every case.
      SetButtonCheck(&page, 18615, true);
      SetControlText(&page, 18616, c.path.c_str());
      SetButtonCheck(&page, 18618, false);
      ok = PressOk(sheet);
      bubble = ShownPageBubble(page);
      // A refused OK leaves the sheet open, so the action has to end it with Cancel.
      if (!ok)
        PressCancel(sheet);
    });
    EXPECT_EQ(c.bubble.text.empty(), ok) << c.path;
    EXPECT_EQ(c.bubble, bubble) << c.path;
  }
  EXPECT_EQ("1", PreferencesSetting("playsnd"));
  EXPECT_EQ(aiff, PreferencesSetting("playsndwav"));
  // The bubble box was cleared in the action, so "0" is stored. The selection box was left alone
  // and had no stored value, so its default of on comes back as "1".
  EXPECT_EQ("0", PreferencesSetting("notifyTime"));
  EXPECT_EQ("1", PreferencesSetting("ArrivedDictSelect"));
}

TEST_F(IncomingPageTest, TheSplitTestsChooseTheProcessingBlockAndItsTitles) {
  struct Case {
    const char* decisions;
    std::vector<std::string> titles;  // 18608, 18609, 18610, 18612
    std::vector<std::string> kinds;   // the items of 18613
  };
  const std::string noise = "Remove background noise with Tarvel Ai\xC2\xAE";
  // The first two cases expect the three check boxes and the last two the pull-down. Between them,
  // each pairing of the two volume titles with the two low-end titles occurs once.
  const Case cases[] = {
      {"IbiiBf6kSv0d",
       {noise, "Normalize volume loudness level", "Filter out low-end sound", "<none>"},
       {}},
      {"IbiiBf6wSv0p",
       {noise, "Add a volume boost to the file",
        "Filter out low frequency to improve intelligibility", "<none>"},
       {}},
      {"IbiuBf6kSv0p",
       {"<none>", "<none>", "<none>", "Perform special process"},
       {noise, "Normalize volume loudness level",
        "Filter out low frequency to improve intelligibility"}},
      {"IbiuBf6wSv0d",
       {"<none>", "<none>", "<none>", "Perform special process"},
       {noise, "Add a volume boost to the file", "Filter out low-end sound"}},
  };
  for (const Case& c : cases) {
    // The ending is the one SetUp stores too, so the cases differ only in the part written out in
    // the table.
    SettingsRegistry::SetUserString("Software", "SVar",
                                    (std::string(c.decisions) + "TdxiWfjg").c_str());
    std::vector<std::string> titles, kinds;
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      for (int id : {18608, 18609, 18610, 18612})
        titles.push_back(IncomingButtonTitle(page, id));
      // Without a pull-down the item count is 0, so the list of kinds stays empty as the check-box
      // cases expect.
      for (int i = 0; i < GetPullDownItemCount(&page, 18613); ++i) {
        char item[260];
        GetPullDownItemTitle(&page, 18613, i, item);
        kinds.push_back(item);
      }
      PressCancel(sheet);
    });
    EXPECT_EQ(c.titles, titles) << c.decisions;
    EXPECT_EQ(c.kinds, kinds) << c.decisions;
  }
}

TEST_F(IncomingPageTest, TheSpecialProcessSettingFollowsTheBoxAndThePullDown) {
  // Switches from the check boxes that SetUp chooses to the box with the pull-down.
  SettingsRegistry::SetUserString("Software", "SVar", "IbiuBf6kSv0dTdxiWfjg");
  // Stored "2" shows the third effect, and clearing the box then deletes the value. Stored "3" is
  // none of the effects, so the box starts clear on the first item, and choosing the second writes
  // "1". Stored "0" is a real effect and must survive an unchanged OK.
  struct Case {
    const char* stored;
    bool shownChecked;
    int shownKind;
    std::function<void(LWindow&)> change;
    const char* written;
  } cases[] = {
      {"2", true, 2, [](LWindow& page) { SetButtonCheck(&page, 18612, false); }, "<none>"},
      {"3", false, 0,
       [](LWindow& page) {
         SetButtonCheck(&page, 18612, true);
         SelectPullDownItem(&page, 18613, 1);
       },
       "1"},
      {"0", true, 0, [](LWindow&) {}, "0"},
  };
  for (const Case& c : cases) {
    SetPreferencesSetting("autospecialproc", c.stored);
    bool checked = false, kindEnabled = false;
    int kind = -1;
    RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
      checked = IsButtonChecked(&page, 18612);
      kind = GetPullDownSelection(&page, 18613);
      c.change(page);
      // Sends the box's own command after the change, so that UpdateUI brings the pull-down's
      // state into line with it.
      SendCommandToWindow(&page, 18612);
      kindEnabled = GetControlView(&page, 18613)->IsEnabled();
      EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(c.shownChecked, checked) << c.stored;
    EXPECT_EQ(c.shownKind, kind) << c.stored;
    // A value is written exactly when the box is checked, and the pull-down is enabled under the
    // same condition, so one column gives both expectations.
    EXPECT_EQ(std::string(c.written) != "<none>", kindEnabled) << c.stored;
    EXPECT_EQ(c.written, PreferencesSetting("autospecialproc")) << c.stored;
  }

  // The check-box block writes each effect as "0" or "1".
  SettingsRegistry::SetUserString("Software", "SVar", "IbiiBf6kSv0dTdxiWfjg");
  // The third effect gets no stored value here, so its "1" at the end can only come from the box
  // set below. The volume boost is left alone and must come back as "0".
  SetPreferencesSetting("NoiseReduction", "1");
  SetPreferencesSetting("VolumeBoost", "0");
  RunIncomingPage([&](LPropertySheet& sheet, LWindow& page) {
    EXPECT_TRUE(IsButtonChecked(&page, 18608));
    EXPECT_FALSE(IsButtonChecked(&page, 18609));
    SetButtonCheck(&page, 18608, false);
    SetButtonCheck(&page, 18610, true);
    EXPECT_TRUE(PressOk(sheet));
  });
  EXPECT_EQ("0", PreferencesSetting("NoiseReduction"));
  EXPECT_EQ("0", PreferencesSetting("VolumeBoost"));
  EXPECT_EQ("1", PreferencesSetting("HighPassFilter"));
}

}  // namespace
