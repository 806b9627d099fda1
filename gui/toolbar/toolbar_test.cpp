/*
 * Exercises toolbars end to end: item records go into Create, CreateMain or CreateSmallButtons,
 * and the checks read back native identifiers, view frames, stored settings and the commands that
 * injected clicks deliver. The window records those commands in a list, which SetUp empties after
 * the window has opened. Posted events are handled when the run loop turns, so a test acts, calls
 * Run() and then looks at the list. The two image tests at the end need no window: they feed
 * one-pixel images through the filters and compare the resulting channel values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/paint/paint_control_view.h"
#include "gui/toolbar/cocoa_drop_down_button.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/toolbar/cocoa_toolbar_item_impl.h"
#include "gui/toolbar/small_tool_bar_button.h"
#include "gui/toolbar/tint_image.h"
#include "gui/toolbar/tool_bar.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
using Item = LToolBar::ToolBarItem;

// Records shared by the tests. The type value selects the behaviour the tests rely on: 0 is a
// plain button, 3 a button split into a main part and an arrow part, 9 a button that is a
// drop-down over its whole width, 5 a flexible space and 6 a separator.
constexpr Item kOpen{.type = 0, .command = 100, .name = "Open", .label = "Open", .tooltip = "Open"};
// A type 2 record still gets a native item, but its name stays out of the stored signature: Open,
// Hidden, space and Save are stored as "Open Save".
constexpr Item kHidden{.type = 2, .command = 101, .name = "Hidden", .label = "Hidden"};
constexpr Item kSeparator{.type = 6};
constexpr Item kSpace{.type = 5};
constexpr Item kSave{.type = 0, .command = 102, .name = "Save", .label = "Save", .tooltip = "Save"};
constexpr Item kRecord{.type = 3, .command = 103, .name = "Record", .label = "Record"};
constexpr Item kSend{.type = 9, .command = 104, .name = "Send", .label = "Send"};

// SetUp leaves a shown window and a toolbar that is named but not yet created. A test must call
// one of the Create methods before Native(), Created() or ClickButton(), because these dereference
// toolbar_.impl.
class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(600, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    runloop::Main().RunFor(20, /*returnAfterSource=*/false);  // 'wrdy'
    // Whatever opening the window sent is dropped here, so that later comparisons see just the
    // commands a test causes.
    window_.commands.clear();
    // The two names end up in different places: settingsName is the key that Stored() reads in the
    // "ToolBar" section, while toolbarId is the prefix of the native identifiers, as in
    // "TestBar_Open_100".
    std::snprintf(toolbar_.settingsName, sizeof toolbar_.settingsName, "Test");
    std::snprintf(toolbar_.toolbarId, sizeof toolbar_.toolbarId, "TestBar");
  }
  void TearDown() override {
    // The loop runs once more after the window is destroyed, so work still queued is handled while
    // the fixture's members exist.
    window_.Destroy();
    Run();
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  appkit::Toolbar& Native() { return *toolbar_.impl->toolbar(); }
  std::vector<std::string> Identifiers() {
    std::vector<std::string> out;
    for (const auto& item : Native().Items())
      out.push_back(item->ItemIdentifier());
    return out;
  }
  // Reads the signature back through the settings registry instead of from the toolbar, which
  // proves that it was written. A missing value reads as an empty string.
  std::string Stored() {
    LLongString value;
    SettingsRegistry::GetStringLong(kSettingsCurrentUser, "ToolBar", "Test", "", value);
    return value.c_str();
  }
  // The pointer is borrowed from the toolbar's own list of created items, so it must not be kept
  // beyond a reset of the items. A command without an item gives null.
  LCocoaToolbarItemImpl* Created(int command) {
    for (const auto& item : toolbar_.impl->createdItems())
      if (item->commandID() == command)
        return item.get();
    return nullptr;
  }
  // A click at x (points) across the item's button, halfway down.
  void ClickButton(int command, double x) {
    // There is no null check: the command must belong to a created item.
    appkit::Button* button = Created(command)->button();
    // Converting to a null view gives window coordinates, which is what the injected click takes.
    const gfx::Rect inWindow = button->ConvertRectToView(button->Bounds(), nullptr);
    appkit::PostMouseClick(*window_.window, gfx::Point{inWindow.X() + x, inWindow.MidY()});
    Run();
  }

  RecordingWindow window_;
  LToolBar toolbar_;
};

