/*
 * Checks the hot-key defaults in the store first, then the Hot-Keys page inside a running
 * preferences sheet. A recording service shows which requests the page makes and in what order;
 * the later tests install HotKeyPage instead and look at rows, dialogs and alerts. Alert answers
 * are queued before the sheet opens, because the alerts come up while the callback is sending
 * commands. Both kinds of service are registered through one global pointer, so each is taken out
 * again when its test ends.
 */
#include "app/preferences/hot_keys_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controllers/hot_key_page.h"
#include "app/preferences/hot_key_commands.h"
#include "app/preferences/hot_key_page_services.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/listview/list_view.h"

namespace {

using namespace tarvel::test;

std::string HotKeyValue(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetString(kSettingsCurrentUser, key, name, "<none>", value);
  return value;
}

TEST(WriteDefaultHotKeysTest, WritesTheSevenFunctionKeysAndKeepsLaterEntries) {
  // Entry 9 lies above the seven defaults, which take entries 0 to 6, so writing them must leave
  // it alone.
  SettingsRegistry::SetString(kSettingsCurrentUser, "Hotkey/9", "Key", "65536");
  SettingsRegistry::SetString(kSettingsCurrentUser, "Hotkey/9", "Command", "20");
  SettingsRegistry::SetString(kSettingsCurrentUser, "Hotkey", "MaxID", "10");
  WriteDefaultHotKeys();
  // Key and command of entries 0 to 6 in order. The key is the virtual key code shifted left by 24
  // bits, in decimal: 0x61 is 97, and 97 * 16777216 = 1627389952.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1627389952", "9"}, {"1660944384", "10"}, {"1694498816", "2"}, {"1979711488", "3"},
      {"1644167168", "6"}, {"1677721600", "7"},  {"1610612736", "8"}};
  for (size_t n = 0; n < expected.size(); ++n) {
    const std::string entry = "Hotkey/" + std::to_string(n);
    EXPECT_EQ(expected[n].first, HotKeyValue(entry.c_str(), "Key")) << n;
    EXPECT_EQ(expected[n].second, HotKeyValue(entry.c_str(), "Command")) << n;
  }
  // MaxID drops from 10 to 7 although entry 9 is still stored, as the next check shows.
  EXPECT_EQ("7", HotKeyValue("Hotkey", "MaxID"));
  EXPECT_EQ("65536", HotKeyValue("Hotkey/9", "Key"));
  // F9 plays and F4 stops.
  EXPECT_EQ(1694498816u, HotKeyStore::FindByCommand(2));
  // 0x76 << 24 is 1979711488, the key expected for entry 3 above.
  EXPECT_EQ(0x76u << 24, HotKeyStore::FindByCommand(3));
}

TEST(HotKeyCommandNamesTest, NamesByIndex) {
  EXPECT_STREQ("Open Tarvel Transcription", kHotKeyCommandNames[0]);
  EXPECT_STREQ("Play Slow Speed", kHotKeyCommandNames[9]);
  EXPECT_STREQ("Play (With Pausing)", kHotKeyCommandNames[24]);
  EXPECT_STREQ("Copy Duration", kHotKeyCommandNames[kHotKeyCommandCount - 1]);
}

// The hot-key side of the page: fills one row per stored entry (its data the entry index) and
// logs the page's requests.
class RecordingHotKeyServices : public LHotKeyPageServices {
 public:
  // Creating the object installs it and destroying it uninstalls it, so the global pointer does
  // not outlive a local in a test. It has to exist before the sheet opens to see the first fill.
  RecordingHotKeyServices() { Install(this); }
  ~RecordingHotKeyServices() { Install(nullptr); }
  void FillList(HotKeyListPage& page, const char* const* names, int count) override {
    ListDeleteAllRows(&page, kHotKeyListId);
    for (int entry = 0; entry < HotKeyStore::MaxId(); ++entry) {
      const std::string key = "Hotkey/" + std::to_string(entry);
      const int command = std::stoi(HotKeyValue(key.c_str(), "Command"));
      if (command >= 0 && command < count)
        ListAddRow(&page, kHotKeyListId, names[command], -1, static_cast<uint64_t>(entry));
    }
    // Logs the number of rows now in the list, so the log also shows what the store held at each
    // fill.
    log.push_back("fill " + std::to_string(ListGetRowCount(&page, kHotKeyListId)));
  }
  bool RunEntryDialog(HotKeyListPage&, int entry) override {
    log.push_back("dialog " + std::to_string(entry));
    // Reporting OK makes the page refill, which is why a "fill" follows each "dialog" in the log.
    return true;
  }
  void DeleteSelected(HotKeyListPage&) override { log.push_back("delete"); }
  void Apply(HotKeyListPage&) override { log.push_back("apply"); }
  std::vector<std::string> log;
};

