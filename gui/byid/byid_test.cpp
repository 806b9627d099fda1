/*
 * Exercises the functions that reach a control through its window and a numeric id: creating,
 * moving, checking, enabling and showing controls, and filling, selecting and sorting lists. The
 * fixture makes a window on a simulated screen whose scale a test can change. The tests call the
 * functions by id, then inspect the views behind them or send events through the run loop. The
 * natural comparison is tested on plain strings, without a window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/byid/natural_compare.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/image_control.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_input_passwd.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kOk = static_cast<int>(kCommandOk);
constexpr int kHelp = static_cast<int>(kCommandHelp);

class ByIdTest : public ::testing::Test {
 protected:
  // Sets the screen before it creates the window, so that the window comes up at the new scale.
  // The size passed grows with the scale, 800 by 600 at scale 2. It replaces window_, so views
  // taken from the former window must not be used afterwards.
  void Make(double scale) {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, scale}});
    window_ = std::make_unique<RecordingWindow>();
    window_->CreateNativeWindow(static_cast<int>(400 * scale), static_cast<int>(300 * scale),
                                appkit::kWindowStyleTitled, false, nullptr);
  }
  void SetUp() override { Make(1.0); }
  void TearDown() override {
    window_->Destroy();
    runloop::Main().RunUntilIdle();
    // The screen list is shared by the whole process, so scale 1 is put back for the tests that
    // follow.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  }
  appkit::View* View(int id) { return window_->GetControlView(id); }
  LCocoaButtonImpl* Button(int id) { return AsButtonImpl(View(id)); }
  // The frame of the control in device pixels.
  std::vector<int> PixelFrame(int id) {
    // Frames are in points, so they are multiplied by the backing scale. Rounding, unlike a plain
    // cast, keeps a value that lies just under a whole number from losing a pixel.
    const gfx::Rect f = View(id)->Frame().Scaled(window_->BackingScale());
    return {static_cast<int>(std::lround(f.X())), static_cast<int>(std::lround(f.Y())),
            static_cast<int>(std::lround(f.Width())), static_cast<int>(std::lround(f.Height()))};
  }

  std::unique_ptr<RecordingWindow> window_;
};

TEST_F(ByIdTest, MoveControlAddsEachKindsMarginsAtScalesOneAndTwo) {
  struct Case {
    const char* kind;
    double scale;
    std::vector<int> frame;  // after MoveControl to {10, 10, 80, 21}
  };
  // The margins are fixed in points and so double in pixels at scale 2. A push button's x goes
  // from 10 to 4 at scale 1 (6 pixels) and to -2 at scale 2 (12 pixels); its width grows by twice
  // that, from 80 to 92 or 104. Radio buttons and separators keep the rectangle they are given.
  const Case cases[] = {
      {"push", 2, {-2, 8, 104, 27}},    {"push", 1, {4, 9, 92, 24}},
      {"cool", 2, {6, 6, 88, 29}},      {"cool", 1, {8, 8, 84, 25}},
      {"checkbox", 2, {6, 8, 88, 27}},  {"radio", 2, {10, 10, 80, 21}},
      {"combo", 2, {10, 10, 86, 27}},   {"combo", 1, {10, 10, 83, 24}},
      {"pulldown", 2, {4, 10, 92, 27}}, {"tab", 2, {-4, -2, 108, 53}},
      {"tab", 1, {3, 4, 94, 37}},       {"box", 2, {4, 10, 92, 21}},
      {"box", 1, {7, 10, 86, 21}},      {"separator", 2, {10, 10, 80, 21}},
  };
  for (const Case& c : cases) {
    // A new window for each case lets id 5 be used again and puts the case's scale in force before
    // the control exists.
    Make(c.scale);
    const std::string kind = c.kind;
    if (kind == "push") {
      CreatePushButton(window_.get(), 5, "Push", 0, 0, 50, 20);
    } else if (kind == "cool") {
      CreateButtonAuto(window_.get(), 5, "Cool", LButtonStyle{});
    } else if (kind == "checkbox") {
      CreateButtonAuto(window_.get(), 5, "Check", LButtonStyle{});
      // The button is made just like the "cool" one and changed afterwards, yet other margins are
      // expected, so MoveControl has to go by the button's present type.
      Button(5)->setTypeCheckBox();
    } else if (kind == "radio") {
      CreateRadioButton(window_.get(), 5, "Radio", 0, 0, 50, 20);
    } else if (kind == "combo") {
      CreateComboBox(window_.get(), 5, 0, 0, 50);
    } else if (kind == "pulldown") {
      CreatePullDownList(window_.get(), 5, 0, 0, 50, 20);
    } else if (kind == "tab") {
      CreateTabView(window_.get(), 5, 0, 0, 50, 20);
    } else if (kind == "box") {
      CreateTitledBox(window_.get(), 5, "Box", 0, 0, 50, 20);
    } else {
      CreateSeparator(window_.get(), 5, 0, 0, 50);
    }
    // The new frame replaces the old one entirely, so the sizes given at creation do not show in
    // the result.
    MoveControl(window_.get(), 5, 10, 10, 80, 21);
    EXPECT_EQ(c.frame, PixelFrame(5)) << kind << " at scale " << c.scale;
    window_->Destroy();
  }
  // The last case has destroyed its window, and TearDown calls Destroy on window_ once more, so it
  // gets a new one.
  Make(1.0);
}

TEST_F(ByIdTest, CreatorsApplyTheStyleRecordAndFixedHeights) {
  LButtonStyle check;
  check.checkButton = true;
  CreateButtonAuto(window_.get(), kHelp, "Help", check);  // 'ahlp' wins over the style
  EXPECT_TRUE(Button(kHelp)->isTypeHelpButton());
  CreateButtonAuto(window_.get(), 6, "", LButtonStyle{});
  Button(6)->setTypeHelpButton();
  EXPECT_FALSE(Button(6)->isTypeHelpButton());  // help style, but not the help id
  CreateButtonAuto(window_.get(), 7, "Checked", check);
  EXPECT_TRUE(Button(7)->isTypeCheckButton());

  LButtonStyle image;
  // With kind 1 and the text position left at its default, the button shows its image alone.
  image.kind = 1;
  CreateButtonAuto(window_.get(), 8, "", image);
  EXPECT_EQ(appkit::ImagePosition::kImageOnly, Button(8)->GetImagePosition());
  image.textPosition = 2;
  CreateButtonAuto(window_.get(), 9, "Below", image);
  EXPECT_EQ(appkit::ImagePosition::kImageAbove, Button(9)->GetImagePosition());  // text below
  image.textPosition = 1;
  CreateButtonAuto(window_.get(), 10, "Beside", image);
  EXPECT_EQ(appkit::ImagePosition::kImageLeft, Button(10)->GetImagePosition());

  CreateButton(window_.get(), 11, "Made", LButtonStyle{}, 20, 30, 60, 20);
  // The width grows by 2 points on each side (x from 20 to 18, width from 60 to 64) and the height
  // by 4, but y stays at 30. The "cool" case of MoveControl differs here: it also moves y, by 2.
  EXPECT_EQ(gfx::Rect(18, 30, 64, 24), View(11)->Frame());
  CreateTextInput(window_.get(), 12, LEditFlags{}, 0, 0, 100);
  CreateComboBox(window_.get(), 13, 0, 0, 100);
  // These creators take a width but no height; the height follows from the kind of control.
  EXPECT_EQ(21, View(12)->Frame().Height());
  EXPECT_EQ(24, View(13)->Frame().Height());
  const LEditFlags password = LEditFlags::TextInput(true, false, false);
  AddTextInput(window_.get(), 14, password);
  EXPECT_STREQ("LCocoaTextInputPasswdImpl", View(14)->ClassName());
  EXPECT_EQ(gfx::Rect(0, -300, 500, 21), View(14)->Frame());  // off the visible area
  CreateOkButtonDefault(window_.get(), 0, 0, 80);
  CreateCancelButton(window_.get(), 0, 0, 80);
  // Return presses the OK button and Escape the Cancel button.
  EXPECT_EQ("\r", Button(kOk)->KeyEquivalent());
  EXPECT_EQ("\x1b", Button(static_cast<int>(kCommandCancel))->KeyEquivalent());
  EXPECT_TRUE(Button(kOk)->isTypePushButton());
}

TEST_F(ByIdTest, RadioButtonsBeforeAndAfterATitledBoxFormTwoGroups) {
  CreateRadioButton(window_.get(), 1, "One", 10, 10, 80, 20);
  CreateRadioButton(window_.get(), 2, "Two", 10, 40, 80, 20);
  // Creating the box ends the current radio group, so the next radio button starts a new one even
  // though the window is the same.
  CreateTitledBox(window_.get(), 3, "Box", 5, 80, 200, 100);
  CreateRadioButton(window_.get(), 4, "Three", 10, 100, 80, 20);
  CreateRadioButton(window_.get(), 5, "Four", 10, 130, 80, 20);
  // Checked first because the lines below dereference the result.
  ASSERT_NE(nullptr, Button(1));
  EXPECT_EQ(Button(1)->radioButtonGroup(), Button(2)->radioButtonGroup());
  EXPECT_EQ(Button(4)->radioButtonGroup(), Button(5)->radioButtonGroup());
  EXPECT_NE(Button(1)->radioButtonGroup(), Button(4)->radioButtonGroup());
  // The box sits below every other control.
  EXPECT_EQ(View(3), window_->GetView()->Subviews().front().get());

  // Button 4 is clicked between the two clicks in the first group. The last click must therefore
  // uncheck 1, its neighbour in the group, and leave 4 alone.
  Button(1)->PerformClick();
  Button(4)->PerformClick();
  Button(2)->PerformClick();
  EXPECT_FALSE(IsButtonChecked(window_.get(), 1));
  EXPECT_TRUE(IsButtonChecked(window_.get(), 2));
  EXPECT_TRUE(IsButtonChecked(window_.get(), 4));  // the other group is left alone
}

TEST_F(ByIdTest, MissingIdsAndOtherKindsGiveNeutralValues) {
  CreateTextInput(window_.get(), 1, LEditFlags{}, 0, 0, 100);
  // Id 1 exists but is of another kind, and id 99 does not exist; callers get the same neutral
  // value for both.
  for (int id : {1, 99}) {  // a text input is no button, list or pull-down
    EXPECT_FALSE(IsButtonChecked(window_.get(), id));
    EXPECT_EQ(0, GetButtonWidth(window_.get(), id));
    EXPECT_EQ(-1, AddPullDownItem(window_.get(), id, "x", 1));
    EXPECT_EQ(-1, GetPullDownSelection(window_.get(), id));
    EXPECT_EQ(-1, FindPullDownItemByData(window_.get(), id, 1));
    EXPECT_EQ(0u, GetPullDownItemData(window_.get(), id, 0));
    EXPECT_EQ(-1, ListAddRow(window_.get(), id, "row", 0, 0));
    EXPECT_EQ(0, GetListSelectedCount(window_.get(), id));
    EXPECT_EQ(-1, GetListFirstSelectedRow(window_.get(), id));
    EXPECT_EQ(nullptr, GetEditViewOfControl(window_.get(), id));
    EXPECT_EQ(nullptr, GetListViewOfControl(window_.get(), id));
    // These two calls return nothing to compare; they only have to cope with an unsuitable or
    // missing control. Adding 1000 keeps MoveControl away from the real text input 1.
    SetButtonCheck(window_.get(), id, true);
    MoveControl(window_.get(), id + 1000, 0, 0, 10, 10);
  }
  EXPECT_EQ(0, GetTextWidth(window_.get(), 1));  // no text yet
  SetControlText(window_.get(), 1, "Name");
  EXPECT_GT(GetTextWidth(window_.get(), 1), 20);
  EXPECT_EQ(0, GetTextWidth(window_.get(), 99));

  // Pull-down lists: nothing to select or read while empty.
  CreatePullDownList(window_.get(), 2, 0, 0, 100, 20);
  // Index 0 does not exist in an empty list, so the selection stays at -1.
  SelectPullDownItem(window_.get(), 2, 0);
  EXPECT_EQ(-1, GetPullDownSelection(window_.get(), 2));
  // Zero is also the answer for a missing item, so this call cannot tell an item stored with data
  // 0 from no item.
  EXPECT_EQ(0u, GetPullDownItemData(window_.get(), 2, 0));
  // The result is the index of the new item. Items keep the order in which they were added, so "a"
  // comes after "b".
  EXPECT_EQ(0, AddPullDownItem(window_.get(), 2, "b", 20));
  EXPECT_EQ(1, AddPullDownItem(window_.get(), 2, "a", 30));
  EXPECT_EQ(1, FindPullDownItemByData(window_.get(), 2, 30));
  EXPECT_EQ(30u, GetPullDownItemData(window_.get(), 2, 1));
}

TEST_F(ByIdTest, EnablingInsideADisabledPageHasNoEffect) {
  RecordingWindow page;
  ASSERT_NE(nullptr, page.CreateEmbeddedView(nullptr, window_.get(), false, false));
  CreateTextInput(&page, 1, LEditFlags{}, 0, 0, 100);
  window_->GetView()->SetEnabled(false);  // the parent and with it the page
  // The control is disabled first, so that an enabling which got through would show in the next
  // check.
  EnableControl(&page, 1, false);
  EnableControl(&page, 1, true);
  EXPECT_FALSE(page.GetControlView(1)->IsEnabled());
  // With the parent enabled again EnableControl takes effect, and the test calls it once more
  // before it expects an enabled control.
  window_->GetView()->SetEnabled(true);
  EnableControl(&page, 1, true);
  EXPECT_TRUE(page.GetControlView(1)->IsEnabled());
  EnableControl(&page, 1, false);
  EXPECT_FALSE(page.GetControlView(1)->IsEnabled());

  // The scrolling form puts the page inside a scroll container.
  RecordingWindow scrolling;
  auto view = scrolling.CreateEmbeddedView(nullptr, window_.get(), false, true);
  ASSERT_NE(nullptr, view);
  // The page is the document of the container: its superview is the clip view, and the superview
  // of that is the scroll view.
  ASSERT_NE(nullptr, AsCustomScrollView(view->Superview()->Superview()));
  EXPECT_TRUE(AsCustomScrollView(view->Superview()->Superview())->HasVerticalScroller());
  // Both pages are destroyed before TearDown destroys the window that holds them.
  page.Destroy();
  scrolling.Destroy();
}

TEST_F(ByIdTest, ListsSortNaturallyAndIconsAreKeptByNameIgnoringCase) {
  CreateListView(window_.get(), 30, LListFlags{}, 0, 0, 200, 100);
  EXPECT_EQ(-1, ListAddRow(window_.get(), 30, "x", 0, 0));  // no manager yet
  // The entry with the null name is no column but marks the end of the table.
  const LVColDynamicGlobal columns[] = {{"Name", 10, 0, true}, {nullptr, -1, 0, false}};
  AttachListManager(window_.get(), 30, columns);
  // The rows share the data value 7, so the check at the end holds whichever row the sort puts
  // first.
  for (const char* name : {"x10", "X9", "x1"})
    ListAddRow(window_.get(), 30, name, -1, 7);
  LListViewSorter sorter;
  ListSetSorter(window_.get(), 30, &sorter);
  ListSortRows(window_.get(), 30, &sorter);
  auto texts = [this] {
    std::vector<std::string> shown(3);
    for (int row = 0; row < 3; ++row)
      ListGetItemTextAt(window_.get(), 30, row, 0, &shown[static_cast<size_t>(row)]);
    return shown;
  };
  // Numbers count by value, so 9 comes before 10, and the capital X makes no difference. A plain
  // byte comparison would give X9, x1, x10.
  EXPECT_EQ((std::vector<std::string>{"x1", "X9", "x10"}), texts());
  // A scroll container's id names the list it holds; the iterator walks the selected rows.
  EXPECT_EQ(GetListViewOfControl(window_.get(), 30), window_->GetControlView(30));
  EXPECT_EQ(0, GetListSelectedCount(window_.get(), 30));
  // Row 2 is selected before row 0, yet the first selected row and the iterator follow row order,
  // not the order of selection.
  ListSelectRow(window_.get(), 30, 2, true);
  ListSelectRow(window_.get(), 30, 0, true);
  EXPECT_EQ(2, GetListSelectedCount(window_.get(), 30));
  EXPECT_EQ(0, GetListFirstSelectedRow(window_.get(), 30));
  LOutlineIterator it;
  std::vector<int> walked;
  for (it.Begin(GetListViewOfControl(window_.get(), 30)); it.GetRow() >= 0; it.Next())
    walked.push_back(it.GetRow());
  EXPECT_EQ((std::vector<int>{0, 2}), walked);
  // Row -1 stands for no row: the selection is cleared, and an iterator begun on it is invalid at
  // once and reports row -1.
  ListSelectOnly(window_.get(), 30, -1);
  it.Begin(GetListViewOfControl(window_.get(), 30));
  EXPECT_FALSE(it.IsValid());
  EXPECT_EQ(-1, it.GetRow());
  // Passing false sorts downwards, which gives the exact reverse of the order above.
  GetListManager(window_.get(), 30)->sortRowsUsingColumn(0, false);
  EXPECT_EQ((std::vector<std::string>{"x10", "X9", "x1"}), texts());
  EXPECT_EQ(7u, ListGetItemData(window_.get(), 30, 0));

  // The icon names outlive a single test, so they are reset before and after; otherwise the
  // indexes expected below would depend on which tests ran earlier.
  ResetListIconsForTesting();
  auto image = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  // Without an image, a name that is not yet known adds nothing and gives -1.
  EXPECT_EQ(-1, AddListIcon(window_.get(), 30, nullptr, "folder"));
  EXPECT_EQ(0, AddListIcon(window_.get(), 30, image, "Folder"));
  auto other = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  EXPECT_EQ(1, AddListIcon(window_.get(), 30, other, "file"));
  // The name matches "Folder" when case is ignored, so index 0 comes back and the list keeps its
  // two images.
  EXPECT_EQ(0, AddListIcon(window_.get(), 30, image, "FOLDER"));
  EXPECT_EQ(2u, GetListManager(window_.get(), 30)->images().size());
  ResetListIconsForTesting();
}

TEST_F(ByIdTest, CheckButtonsRecolourRadioButtonsShowTheirGroupAndWidthsScale) {
  LButtonStyle check;
  check.checkButton = true;
  CreateButtonAuto(window_.get(), 1, "Loop", check);
  SetButtonCheck(window_.get(), 1, true);
  const gfx::Color accent = appkit::GetSystemColor(appkit::SystemColor::kControlAccent);
  EXPECT_EQ(accent, Button(1)->AttributedTitle()->AttributesAt(0).foreground);
  SetButtonCheck(window_.get(), 1, false);
  EXPECT_NE(accent, Button(1)->AttributedTitle()->AttributesAt(0).foreground);

  CreateRadioButton(window_.get(), 2, "Radio", 0, 0, 80, 20);
  appkit::View* group = Button(2)->radioButtonGroup();
  // The group is hidden directly, behind the back of ShowControl. Showing the radio button must
  // then bring the group back as well, because a view inside a hidden parent is not drawn.
  group->SetHidden(true);
  ShowControl(window_.get(), 2, false);
  ShowControl(window_.get(), 2, true);
  EXPECT_FALSE(group->IsHidden());
  EXPECT_FALSE(View(2)->IsHidden());

  CreatePushButton(window_.get(), 3, "A longer title", 0, 0, 80, 21);
  const int width = GetButtonWidth(window_.get(), 3);
  // The width is the button's own content width plus 4, here at scale 1 where points and pixels
  // are the same.
  EXPECT_EQ(static_cast<int>(Button(3)->IntrinsicContentSize().width + 4), width);
  Make(2.0);
  CreatePushButton(window_.get(), 3, "A longer title", 0, 0, 80, 21);
  // The result is in device pixels, so the same title gives twice the number at scale 2.
  EXPECT_EQ(2 * width, GetButtonWidth(window_.get(), 3));
}

TEST_F(ByIdTest, AScrollContainerThatIgnoresTheWheelPassesItUp) {
  // The container sits in a scroll view of its own; the outer one scrolls when the inner ignores.
  auto outer = std::make_shared<appkit::ScrollView>(gfx::Rect(0, 0, 300, 200));
  auto outerDocument = std::make_shared<appkit::View>(gfx::Rect(0, 0, 300, 2000));
  outerDocument->SetFlipped(true);
  outer->SetHasVerticalScroller(true);
  outer->SetDocumentView(outerDocument);
  auto inner = std::make_shared<LCustomCocoaScrollView>(gfx::Rect(0, 0, 200, 100), 7);
  auto innerDocument = std::make_shared<appkit::View>(gfx::Rect(0, 0, 185, 1000));
  innerDocument->SetFlipped(true);
  inner->setSubView(innerDocument);
  // The inner container lies inside the outer one's document, so a wheel event that it passes on
  // climbs to the outer scroll view.
  outerDocument->AddSubview(inner);
  window_->GetView()->AddSubview(outer);
  window_->Show(0, true);
  runloop::Main().RunUntilIdle();
  // Wheel events are posted in window coordinates, so a point inside the inner container is
  // converted first.
  const gfx::Point at = inner->ConvertPointToView(gfx::Point{50, 50}, nullptr);
  appkit::PostScrollWheel(*window_->window, at, 0, -3);
  runloop::Main().RunUntilIdle();
  // The inner document is 1000 high in a view of 100, so there is room to scroll; the inner
  // container uses the event up and the outer one stays at 0.
  EXPECT_GT(inner->ContentView()->Bounds().Y(), 0);
  EXPECT_EQ(0, outer->ContentView()->Bounds().Y());
  inner->setIgnoreScrollWheel(true);
  // The event is the same at the same point, so the changed flag alone accounts for the different
  // receiver.
  appkit::PostScrollWheel(*window_->window, at, 0, -3);
  runloop::Main().RunUntilIdle();
  EXPECT_GT(outer->ContentView()->Bounds().Y(), 0);
}

TEST(NaturalCompareTest, NumbersByValueCaseIgnoredOnlyTheSignCounts) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The long numbers rule out converting digit runs to integers: 1000000000000 does not fit in 32
  // bits, and 99999999999999999999 is above the largest unsigned 64-bit value, about 1.8e19. In
  // "a007b" against "a7c" the runs are equal in value, so b against c decides.
  const Case cases[] = {
      {"x9", "x10", -1},
      {"x10", "x9", 1},
      {"Track", "tRACK", 0},
      {"x1000000000000", "x1", 1},
      {"x1", "x1000000000000", -1},
      {"x99999999999999999999", "x99999999999999999998", 1},
      {"a007b", "a7c", -1},  // equal numbers go on after their runs
      {"x1", "x01", -1},     // ending right after equal runs: the shorter run first
      {"abc", "abcd", -1},
      {"", "", 0},
      {"b", "A", 1},
  };
  for (const Case& c : cases) {
    const int r = NaturalCompare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since the comparison promises a sign and no particular
    // size.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
  }
  LListViewNumericPrefixSorter prefix;
  // 9 is less than 10, which decides before the letters behind the numbers are looked at; those
  // would give the same pair the opposite order.
  EXPECT_LT(prefix.Compare("Track 9 b", "Track 10 a"), 0);
  EXPECT_GT(prefix.Compare("Track 1000000000000", "Track 2"), 0);
  EXPECT_LT(prefix.Compare("alpha", "beta"), 0);  // no common number: the default comparison
}

}  // namespace