TEST_F(ToolBarTest, SignatureIsStoredAndOnlyAChangeResetsTheItems) {
  const Item records[] = {kOpen, kHidden, kSpace, kSave};
  toolbar_.Create(&window_, records, 4, nullptr, 0);
  EXPECT_EQ("Open Save", Stored());
  EXPECT_EQ(window_.window->GetToolbar(), &Native());
  // An identifier is built from the toolbar id, the record's name and its command; a space uses
  // the system's own identifier instead.
  const std::vector<std::string> items{"TestBar_Open_100", "TestBar_Hidden_101",
                                       appkit::kToolbarFlexibleSpaceItemIdentifier,
                                       "TestBar_Save_102"};
  EXPECT_EQ(items, Identifiers());

  // An item left from before stays while the signature is unchanged...
  ASSERT_TRUE(Native().InsertItemWithItemIdentifier(appkit::kToolbarSeparatorItemIdentifier, 0));
  toolbar_.CheckSignature();
  // A separator serves as the marker because the toolbar makes none from its records, so finding
  // one means that the items have not been reset.
  auto hasLeftover = [&] {
    const std::vector<std::string> now = Identifiers();
    return std::find(now.begin(), now.end(), appkit::kToolbarSeparatorItemIdentifier) != now.end();
  };
  EXPECT_TRUE(hasLeftover());
  // ...and goes when the stored one differs (another set of names, or a record added).
  SettingsRegistry::SetString(kSettingsCurrentUser, "ToolBar", "Test", "Open");
  toolbar_.CheckSignature();
  EXPECT_EQ(items, Identifiers());
  EXPECT_EQ("Open Save", Stored());
  ASSERT_TRUE(Native().InsertItemWithItemIdentifier(appkit::kToolbarSeparatorItemIdentifier, 0));
  // SetItems adds to the records already held: "Open Save" grows to "Open Save Record". The longer
  // signature no longer matches the stored one, so the next CheckSignature() resets the items and
  // the marker goes.
  toolbar_.SetItems(&kRecord, 1, nullptr, 0);
  toolbar_.CheckSignature();
  EXPECT_EQ("Open Save Record", Stored());
  EXPECT_FALSE(hasLeftover());
  EXPECT_EQ("TestBar_Record_103", Identifiers().back());

  // An empty table creates nothing.
  LToolBar empty;
  empty.Create(&window_, records, 0, nullptr, 0);
  // With a count of 0 the records pointer is not enough to build anything, and impl stays null.
  EXPECT_EQ(nullptr, empty.impl);
}

TEST_F(ToolBarTest, SeparatorsNeverBecomeItemsAndAHiddenItemComesBackAtItsPlace) {
  // Two separators in a row check that neither leaves an item or a gap: six records give four
  // native items.
  const Item records[] = {kOpen, kSeparator, kSeparator, kSave, kSpace, kSend};
  toolbar_.Create(&window_, records, 6, nullptr, 0);
  const std::vector<std::string> items{"TestBar_Open_100", "TestBar_Save_102",
                                       appkit::kToolbarFlexibleSpaceItemIdentifier,
                                       "TestBar_Send_104"};
  EXPECT_EQ(items, Identifiers());
  // The commands stand for a middle, the first and the last position. Showing an item again has to
  // find its index among its neighbours, and these are the places where an index could be off by
  // one.
  for (int command : {102, 100, 104}) {
    SCOPED_TRACE(command);
    toolbar_.HideItem(command, true);
    EXPECT_FALSE(toolbar_.impl->isItemVisible(command));
    EXPECT_EQ(3u, Identifiers().size());
    toolbar_.HideItem(command, false);
    // A second call must not insert the item twice, which the comparison with the full list would
    // reveal.
    toolbar_.HideItem(command, false);  // shown already: nothing
    EXPECT_EQ(items, Identifiers());
  }
  toolbar_.HideItem(555, true);  // unknown: nothing
  EXPECT_EQ(items, Identifiers());
}