using HotKeysPageTest = PreferencesTestBase;

TEST_F(HotKeysPageTest, SetDefaultsAsksThenWritesAndRefillsAndOkWritesEnabled) {
  RecordingHotKeyServices services;
  SettingsRegistry::SetString(kSettingsCurrentUser, "Hotkey", "Enabled", "0");
  appkit::AlertAnswer cancel, reset;
  // Button indexes follow the order of the titles, "Reset" then "Cancel". The first alert gets
  // Cancel, the second Reset.
  cancel.buttonIndex = 1;
  reset.buttonIndex = 0;
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(cancel);
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(reset);
  bool enabledShown = true;
  std::string firstRow;
  EXPECT_TRUE(RunPreferences(kHotKeysPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kHotKeysPreferences);
    enabledShown = IsButtonChecked(&page, kHotKeysEnabledId);
    SendCommandToWindow(&page, kHotKeyListControl3Id);  // cancelled
    SendCommandToWindow(&page, kHotKeyListControl3Id);  // reset
    std::string text;
    ListGetItemText(&page, kHotKeyListId, 0, &text);
    firstRow = text;
    // This service adds rows in entry order, so row 2 holds entry 2 and the log can expect "dialog
    // 2".
    ListSelectOnly(&page, kHotKeyListId, 2);
    SendCommandToWindow(&page, 2003);  // double click: change entry 2
    SendCommandToWindow(&page, kHotKeyListControl2Id);
    SetButtonCheck(&page, kHotKeysEnabledId, true);
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_FALSE(enabledShown);
  EXPECT_EQ("Play Slow Speed", firstRow);
  // The first fill comes from OnInit with an empty store. The cancelled reset leaves no trace, the
  // confirmed one gives "fill 7". Change and Add each log their dialog and a refill, Add with -1
  // for a new entry, and OK ends with "apply".
  EXPECT_EQ(services.log, (std::vector<std::string>{"fill 0", "fill 7", "dialog 2", "fill 7",
                                                    "dialog -1", "fill 7", "apply"}));
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(2u, alerts.size());
  // Index 1 is the confirmed alert; the cancelled one is at index 0.
  EXPECT_EQ("Reset all hot-keys to the default configuration?", alerts[1].informativeText);
  EXPECT_EQ("Set Default Hot-Keys", alerts[1].messageText);
  EXPECT_EQ((std::vector<std::string>{"Reset", "Cancel"}), alerts[1].buttons);
  EXPECT_EQ("1", HotKeyValue("Hotkey", "Enabled"));
}

// The Hot-Keys page with the hot-key subsystem's own services installed.
class HotKeysPageServicesTest : public PreferencesTestBase {
 protected:
  void SetUp() override {
    PreferencesTestBase::SetUp();
    // Installed before a test opens the sheet, because the page's OnInit already asks the service
    // to fill the list.
    LHotKeyPageServices::Install(&services_);
  }
  void TearDown() override {
    // Uninstalled here while services_ still exists; as a member it is destroyed only after
    // TearDown.
    LHotKeyPageServices::Install(nullptr);
    PreferencesTestBase::TearDown();
  }
  // Gives each row as "key command @entry", in display order. The number is the row's data, so a
  // test can see which stored entry a row stands for after sorting or deleting.
  static std::vector<std::string> Rows(LWindow& page) {
    std::vector<std::string> rows;
    for (int row = 0; row < ListGetRowCount(&page, kHotKeyListId); ++row) {
      std::string key, command;
      ListGetItemText(&page, kHotKeyListId, row, &key);
      ListGetItemTextAt(&page, kHotKeyListId, row, 1, &command);
      rows.push_back(key + " " + command + " @" +
                     std::to_string(ListGetItemData(&page, kHotKeyListId, row)));
    }
    return rows;
  }

  HotKeyPage services_{kHotKeyCommandNames, kHotKeyCommandCount};
};

TEST_F(HotKeysPageServicesTest, ListShowsEntriesAddOffersEveryCommandAndDeleteAsksFirst) {
  // With MaxID "4" entries 0 to 3 are in range, but only 1 and 3 are written. The list has to skip
  // the gaps and keep the entry indexes, giving "@1" and "@3".
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "4");
  HotKeyStore::Write(1, 2, 0x65000000);                                       // F9: Play
  HotKeyStore::Write(3, 16, kKeyCommandBit | kKeyShiftBit | 'B');             // Set Bookmark
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(1));  // Cancel
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(0));  // Delete
  std::vector<std::string> shown, afterDelete;
  std::vector<std::string> offered;
  EXPECT_TRUE(RunPreferences(kHotKeysPreferences, [&](LPropertySheet& sheet) {
                auto& page = PreferencesPageAt<LWindow>(sheet, kHotKeysPreferences);
                shown = Rows(page);
                // Has to be set up before the Add command is sent: the dialog is modal, so that
                // call returns only when the dialog has closed.
                DuringNextModal([&](LMacWindow& dialog) {
                  for (int item = 0; item < GetPullDownItemCount(&dialog, 106); ++item) {
                    char title[260];
                    GetPullDownItemTitle(&dialog, 106, item, title);
                    // Collects a title only if the item's data equals its position, so the size
                    // check below proves the indexes as well as the number of names.
                    if (GetPullDownItemData(&dialog, 106, item) == static_cast<uint64_t>(item))
                      offered.push_back(title);
                  }
                  // Closes the dialog with Cancel, so that no entry is added and the rows seen
                  // later come only from the two written above.
                  SendCommandToWindow(&dialog, kCommandCancel);
                });
                SendCommandToWindow(&page, kHotKeyListControl2Id);  // Add...
                ListSelectOnly(&page, kHotKeyListId, 0);
                SendCommandToWindow(&page, kHotKeyAnyRowId);  // cancelled
                // Selected again because the page refills its list even after a cancelled delete.
                ListSelectOnly(&page, kHotKeyListId, 0);
                SendCommandToWindow(&page, kHotKeyAnyRowId);
                // Read while the sheet is still open, since the page is needed to reach its rows.
                afterDelete = Rows(page);
                // Cancelling makes RunPreferences return false, which the comparison after the
                // callback expects.
                PressCancel(sheet);
              }) == false);
  EXPECT_EQ((std::vector<std::string>{"F9 Play @1", "Ctrl+Shift+B Set Bookmark @3"}), shown);
  ASSERT_EQ(static_cast<size_t>(kHotKeyCommandCount), offered.size())
      << "every name, its index as data";
  EXPECT_EQ("Copy Duration", offered.back());
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Delete the selected hot-key(s)?", alerts[1].informativeText);
  EXPECT_EQ("Delete Hot-Key(s)", alerts[1].messageText);
  EXPECT_EQ((std::vector<std::string>{"Delete", "Cancel"}), alerts[1].buttons);
  EXPECT_EQ((std::vector<std::string>{"Ctrl+Shift+B Set Bookmark @3"}), afterDelete);
  // The entry is gone although the sheet was cancelled: deleting works on the store at once and
  // does not wait for OK.
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "Hotkey/1"));
}

