/*
 * Tests the list view inside a real window: flags, drawing, selection, clicks, editing, bounds,
 * the corner picture and lifetime. ViewSideListWindow supplies a list of two columns and helpers
 * that turn a cell into a window point, post a click there and read back the selection and the
 * commands sent. Posted events and queued reloads take effect when the run loop is drained, so
 * tests call Run or Click before they check results. Drawing is checked by counting or reading
 * pixels of the rendered window.
 */
#include "gui/listview/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/byid/command_keys.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_delivery.h"
#include "gui/listview/list_view_header.h"
#include "gui/listview/list_view_manager.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

// No count is passed along with this array, so the entry with the null name marks its end.
const LVColDynamicGlobal kViewSideColumns[] = {{"Name", 10, 0, false},
                                               {"Size", 8, 0, true},
                                               {nullptr, -1, 0, false}};

LListFlags FlagBytes(std::initializer_list<int> bytes) {
  LListFlags flags;
  for (int byte : bytes)
    flags.flags[byte] = true;
  return flags;
}

// The shown list of two columns (Name, Size) with the helpers of these tests.
class ViewSideListWindow : public tarvel::test::ListViewWindow {
 public:
  explicit ViewSideListWindow(const LListFlags& flags = LListFlags{})
      : ListViewWindow(kViewSideColumns, nullptr, flags) {}
  // Drains the main run loop, which handles posted clicks and the reload that addRow leaves
  // queued.
  static void Run() { runloop::Main().RunUntilIdle(); }

  // The middle of a cell, in the window's coordinates.
  gfx::Point AtCell(int row, int column = 0) const {
    // The frame is in the list's coordinates; converting to a null view gives window coordinates,
    // which PostMouseClick is given.
    const gfx::Rect cell = view->FrameOfCellAtColumnRow(column, row);
    return view->ConvertPointToView(gfx::Point{cell.MidX(), cell.MidY()}, nullptr);
  }
  void Click(gfx::Point at,
             int clickCount = 1,
             uint64_t modifiers = 0,
             appkit::MouseButton button = appkit::MouseButton::kLeft) {
    appkit::PostMouseClick(*window.window, at, button, clickCount, modifiers);
    Run();
  }
  std::vector<int> Selected() const {
    const appkit::IndexSet& rows = view->SelectedRowIndexes();
    return std::vector<int>(rows.begin(), rows.end());
  }
  // Keeps the order of arrival and repeats, so a test can check both how often and in what
  // sequence commands came, while unrelated commands are left out.
  std::vector<uint32_t> CommandsAmong(std::initializer_list<uint32_t> wanted) const {
    std::vector<uint32_t> found;
    for (uint32_t command : window.commands)
      if (std::find(wanted.begin(), wanted.end(), command) != wanted.end())
        found.push_back(command);
    return found;
  }

  // The view inside the list that has the focus other than the list itself (a cell's field or
  // its editor); null while no cell is edited.
  appkit::View* Editing() const {
    appkit::View* focused = FirstResponderViewIn(view.get());
    return focused == view.get() ? nullptr : focused;
  }
};