TEST_F(ToolBarTest, DropDownHalvesSendTheirCommands) {
  const Item records[] = {kRecord, kSend, kOpen};
  toolbar_.Create(&window_, records, 3, nullptr, 0);
  toolbar_.SetDropDownCommand(103, 903);
  toolbar_.SetDropDownCommand(104, 904);
  toolbar_.SetDropDownCommand(100, 900);  // not a drop-down: nothing
  // The window is made key before the clicks, since AppKit can spend a click on a window that is
  // not key on activating it.
  window_.window->MakeKeyAndOrderFront();
  // The split button's arrow part starts at trunc((84 - 49) / 2) + 36 = 53.
  struct Case {
    int command;
    double x;
    uint32_t sent;
  };
  // 52 and 53 lie on either side of the split: the first still sends 103, the second sends 903.
  // Command 104 sends 904 from both ends of its button, and 100 keeps sending 100 although 900 was
  // offered to it.
  const Case cases[] = {{103, 20, 103}, {103, 52, 103}, {103, 53, 903}, {103, 70, 903},
                        {104, 10, 904}, {104, 70, 904}, {100, 30, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " at " << c.x);
    window_.commands.clear();
    ClickButton(c.command, c.x);
    EXPECT_EQ(std::vector<uint32_t>{c.sent}, window_.commands);
  }
  // A press that leaves the button before the release sends nothing.
  window_.commands.clear();
  appkit::Button* button = Created(104)->button();
  const gfx::Rect r = button->ConvertRectToView(button->Bounds(), nullptr);
  appkit::PostMouseDown(*window_.window, gfx::Point{r.X() + 10, r.MidY()});
  // Window coordinates grow upwards, so Y() - 30 is 30 points below the button's lower edge. The
  // release happens there too, outside the button that took the press.
  appkit::PostMouseDrag(*window_.window, gfx::Point{r.X() + 10, r.Y() - 30});
  appkit::PostMouseUp(*window_.window, gfx::Point{r.X() + 10, r.Y() - 30});
  Run();
  EXPECT_TRUE(window_.commands.empty());
  // A disabled item sends nothing either.
  toolbar_.EnableItem(103, false);
  EXPECT_FALSE(toolbar_.impl->isItemEnabled(103));
  // The point lies in the main part, which sent 103 in the cases above, so the empty list comes
  // from the disabling and not from a missed target.
  ClickButton(103, 20);
  EXPECT_TRUE(window_.commands.empty());
}

TEST_F(ToolBarTest, LabelWidthIsTextPlusEightAndAtLeastTheKindsMinimum) {
  static constexpr Item kLong{.type = 0, .command = 105, .label = "A considerably longer label"};
  const Item records[] = {kOpen, kRecord, kSend, kLong};
  toolbar_.Create(&window_, records, 4, nullptr, 0);
  // The expected width is measured with the same 11-point label font instead of being written as a
  // number, because text widths depend on the installed fonts.
  const double longWidth =
      gfx::TextLayout(kLong.label, gfx::Font::LabelFont(11)).Measure().width + 8;
  // 84 is the largest of the three minimums, so beyond it the text decides the width and the last
  // case really tests the "plus eight" rule.
  ASSERT_GT(longWidth, 84);
  const std::pair<int, double> cases[] = {{100, 67}, {103, 84}, {104, 77}, {105, longWidth}};
  for (const auto& [command, width] : cases) {
    SCOPED_TRACE(command);
    LCocoaToolbarItemImpl* item = Created(command);
    ASSERT_NE(nullptr, item);
    EXPECT_DOUBLE_EQ(width, item->itemView->Frame().Width());
    EXPECT_DOUBLE_EQ(width, item->button()->Frame().Width());
    EXPECT_DOUBLE_EQ(width, item->labelField()->Frame().Width());
    // Minimum and maximum size are equal, which leaves the native toolbar no room to stretch or
    // squeeze the item.
    EXPECT_EQ((gfx::Size{width, 56}), item->MinSize());
    EXPECT_EQ(item->MinSize(), item->MaxSize());
  }
  toolbar_.SetItemLabel(100, "Open the whole archive now");
  EXPECT_EQ("Open the whole archive now", Created(100)->itemString());
  // A label set later is measured again: this text needs more than the 67 points that the short
  // label "Open" was given as its minimum.
  EXPECT_GT(Created(100)->itemView->Frame().Width(), 67);
}