TEST_F(HotKeysPageServicesTest, RowsSortByCommandNameUntilAColumnHeaderIsClicked) {
  WriteDefaultHotKeys();
  std::vector<std::string> shown, byKey, byKeyDescending;
  EXPECT_TRUE(RunPreferences(kHotKeysPreferences, [&](LPropertySheet& sheet) {
                auto& page = PreferencesPageAt<LWindow>(sheet, kHotKeysPreferences);
                shown = Rows(page);
                LCocoaListViewImpl* list = GetListViewOfControl(&page, kHotKeyListId);
                // A failed ASSERT returns from the callback only, not from the test body.
                ASSERT_NE(nullptr, list);
                // The first click on the key column sorts it upwards, the second turns the order
                // round.
                list->HeaderClicked(0);
                byKey = Rows(page);
                list->HeaderClicked(0);
                byKeyDescending = Rows(page);
                PressCancel(sheet);
              }) == false);
  // Ordered by command name, from "Fast Forward" to "Stop". The row number and the entry differ
  // here: the first row is entry 5.
  EXPECT_EQ((std::vector<std::string>{"F8 Fast Forward @5", "F9 Play @2", "F3 Play Fast Speed @1",
                                      "F5 Play Real Speed @6", "F6 Play Slow Speed @0",
                                      "F7 Rewind @4", "F4 Stop @3"}),
            shown);
  // The entry numbers move with their rows, so a command on a selected row still reaches the right
  // hot key after sorting.
  EXPECT_EQ((std::vector<std::string>{"F3 Play Fast Speed @1", "F4 Stop @3",
                                      "F5 Play Real Speed @6", "F6 Play Slow Speed @0",
                                      "F7 Rewind @4", "F8 Fast Forward @5", "F9 Play @2"}),
            byKey);
  // Compares with the reversed list, which works because the seven keys are distinct and leave no
  // ties.
  EXPECT_EQ(std::vector<std::string>(byKey.rbegin(), byKey.rend()), byKeyDescending);
}