TEST(ListViewSettingsTest, FlagBytesSetSelectionEditingAndSorting) {
  struct Case {
    std::initializer_list<int> bytes;
    bool emptyAllowed, multipleAllowed, editable, sortable;
  };
  // Bytes 0 and 3 switch something on (sortable header, editing), while 4 and 5 take something
  // away (multiple selection, empty selection). The last case sets all four, so none may cancel
  // another.
  const Case cases[] = {
      {{}, true, true, false, false},
      {{0}, true, true, false, true},
      {{3}, true, true, true, false},
      {{4}, true, false, false, false},
      {{5}, false, true, false, false},
      {{1, 2, 6, 7}, true, true, false, false},  // bytes the view does not read
      {{0, 3, 4, 5}, false, false, true, true},
  };
  for (const Case& c : cases) {
    // A new view for each case keeps settings from carrying over. The spacing is read before the
    // flags are applied, because the test checks a growth of 10 in width and not a fixed value.
    auto view = std::make_shared<LCocoaListViewImpl>(gfx::Rect(0, 0, 100, 100), nullptr);
    const gfx::Size spacing = view->IntercellSpacing();
    view->setDefaultSettingsAndFlags(FlagBytes(c.bytes));
    SCOPED_TRACE(testing::Message() << "bytes " << c.bytes.size());
    EXPECT_EQ(view->AllowsEmptySelection(), c.emptyAllowed);
    EXPECT_EQ(view->AllowsMultipleSelection(), c.multipleAllowed);
    EXPECT_EQ(view->editable(), c.editable);
    EXPECT_EQ(view->sortableHeader(), c.sortable);
    EXPECT_FALSE(view->singleRowSelection() || view->hierarchical() || view->hasCheckboxes());
    EXPECT_DOUBLE_EQ(view->IntercellSpacing().width, spacing.width + 10);
    EXPECT_DOUBLE_EQ(view->IntercellSpacing().height, spacing.height);
    EXPECT_EQ(view->GetFocusRingType(), appkit::FocusRingType::kNone);
    EXPECT_EQ(view->ColumnAutoresizingStyle(), appkit::TableColumnAutoresizingStyle::kUniform);
  }
}

// Dark grey text pixels in the band where the empty-list text goes (20 points below the top of
// the rows, one line high).
int DefaultTextPixels(ViewSideListWindow& w) {
  const gfx::Image picture = w.window.window->RenderContent();
  const double scale = w.window.window->BackingScaleFactor();
  const gfx::Point top = w.view->ConvertPointToView(gfx::Point{0, 20}, nullptr);
  const gfx::Point topLeft = appkit::WindowPointFromTopLeft(*w.window.window, gfx::Point{0, 0});
  // Window coordinates grow upwards and picture rows grow downwards, so the row is the distance
  // from the window's top. With the top at 300, the text at 260 and scale 2, y0 is 80 and the band
  // covers rows 80 to 111.
  const int y0 = static_cast<int>((topLeft.y - top.y) * scale);
  int dark = 0;
  for (int y = y0; y < y0 + static_cast<int>(16 * scale); ++y)
    for (int x = static_cast<int>(12 * scale); x < static_cast<int>(300 * scale); ++x) {
      const gfx::Rgba8 p = picture.PixelAt(x, y);
      // Adds 1 for a pixel whose three channels are equal and below 160. White and light grey fail
      // the first comparison, coloured pixels the others.
      dark += p.r < 160 && p.r == p.g && p.g == p.b;
    }
  return dark;
}

TEST(ListViewDrawingTest, TheDefaultTextShowsWithNoRowsAndGoesWithTheFirst) {
  ViewSideListWindow w;
  EXPECT_EQ(DefaultTextPixels(w), 0) << "no default text set";
  w.view->setDefaultText("Nothing recorded yet");
  EXPECT_GT(DefaultTextPixels(w), 20);
  w.AddRows({""});  // a row without text: nothing else draws there
  EXPECT_EQ(DefaultTextPixels(w), 0);
  w.manager->deleteAllRows();
  ViewSideListWindow::Run();
  EXPECT_GT(DefaultTextPixels(w), 20);
}

TEST(ListViewSelectionTest, SingleRequiredSelectionChangesButNeverEmpties) {
  // Byte 4 rules out several selected rows and byte 5 rules out none, so each click below has to
  // leave exactly one.
  ViewSideListWindow w(FlagBytes({4, 5}));
  w.AddRows({"a", "b", "c"});
  w.Click(w.AtCell(0));
  EXPECT_EQ(w.Selected(), std::vector<int>{0});
  w.Click(w.AtCell(0), 1, appkit::kCommandModifier);  // toggling the only row off
  EXPECT_EQ(w.Selected(), std::vector<int>{0});
  w.Click(w.view->ConvertPointToView(gfx::Point{50, 190}, nullptr));  // below the rows
  EXPECT_EQ(w.Selected(), std::vector<int>{0});
  w.Click(w.AtCell(2), 1, appkit::kShiftModifier);  // a range would be three rows
  EXPECT_EQ(w.Selected(), std::vector<int>{2});
  w.Click(w.AtCell(1));
  EXPECT_EQ(w.Selected(), std::vector<int>{1});
}