TEST_F(ToolBarTest, TooltipGainsTheShortcutOnlyWhenTheKeyMapHoldsTheCommand) {
  // The first entry gives command 100 a key with a readable name; the second maps command 102 to
  // key 0, which the assertion below shows has no name.
  const LKeyToCommandMap keys[] = {{LKey{kKeyCommandBit | 'O'}, 100}, {LKey{0}, 102}};
  std::string commandO;
  LKey::GetDisplayName(LKey{kKeyCommandBit | 'O'}, &commandO);
  ASSERT_FALSE(commandO.empty());
  std::string none;
  LKey::GetDisplayName(LKey{0}, &none);
  ASSERT_TRUE(none.empty());
  static constexpr Item kQuiet{.type = 0, .command = 100, .label = "Quiet", .tooltip = ""};
  struct Case {
    Item record;
    const LKeyToCommandMap* keys;
    std::string tooltip;
    // True when the tooltip is a newly composed string that the item holds itself; false when no
    // shortcut was added to the record's text.
    bool owns;
  };
  const Case cases[] = {
      {kOpen, keys, "Open (" + commandO + ")", true},
      {kSave, keys, "Save", false},  // its key has no text
      {kSend, keys, "", false},      // no tooltip, command not in the map
      {kOpen, nullptr, "Open", false},
      {kQuiet, keys, "", false},
  };
  // SetItems works on a toolbar that was never created, so no window is involved. The count of 2
  // is passed even with the null map, which must then be treated as holding no keys.
  for (const Case& c : cases) {
    LToolBar toolbar;
    toolbar.SetItems(&c.record, 1, c.keys, 2);
    ASSERT_EQ(1u, toolbar.items.size());
    EXPECT_EQ(c.tooltip, toolbar.items[0]->tooltip ? toolbar.items[0]->tooltip : "");
    EXPECT_EQ(c.owns, toolbar.items[0]->ownsTooltip);
  }
}