TEST_F(HotKeysPageServicesTest, OkWritesEnabledAndAsksTheFunctionKeyQuestionUnlessToldNotTo) {
  struct Case {
    const char* ask;  // "AskFunctionKeysAsStandard" before; null: missing
    bool enabled;
    bool tick;
    bool asked;
    const char* askAfter;
  };
  const Case cases[] = {
      {nullptr, true, true, false, "<none>"},  // on Linux the question waits for a stored "1"
      {"1", false, false, true, "1"},
      {"0", true, false, false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask ? c.ask : "missing");
    // Each case needs an empty alert list: the third expects none directly after the second has
    // recorded one.
    appkit::ScriptedAnswers::Get().Clear();
    if (c.ask)
      SetPreferencesSetting("AskFunctionKeysAsStandard", c.ask);
    else
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "AskFunctionKeysAsStandard");
    appkit::AlertAnswer enable = AlertButtonForTesting(0);
    enable.suppression = c.tick;
    // Queued in each case, even where no question is expected, so an unexpected alert would be
    // answered and then show up in the count.
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(enable);
    EXPECT_TRUE(RunPreferences(kHotKeysPreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kHotKeysPreferences);
      SetButtonCheck(&page, kHotKeysEnabledId, c.enabled);
      EXPECT_TRUE(PressOk(sheet));
    }));
    EXPECT_EQ(c.enabled ? "1" : "0", HotKeyValue("Hotkey", "Enabled"));
    EXPECT_EQ(c.askAfter, PreferencesSetting("AskFunctionKeysAsStandard"));
    const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
    // ASSERT rather than EXPECT, because the checks below read alerts[0].
    ASSERT_EQ(c.asked ? 1u : 0u, alerts.size());
    if (!c.asked)
      continue;
    EXPECT_EQ(
        "Enable function keys (F1, F2, etc.) as standard function keys?\r\nIf yes then you will "
        "need to turn on your keyboard's Fn Lock (Fn+Esc on many keyboards). Otherwise you will "
        "need to press a function key together with the Fn key, in order to use the former.",
        alerts[0].informativeText);
    EXPECT_EQ("Function keys as standard keys", alerts[0].messageText);
    EXPECT_EQ((std::vector<std::string>{"Enable", "No"}), alerts[0].buttons);
    EXPECT_EQ("Do not show this message again.", alerts[0].suppressionTitle);
  }
}

}  // namespace
