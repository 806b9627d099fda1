/*
 * Drives the hot-key page through a real window with its controls, posted key strokes and modal
 * dialogs. The fixture builds the controls by the ids the page looks up, and CountingHotKeyPage
 * counts the refills that ChangeCommand asks for. Since a modal dialog blocks the calling test,
 * each action on a dialog is posted with DuringModal before the call that opens it. The tests then
 * compare the controls, the captured key and the stored settings with what the page should leave.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/hotkeypage/hot_key_list_page.h"
#include "gui/keycapture/key_capture.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

// Command-K as the capture stores it.
constexpr uint32_t kCommandKCode = 'K' | kKeyCommandBit;

// Counts the list fillings.
class CountingHotKeyPage : public HotKeyListPage {
 public:
  int fills = 0;

 protected:
  void FillList() override { ++fills; }
};

class HotKeyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layout is fixed so that the posted K stroke means the same character wherever the tests
    // run.
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    page_.CreateNativeWindow(500, 400, appkit::kWindowStyleTitled, false, nullptr);
    page_.window.get()->MakeKeyAndOrderFront();
    CreateButtonAuto(&page_, kHotKeysEnabledId, "Enable", LButtonStyle{});
    // The page reads the switch as a checked state, so the button is made a check box before
    // SetButtonCheck is used on it.
    AsButtonImpl(page_.GetControlView(kHotKeysEnabledId))->setTypeCheckBox();
    CreateListView(&page_, kHotKeyListId, LListFlags{}, 0, 40, 300, 200);
    // No column count is passed along; the last entry, with a null title and width -1, ends the
    // table.
    static const LVColDynamicGlobal kColumns[] = {
        {"Command", 20, 0, true}, {"Key", 10, 0, false}, {nullptr, -1, 0, false}};
    CreateListWithColumns(&page_, kHotKeyListId, kColumns, "Lists/HotKeyTest", nullptr, nullptr);
    for (const char* row : {"a", "b", "c"})
      ListAddRow(&page_, kHotKeyListId, row, 0, 0);
    // The id sets the row: 17604 lands at 40 + 4 * 25 = 140 and 17605 at 165, which leaves 4
    // between buttons 21 high.
    for (int id :
         {kHotKeyListControl2Id, kHotKeySingleRowId, kHotKeyAnyRowId, kHotKeyListControl3Id})
      CreatePushButton(&page_, id, "Button", 320, 40 + (id - 17600) * 25, 90, 21);
    // The text "none" is a marker that shows whether a capture has replaced the label.
    CreateStaticText(&page_, kHotKeyNameId, "none", LStaticTextFormat{}, 10, 260, 200, 21);
  }
  void TearDown() override {
    // The list is released while the page still has the control to look up by id; Destroy comes
    // after it. The run loop is then drained, so pending work is done before page_ itself goes
    // away.
    page_.ReleaseList();
    page_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  bool Enabled(int id) { return page_.GetControlView(id)->IsEnabled(); }
  std::string NameText() { return page_.GetControlView(kHotKeyNameId)->InspectionText(); }
  // Runs `action` once the next modal dialog has started.
  static void DuringModal(std::function<void()> action) { runloop::Main().Post(std::move(action)); }
  // While a dialog runs modally this is the dialog and not the page, which is how the posted
  // actions find it.
  static appkit::Window* KeyWindow() { return appkit::Application::Shared().KeyWindow(); }

  CountingHotKeyPage page_;
};

TEST_F(HotKeyPageTest, ControlsFollowTheSwitchAndTheNumberOfSelectedRows) {
  struct Case {
    bool on;
    int selected;  // rows 0 .. selected - 1
    bool list, single, any;
  };
  // The switch overrules the selection in the first three cases; the last three tell no row, one
  // row and several rows apart.
  const Case cases[] = {
      {false, 0, false, false, false}, {false, 1, false, false, false},
      {false, 2, false, false, false}, {true, 0, true, false, false},
      {true, 1, true, true, true},     {true, 2, true, false, true},
  };
  for (const Case& c : cases) {
    SetButtonCheck(&page_, kHotKeysEnabledId, c.on);
    // Every row is set in each pass, selected or not, so nothing selected by an earlier case is
    // carried over. With `selected` 2, rows 0 and 1 are selected and row 2 is cleared.
    for (int row = 0; row < 3; ++row)
      ListSelectRow(&page_, kHotKeyListId, row, row < c.selected);
    page_.UpdateControls();
    const std::string trace = std::to_string(c.on) + "/" + std::to_string(c.selected);
    for (int id : {kHotKeyListId, kHotKeyListControl2Id, kHotKeyListControl3Id})
      EXPECT_EQ(Enabled(id), c.list) << trace << " " << id;
    EXPECT_EQ(Enabled(kHotKeySingleRowId), c.single) << trace;
    EXPECT_EQ(Enabled(kHotKeyAnyRowId), c.any) << trace;
  }
}

TEST_F(HotKeyPageTest, ClosingPressKeyLeavesTheKeyAndItsNameAndAPressedKeyIsShown) {
  // Posted first, because OnCommand does not return until the dialog has ended.
  DuringModal([] { appkit::PostKeyStroke(KeyWindow(), appkit::kKeyEscape); });
  page_.OnCommand(kCaptureKeyCommand, 0);
  EXPECT_EQ(page_.capturedKey().code, 0u);
  EXPECT_EQ(NameText(), "none");

  DuringModal([] { appkit::PostKeyStroke(KeyWindow(), appkit::kKeyK, appkit::kCommandModifier); });
  page_.OnCommand(kCaptureKeyCommand, 0);
  // The stored code is the capital character joined with the command bit, not the platform's key
  // code.
  EXPECT_EQ(page_.capturedKey().code, kCommandKCode);
  std::string name;
  LKey::GetDisplayName(page_.capturedKey(), &name);
  // Checked apart from the label, since two empty strings would also compare equal.
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(NameText(), name);

  // A second capture that is closed keeps the first key.
  DuringModal([] { appkit::PostKeyStroke(KeyWindow(), appkit::kKeyEscape); });
  page_.OnCommand(kCaptureKeyCommand, 0);
  EXPECT_EQ(page_.capturedKey().code, kCommandKCode);
  EXPECT_EQ(NameText(), name);
}

TEST_F(HotKeyPageTest, ChangeCommandStoresTheNumberAndFillsTheListOnOk) {
  LShortString entry;
  entry.Format("%s/%d", HotKeySettingsKey().path.c_str(), 3);
  SettingsRegistry::SetString(kSettingsCurrentUser, entry, "Key", "1234");
  SettingsRegistry::SetString(kSettingsCurrentUser, entry, "Command", "7");
  // The key is stored as decimal text, and entry 4, which has none, reads as 0.
  EXPECT_EQ(ReadHotKey(3).code, 1234u);
  EXPECT_EQ(ReadHotKey(4).code, 0u);

  // Cancel has to come first: it leaves "7" stored, so the second pass still finds "7" in the
  // field. After OK the field would open with "42".
  for (const bool ok : {false, true}) {
    DuringModal([ok] {
      appkit::Window* dialog = KeyWindow();
      // The posted action knows only the native window, so the dialog object that owns the
      // controls is found through its content view.
      LMacWindow* window = WindowOfView(dialog->ContentView());
      ASSERT_NE(window, nullptr);
      char shown[260];
      GetControlText260(window, 101, shown);
      EXPECT_STREQ(shown, "7");
      // The field is changed in both passes, so the Cancel pass proves that an edit alone stores
      // nothing.
      SetControlText(window, 101, "42");
      SendCommandToWindow(window, ok ? kCommandOk : kCommandCancel);
    });
    page_.ChangeCommand(3);
    char stored[SettingsRegistry::kValueSize];
    ASSERT_TRUE(SettingsRegistry::GetString(kSettingsCurrentUser, entry, "Command", "", stored));
    EXPECT_STREQ(stored, ok ? "42" : "7");
    // The counter runs across both passes: 0 after Cancel, then 1 after OK.
    EXPECT_EQ(page_.fills, ok ? 1 : 0);
  }
}

}  // namespace