TEST_F(ToolBarTest, MainToolbarEndsWithShareSuiteAndHelp) {
  const Item records[] = {kOpen};
  toolbar_.CreateMain(&window_, records, 1, nullptr, 0);
  EXPECT_EQ("Open Share Orvanto Suite Help", Stored());
  // CreateMain adds three items behind the caller's own. 9303 is the share item, a whole drop-down
  // whose menu is in toolbar_.popup.
  ASSERT_NE(nullptr, Created(9303));
  EXPECT_TRUE(Created(9303)->isDropDownWhole());
  std::string helpKey;
  LKey::GetDisplayName(LKey{0x3002f}, &helpKey);
  EXPECT_EQ("Display the manual (" + helpKey + ")", toolbar_.items.back()->tooltip);
  std::vector<std::string> titles;
  for (const auto& item : toolbar_.popup.menu->Items())
    titles.push_back(item->Title());
  EXPECT_EQ((std::vector<std::string>{"Like Orvanto on Facebook", "Share Tarvel on Facebook",
                                      "Share Tarvel on Twitter", "Share Tarvel on LinkedIn"}),
            titles);
  window_.window->MakeKeyAndOrderFront();
  ClickButton(9303, 10);
  // No separate drop-down command has been set for this item, so the click sends the item's own
  // command.
  EXPECT_EQ(std::vector<uint32_t>{9303}, window_.commands);

  // The drop-down rectangle: the item's extent in the content, the strip's height.
  int rect[4];
  // The rectangle is returned as left, top, right, bottom. A command without an item still returns
  // true but fills in four zeros, while a toolbar that was never created returns false, so callers
  // must tell these two cases apart.
  ASSERT_TRUE(toolbar_.GetDropDownItemRect(9303, rect));
  const gfx::Rect frame = Created(9303)->itemView->Frame();
  const int strip = static_cast<int>(window_.window->ToolbarHeight());
  EXPECT_EQ((std::vector<int>{int(frame.X()), 0, int(frame.MaxX()), strip}),
            std::vector<int>(rect, rect + 4));
  ASSERT_TRUE(toolbar_.GetDropDownItemRect(12345, rect));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), std::vector<int>(rect, rect + 4));
  LToolBar unbound;
  EXPECT_FALSE(unbound.GetDropDownItemRect(9303, rect));

  toolbar_.Show(false);
  EXPECT_FALSE(Native().IsVisible());
  EXPECT_EQ(0, window_.window->ToolbarHeight());
  char state[SettingsRegistry::kValueSize];
  // Visibility is stored in its own section, under the same "Test" name as the signature.
  SettingsRegistry::GetUserString("ToolBarState", "Test", "", state);
  EXPECT_STREQ("0", state);
}

TEST_F(ToolBarTest, SelectingACheckItemHighlightsItAndPerItemOperationsFindTheirItem) {
  static constexpr Item kLoop{.type = 14, .command = 106, .name = "Loop", .label = "Loop"};
  const Item records[] = {kOpen, kLoop};
  toolbar_.Create(&window_, records, 2, nullptr, 0);
  // Of the two records just the type 14 one is offered to the native toolbar as selectable.
  EXPECT_EQ(std::vector<std::string>{"TestBar_Loop_106"},
            toolbar_.impl->SelectableItemIdentifiers(Native()));
  toolbar_.SelectItem(106, true);
  EXPECT_TRUE(toolbar_.impl->isItemSelected(106));
  EXPECT_FALSE(toolbar_.impl->isItemSelected(100));
  EXPECT_EQ("LCocoaToolbarCheckItem", std::string(Created(106)->itemView->ClassName()));
  EXPECT_EQ(appkit::kOnState, Created(106)->button()->State());
  // Clearing another item leaves the selection; clearing the item takes it off.
  toolbar_.SelectItem(100, false);
  EXPECT_TRUE(toolbar_.impl->isItemSelected(106));
  toolbar_.SelectItem(106, false);
  EXPECT_FALSE(toolbar_.impl->isItemSelected(106));
  EXPECT_EQ(appkit::kOffState, Created(106)->button()->State());
  // Selected once more, so that the tooltip and enabling calls below run while another item holds
  // the selection.
  toolbar_.SelectItem(106, true);
  toolbar_.SetItemTooltip(100, "Open a file");
  EXPECT_EQ("Open a file", Created(100)->button()->ToolTip());
  toolbar_.EnableItem(100, false);
  EXPECT_FALSE(Created(100)->button()->IsEnabled());
  Native().ValidateVisibleItems();  // validation keeps what EnableItem set
  EXPECT_FALSE(Created(100)->button()->IsEnabled());
  EXPECT_TRUE(Created(106)->button()->IsEnabled());
}