TEST(ListViewClickTest, ADoubleClickPostsClickThenDoubleClickAndAThirdClickNothing) {
  ViewSideListWindow w;
  w.AddRows({"a", "b"});
  w.manager->setClickCommand(201);
  w.manager->setDoubleClickCommand(202);
  // All three clicks are posted before the run loop runs, as in one fast series. Count 1 sends
  // 201, count 2 sends 202 and count 3 adds nothing; a third click taken as a new single click
  // would give 201, 202, 201.
  for (int count = 1; count <= 3; ++count)
    appkit::PostMouseClick(*w.window.window, w.AtCell(1), appkit::MouseButton::kLeft, count);
  ViewSideListWindow::Run();
  EXPECT_EQ(w.CommandsAmong({201, 202}), (std::vector<uint32_t>{201, 202}));
  EXPECT_EQ(w.Selected(), std::vector<int>{1});
}

TEST(ListViewClickTest, ARightClickWithACommandSendsItAndShowsNoMenu) {
  ViewSideListWindow w;
  w.AddRows({"a"});
  auto menu = appkit::Menu::Create("Rows");
  menu->AddItem(appkit::MenuItem::Create("Delete", [](appkit::MenuItem&) {}));
  w.view->SetMenu(menu);
  // The script is one shared object, so it is cleared before use and again at the end; answers or
  // menus left in it could reach another test.
  appkit::ScriptedAnswers& script = appkit::ScriptedAnswers::Get();
  script.Clear();
  script.QueueMenuAnswer(appkit::MenuAnswer::Dismiss());
  // Without a command the platform shows the list's menu.
  w.Click(w.AtCell(0), 1, 0, appkit::MouseButton::kRight);
  EXPECT_EQ(script.Menus().size(), 1u);
  script.Clear();

  // The menu stays attached to the list, so an empty Menus() below shows that the command takes
  // its place, not that there was no menu to show.
  SetCommandId(*w.view, 301, &kSecondaryClickKey);
  w.Click(w.AtCell(0), 1, 0, appkit::MouseButton::kRight);
  EXPECT_TRUE(script.Menus().empty());
  EXPECT_EQ(w.CommandsAmong({301}), std::vector<uint32_t>{301});

  // The header's own command.
  auto* header = static_cast<LCocoaListViewHeader*>(w.view->HeaderView());
  ASSERT_NE(header, nullptr);
  // static_cast checks nothing at run time, so the class name confirms that the list really has
  // its own kind of header.
  ASSERT_STREQ(header->ClassName(), "LCocoaListViewHeader");
  SetCommandId(*header, 302, &kSecondaryClickKey);
  const gfx::Point onHeader = header->ConvertPointToView(gfx::Point{20, 8}, nullptr);
  w.Click(onHeader, 1, 0, appkit::MouseButton::kRight);
  // The 301 is still there from the click on the row. A second 301 would mean that the header's
  // click had reached the list as well.
  EXPECT_EQ(w.CommandsAmong({301, 302}), (std::vector<uint32_t>{301, 302}));
  script.Clear();
}

TEST(ListViewEditingTest, AClickOnAnotherRowsCellSelectsItWithoutEditing) {
  ViewSideListWindow w(FlagBytes({3}));
  w.AddRows({"a", "b", "c"});
  w.Click(w.AtCell(0, 1));  // the Size column is not editable: selects row 0
  ASSERT_EQ(w.Selected(), std::vector<int>{0});
  w.Click(w.AtCell(2));
  EXPECT_EQ(w.Selected(), std::vector<int>{2});
  EXPECT_EQ(w.Editing(), nullptr) << "no cell is edited";
  // The same cell again, now on the selected row, starts the edit.
  w.Click(w.AtCell(2));
  appkit::View* editing = w.Editing();
  ASSERT_NE(editing, nullptr);
  // The focus may be on the cell's field or on the editor inside it, so the row is looked up from
  // whichever view has it.
  EXPECT_EQ(w.view->RowForView(editing), 2);
}