// A periodic refresh sets the label and the selection each item holds: nothing is drawn again
// for that; a change is.
TEST_F(ToolBarTest, ALabelOrSelectionSetToWhatTheItemHoldsIsNotDrawnAgain) {
  const Item records[] = {kOpen, kRecord};
  toolbar_.Create(&window_, records, 2, nullptr, 0);
  toolbar_.SetItemLabel(100, "Sync");
  // Draws what creation and the first label left pending; without this the view would already be
  // marked and the checks below could not tell a needless redraw from an old one.
  Run();
  appkit::Window& native = *window_.window;
  ASSERT_FALSE(native.ViewsNeedDisplay()) << "drawn before the refresh";
  toolbar_.SetItemLabel(100, "Sync");
  toolbar_.SelectItem(100, false);
  toolbar_.SelectItem(103, false);
  EXPECT_FALSE(native.ViewsNeedDisplay());
  toolbar_.SelectItem(103, true);
  EXPECT_TRUE(native.ViewsNeedDisplay()) << "a new selection is drawn";
  // The new selection is drawn here, so the repeated SelectItem() starts from a clean display
  // state.
  Run();
  toolbar_.SelectItem(103, true);
  EXPECT_FALSE(native.ViewsNeedDisplay());
  toolbar_.SetItemLabel(100, "Syncing");
  EXPECT_TRUE(native.ViewsNeedDisplay()) << "a new label is drawn";
  EXPECT_EQ("Syncing", Created(100)->itemString());
}

class SmallToolBarTest : public ToolBarTest {};

TEST_F(SmallToolBarTest, SpacesLeaveHalfGapsAndButtonsTakeTheContainerHeight) {
  LWindow::CreatePaintControlView(&window_, 801, 10, 0, 400, 30, LPaintControlViewOptions{});
  const Item records[] = {kOpen, kSeparator, kSave, kSpace, kRecord};
  toolbar_.CreateSmallButtons(&window_, 801, records, 5, 0, nullptr, 0);
  ASSERT_EQ(3u, toolbar_.buttons.size());
  // Buttons are 30 wide, the container's height, and both a separator and a space add 15. Starting
  // from the container's x of 10, Save stands at 10 + 30 + 15 = 55 and Record at 55 + 30 + 15 =
  // 100.
  const std::pair<int, int> cases[] = {{100, 10}, {102, 10 + 30 + 15}, {103, 10 + 75 + 15}};
  for (const auto& [command, x] : cases) {
    SCOPED_TRACE(command);
    appkit::View* view = window_.GetControlView(command);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(gfx::Rect(x, 0, 30, 30), view->Frame());
  }
  EXPECT_NE(nullptr, toolbar_.background);
  // The records of the separator and the space are kept although they have no button, hence five
  // items and three buttons.
  EXPECT_EQ(5u, toolbar_.items.size());

  // A click posts the command.
  window_.window->MakeKeyAndOrderFront();
  // Clearing a selection that was not set comes before the click, which must still send the
  // command.
  toolbar_.SelectItem(102, false);
  appkit::View* save = window_.GetControlView(102);
  appkit::PostMouseClick(*window_.window, save->ConvertPointToView(gfx::Point{15, 15}, nullptr));
  Run();
  EXPECT_EQ(std::vector<uint32_t>{102}, window_.commands);
}

TEST_F(SmallToolBarTest, LayoutButtonsSpreadsTheButtonsAcrossTheWidenedContainer) {
  LWindow::CreatePaintControlView(&window_, 801, 0, 0, 200, 40, LPaintControlViewOptions{});
  const Item records[] = {kOpen, kSpace, kSave};
  toolbar_.CreateSmallButtons(&window_, 801, records, 3, 0, nullptr, 0);
  toolbar_.LayoutButtons();
  // The container was made 200 wide; LayoutButtons() widens it to the window's 600 before it
  // places the buttons.
  EXPECT_EQ(600, window_.GetControlView(801)->Frame().Width());
  const int cw = static_cast<int>(std::lround(window_.charWidthPixels));
  const int bw = static_cast<int>(std::lround(2.5 * window_.charWidthPixels));
  const int h = static_cast<int>(std::lround(1.17 * window_.charHeightPixels));
  // The button must be lower than the container, or the centred y below would not be a meaningful
  // offset.
  ASSERT_LT(h, 40);
  const int y = (40 - h) / 2;
  const int x0 = bw;  // the gap factor equals the width factor
  EXPECT_EQ(gfx::Rect(x0, y, bw, h), window_.GetControlView(100)->Frame());
  // After the first button comes the usual gap, one button width, and the space adds 0.75 of a
  // character width. With characters 8 pixels wide, bw is 20, x0 is 20 and x1 is 20 + 20 + 20 + 6
  // = 66.
  const int x1 = x0 + bw + bw + static_cast<int>(std::lround(0.75 * cw));
  EXPECT_EQ(gfx::Rect(x1, y, bw, h), window_.GetControlView(102)->Frame());
}