TEST(ListViewEditingTest, EditItemAndColumnEditabilityReachEveryRowsField) {
  ViewSideListWindow w;
  w.AddRows({"a", "b", "c"});
  // The last argument asks for the cell view to be made if the row has none yet, so the checks do
  // not depend on which rows were drawn.
  auto fieldAt = [&](int row, int column) {
    return LCocoaOutlineViewImpl::getTextFieldForCellView(
        w.view->ViewAtColumnRow(column, row, true));
  };
  w.view->setColumnEditable(1, true);
  EXPECT_TRUE(w.view->TableColumns()[1]->IsEditable());
  for (int row = 0; row < 3; ++row) {
    ASSERT_NE(fieldAt(row, 1), nullptr);
    EXPECT_TRUE(fieldAt(row, 1)->IsEditable()) << row;
    EXPECT_FALSE(fieldAt(row, 0)->IsEditable()) << row;
  }
  // Three rows and two columns end at indexes 2 and 1, so 3 and 2 are the first values out of
  // range.
  w.view->editItem(3, 0);  // past the rows
  w.view->editItem(0, 2);  // past the columns
  EXPECT_EQ(w.Editing(), nullptr);
  w.view->editItem(1, 0);
  appkit::View* editing = w.Editing();
  ASSERT_NE(editing, nullptr);
  EXPECT_EQ(w.view->RowForView(editing), 1);
  EXPECT_EQ(w.view->ColumnForView(editing), 0);
  // The loop above found this column's fields not editable, so editItem itself has to make the
  // field editable.
  EXPECT_TRUE(fieldAt(1, 0)->IsEditable());
}

TEST(ListViewBoundsTest, RowAndCellBoundsApplyAQueuedReloadAndAreZeroForRowMinusOne) {
  ViewSideListWindow w;
  EXPECT_EQ(w.view->getRowBounds(-1), LRectangle{});
  EXPECT_EQ(w.view->getCellBounds(-1, 0), LRectangle{});
  // Rows added in this event are not shown yet: the bounds apply the queued reload first.
  for (const char* text : {"a", "b", "c"})
    w.manager->addRow(text, nullptr, false, false);
  // Guards the test: if the rows were already shown, the call below would prove nothing about
  // applying the queued reload.
  ASSERT_EQ(w.view->NumberOfRows(), 0);
  const LRectangle row = w.view->getRowBounds(2);
  EXPECT_EQ(w.view->NumberOfRows(), 3);
  const double scale = w.view->BackingScaleFactor();
  const gfx::Rect expected = w.view->RectOfRow(2);
  // The expected values are edges in pixels, not an origin and a size. A row from y 40 to 60 at
  // scale 2 has top 80 and bottom 120.
  EXPECT_EQ(row, (LRectangle{static_cast<int>(expected.X() * scale),
                             static_cast<int>(expected.Y() * scale),
                             static_cast<int>(expected.MaxX() * scale),
                             static_cast<int>(expected.MaxY() * scale)}));
  const LRectangle cell = w.view->getCellBounds(1, 1);
  ASSERT_LT(cell.left, cell.right);
  ASSERT_LT(cell.top, cell.bottom);
  const gfx::Point middle{(cell.left + cell.right) / 2.0, (cell.top + cell.bottom) / 2.0};
  EXPECT_EQ(w.view->RowAtPoint(middle), 1);
  EXPECT_EQ(w.view->ColumnAtPoint(middle), 1);
  EXPECT_EQ(w.view->getRowBounds(3), LRectangle{});
  EXPECT_EQ(w.view->getCellBounds(4, 0), LRectangle{});
}

std::shared_ptr<gfx::Image> RedPicture(int width, int height) {
  std::vector<uint8_t> rgba;
  // Four bytes a pixel, opaque red. A picture of 32 by 16 takes 2048 bytes, with 128 to a row.
  for (int i = 0; i < width * height; ++i)
    rgba.insert(rgba.end(), {255, 0, 0, 255});
  return std::make_shared<gfx::Image>(gfx::Image::FromPixels(rgba.data(), width, height, width * 4,
                                                             gfx::Image::PixelFormat::kRgba8));
}