TEST(SmallToolBarButtonTest, PressedAndDisabledImagesHaveTheFiltersPixels) {
  struct Case {
    gfx::Rgba8 icon;
    gfx::Rgba8 pressed;
    gfx::Rgba8 disabled;
  };
  // Pressing darkens white to 137 and keeps alpha. Disabling turns colours into greys of different
  // strength, 78 for red and 149 for green, and brings alpha down to 128. A fully transparent
  // pixel stays all zero in both.
  const Case cases[] = {
      {{255, 0, 0, 255}, {99, 83, 83, 255}, {78, 78, 78, 128}},
      {{0, 255, 0, 255}, {108, 123, 108, 255}, {149, 149, 149, 128}},
      {{255, 255, 255, 255}, {137, 137, 137, 255}, {255, 255, 255, 128}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const uint8_t bytes[4] = {c.icon.r, c.icon.g, c.icon.b, c.icon.a};
    LSmallToolBarButton button;
    button.SetImages(std::make_shared<const gfx::Image>(
        gfx::Image::FromPixels(bytes, 1, 1, 4, gfx::Image::PixelFormat::kRgba8)));
    ASSERT_NE(nullptr, button.pressedImage);
    ASSERT_NE(nullptr, button.disabledImage);
    EXPECT_EQ(c.icon, button.normalImage->PixelAt(0, 0));
    EXPECT_EQ(c.pressed, button.pressedImage->PixelAt(0, 0));
    EXPECT_EQ(c.disabled, button.disabledImage->PixelAt(0, 0));
  }
  // Before 10.15 the disabled look is a colour-controls kernel too.
  ScopedRestore older = sys::SetOsVersionForTesting(10, 14, 0);
  const uint8_t red[4] = {255, 0, 0, 255};
  LSmallToolBarButton button;
  button.SetImages(std::make_shared<const gfx::Image>(
      gfx::Image::FromPixels(red, 1, 1, 4, gfx::Image::PixelFormat::kRgba8)));
  // On 10.14 the disabled red keeps a trace of its hue and stays opaque, unlike the
  // half-transparent grey above.
  EXPECT_EQ((gfx::Rgba8{144, 67, 67, 255}), button.disabledImage->PixelAt(0, 0));
}

TEST(TintImageTest, EveryChannelBecomesTheWeightedSumAndAlphaIsScaled) {
  const uint8_t bytes[4] = {255, 128, 0, 255};
  const gfx::Image tinted = TintImageWithColour(
      gfx::Image::FromPixels(bytes, 1, 1, 4, gfx::Image::PixelFormat::kRgba8), 0.5, 0.2, 0.4, 0.6);
  // The sum is 255 * 0.2 + 128 * 0.4 + 0 * 0.6 = 102.2, stored as 102 in all three colour
  // channels. Alpha is 255 * 0.5 = 127.5, rounded to 128.
  EXPECT_EQ((gfx::Rgba8{102, 102, 102, 128}), tinted.PixelAt(0, 0));
  ScopedRestore older = sys::SetOsVersionForTesting(10, 14, 0);
  // With the system version set to 10.14 the tint is not applied and the pixel comes back as it
  // went in.
  EXPECT_EQ(
      (gfx::Rgba8{255, 128, 0, 255}),
      TintImageWithColour(gfx::Image::FromPixels(bytes, 1, 1, 4, gfx::Image::PixelFormat::kRgba8),
                          0.5, 0.2, 0.4, 0.6)
          .PixelAt(0, 0));
}

}  // namespace