TEST(ListViewCornerPictureTest, StaysInTheLowerRightCornerInFrontAtSixtyPercent) {
  ViewSideListWindow w;
  w.view->setBackgroundImage(RedPicture(32, 16));
  appkit::ImageView* picture = w.view->backgroundImageView();
  ASSERT_NE(picture, nullptr);
  // A weak reference keeps nothing alive, so it can show at the end that the view was freed. The
  // raw pointer must not be used after the image is removed.
  const std::weak_ptr<appkit::View> pictureLife = picture->shared_from_this();
  auto expectInCorner = [&](const char* when) {
    // The corner is taken from the visible part, not from the whole list, so it moves with
    // scrolling. A visible part ending at (250, 150) puts the picture's origin at (218, 134).
    const gfx::Rect visible = w.view->VisibleRect();
    EXPECT_EQ(picture->Frame(), gfx::Rect(visible.MaxX() - 32, visible.MaxY() - 16, 32, 16))
        << when;
  };
  expectInCorner("at first");
  // Thirty rows give the list something to scroll, and the pass after them applies the queued
  // reload before scrollToRow needs the rows.
  for (int i = 0; i < 30; ++i)
    w.manager->addRow("row", nullptr, false, false);
  ViewSideListWindow::Run();
  w.view->scrollToRow(10);
  expectInCorner("scrolled");
  w.scroll->SetFrameSize(gfx::Size{250, 150});
  expectInCorner("the list resized");

  // Drawn after the rows, 60 % red over the white rows.
  const gfx::Image shown = w.window.window->RenderContent();
  EXPECT_EQ(w.view->Subviews().back().get(), picture);
  const double scale = w.window.window->BackingScaleFactor();
  const gfx::Point centre = w.view->ConvertPointToView(
      gfx::Point{picture->Frame().MidX(), picture->Frame().MidY()}, nullptr);
  const gfx::Point topLeft = appkit::WindowPointFromTopLeft(*w.window.window, gfx::Point{0, 0});
  const gfx::Rgba8 pixel = shown.PixelAt(static_cast<int>(centre.x * scale),
                                         static_cast<int>((topLeft.y - centre.y) * scale));
  EXPECT_EQ(pixel.r, 255);
  // Red has no green or blue, so only the white beneath counts: 40 % of 255 is 102. The red
  // channel is 255 in both layers. The tolerance of 2 allows for rounding.
  EXPECT_NEAR(pixel.g, 102, 2);
  EXPECT_NEAR(pixel.b, 102, 2);

  w.view->setBackgroundImage(nullptr);
  EXPECT_EQ(w.view->backgroundImageView(), nullptr);
  EXPECT_TRUE(pictureLife.expired());
}

TEST(ListViewLifeTest, DetachingOrDestroyingTheViewLetsTheManagerGo) {
  std::weak_ptr<LCocoaOutlineViewManager> detached;
  {
    ViewSideListWindow w;
    detached = w.manager->weak_from_this();
    w.view->setManager(nullptr);
    // The reference expires while w still exists, so w.manager does not keep the manager alive and
    // must not be used after this point.
    EXPECT_TRUE(detached.expired());
    // The qualified name asks the outline view's own manager(), whatever the list view declares
    // under that name.
    EXPECT_EQ(w.view->LCocoaOutlineViewImpl::manager(), nullptr);
  }
  std::weak_ptr<LCocoaOutlineViewManager> destroyed;
  {
    ViewSideListWindow w;
    destroyed = w.manager->weak_from_this();
    // The run loop is not drained before the window goes, so the test covers a waiting reload,
    // which must not keep the manager alive.
    w.manager->addRow("queued", nullptr, false, false);  // a reload waits for the next pass
    ASSERT_TRUE(w.manager->reloadQueued());
  }
  EXPECT_TRUE(destroyed.expired());
}

}  // namespace
