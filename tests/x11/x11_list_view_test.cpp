/*
 * Builds a list view inside a scroll view and a window, shows it on a real X server and checks it
 * from outside: by pixels of a screenshot and by clicks and keys that xdotool sends. The fixture
 * joins view, manager, handlers and window and waits until the server shows the window; each test
 * then turns view rectangles into root pixels to find where to look or click. Since input and
 * drawing pass through the server, a test has to run the loop until an effect shows before it
 * checks it or takes the next step. What the list reports comes back through the window's recorded
 * commands and the label handler's recorded texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/byid/control_records.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_cell_buttons.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/table_header_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kTasksList = 70;
constexpr uint32_t kCheckCommand = 7001;
// These two count from the Task column as 0, without the check-box column. Where a call counts
// that column too, 1 is added: Length is 2 here and 3 in the view.
constexpr int kPriorityColumn = 1;
constexpr int kLengthColumn = 2;

// Keeps each ended edit as the control's id, a blank and the text, so one comparison checks how
// many edits ended, in which list and with what text.
class LabelEnds : public LListViewLabelEditHandler {
 public:
  void OnEndEdit(int id, const char* text) override {
    ends.push_back(std::to_string(id) + " " + text);
  }
  std::vector<std::string> ends;
};

// A window with a sortable, editable list of tasks: a check-box column, then Task, Priority (a
// pull-down column) and Length (editable text), a half-transparent blue corner picture, on a
// server of the test's own.
class X11ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    presenter_ = appkit::X11Presenter::Shared();
    s_ = presenter_->Screens().Scale();
    window_.charWidthPoints = 7.0f;
    // The window's size is multiplied by the screen's scale, while the frames of the views inside
    // it are not: at scale 2 the window is asked for as 920 by 520 around the same 440 by 240
    // list.
    window_.CreateNativeWindow(static_cast<int>(460 * s_), static_cast<int>(260 * s_),
                               appkit::kWindowStyleTitled, false, nullptr);
    window_.SetTitle("List");
    const gfx::Rect frame(10, 10, 440, 240);
    scroll_ = std::make_shared<LCustomCocoaScrollView>(frame, kTasksList);
    view_ = std::make_shared<LCocoaListViewImpl>(gfx::Rect(0, 0, frame.Width(), frame.Height()),
                                                 &window_);
    view_->setID(kTasksList);
    LListFlags flags;
    flags.flags[0] = true;  // sortable header
    view_->setDefaultSettingsAndFlags(flags);
    scroll_->setSubView(view_);
    view_->setScrollView(scroll_.get());
    window_.GetView()->AddSubview(scroll_);
    // The entry with the null title ends the table; the two tables below end with a column of -1
    // instead.
    const LVColDynamicGlobal columns[] = {{"Task", 20, 0, true},
                                          {"Priority", 10, 0, false},
                                          {"Length", 10, 1, false},
                                          {nullptr, -1, 0, false}};
    auto manager = std::make_shared<LCocoaListViewManager>(view_.get(), columns, nullptr, &window_);
    // A bare pointer for the tests: the local shared_ptr ends with SetUp, so later uses rely on
    // the view keeping the manager it is given.
    manager_ = manager.get();
    view_->setManager(manager);
    manager_->setHasCheckboxColumn(true);
    manager_->adjustColumns(columns);
    manager_->setCheckStateChangeCommand(static_cast<int>(kCheckCommand));
    manager_->setEditHandler(&labels_);
    manager_->setExtendedColumnsHandler(&cells_);
    manager_->setDropDownColumnsHandler(&cells_);
    const LVExtCol kinds[] = {{1 + kLengthColumn, kListCellEditableText}, {-1, 0}};
    manager_->setExtColumns(kinds);
    const LVDropDownCol pullDowns[] = {{1 + kPriorityColumn, false}, {-1, false}};
    manager_->setDropDownColumns(pullDowns);

    auto picture = std::make_shared<gfx::Image>(gfx::Image::Create(48, 48));
    {
      gfx::Canvas canvas(*picture);
      canvas.SetFillColor(gfx::Color{0, 0, 1, 1});
      canvas.FillRect(gfx::Rect(0, 0, 48, 48));
    }
    view_->setBackgroundImage(picture);

    // The names tell the sort orders apart. By bytes Item2 would come first, and ignoring case
    // alone gives item1, item10, Item2; only comparing the digits as numbers as well gives item1,
    // Item2, item10.
    const char* rows[][3] = {
        {"item10", "High", "12:40"}, {"Item2", "Low", "03:05"}, {"item1", "High", "41:17"}};
    for (const char* const* texts : rows)
      manager_->addRow(texts, 3, "", false, false);
    ASSERT_TRUE(window_.ShowAsChild(nullptr, 2, true));
    ASSERT_TRUE(RunLoopUntil([&] { return !window_.window->DisplayedContent().IsEmpty(); }));
    // The keys xdotool types go to the window that has the focus, so no test may start before this
    // one has it.
    ASSERT_TRUE(RunLoopUntil([&] { return presenter_->HoldsFocus(); }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
    // Drops whatever was sent while the window was set up, so a test can compare the whole list of
    // commands.
    window_.commands.clear();
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too; the presenter is still null then, and so is
    // manager_.
    if (!presenter_)
      return;
    // The handlers are members declared after view_, so they are destroyed before it; the manager
    // must let go of them first.
    manager_->setEditHandler(nullptr);
    manager_->setExtendedColumnsHandler(nullptr);
    manager_->setDropDownColumnsHandler(nullptr);
    manager_->setAsyncValid(false);
    window_.Destroy();
    // Runs what is still queued while the fixture's members exist.
    runloop::Main().RunUntilIdle();
  }

  // The root pixel at the middle of a rectangle of a view.
  gfx::Point Root(const appkit::View& view, const gfx::Rect& rect) {
    // From the view to its window (the null target), then to the screen, then to the server's
    // pixels.
    const gfx::Rect screen =
        window_.window->ConvertRectToScreen(view.ConvertRectToView(rect, nullptr));
    const gfx::Rect root = presenter_->Screens().RootPixelsFromScreenRect(screen);
    return gfx::Point{root.MidX(), root.MidY()};
  }
  bool Click(const appkit::View& view, const gfx::Rect& rect) {
    const gfx::Point at = Root(view, rect);
    return tarvel::test::ClickAtRootPixel(at.x, at.y);
  }
  // The task names in the order the rows have now, which is how the tests see a sort.
  std::vector<std::string> Tasks() {
    std::vector<std::string> tasks;
    for (int row = 0; row < view_->NumberOfRows(); ++row)
      tasks.push_back(manager_->rowAtIndex(row)->textForColumn(manager_->arrColumnIDs[0]));
    return tasks;
  }

  appkit::X11Presenter* presenter_ = nullptr;
  double s_ = 1;
  RecordingWindow window_;
  std::shared_ptr<LCustomCocoaScrollView> scroll_;
  std::shared_ptr<LCocoaListViewImpl> view_;
  LCocoaListViewManager* manager_ = nullptr;
  LabelEnds labels_;
  LListViewExtColumnHandler cells_;
};

TEST_F(X11ListViewTest, AListWithHeaderCheckBoxesPullDownCornerPictureAndSelectionRenders) {
  view_->SelectRowIndexes({1}, false);
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the selection shown on the server";
  ASSERT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i49-list.png")})
                   .exitStatus);
  // The pixel checks read this second capture; the file written above is only for looking at.
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());

  // The header shows above the rows, the pull-down cell and check boxes are in place.
  ASSERT_TRUE(view_->HeaderView());
  EXPECT_FALSE(view_->HeaderView()->Frame().IsEmpty());
  appkit::View* priority = view_->ViewAtColumnRow(1 + kPriorityColumn, 0, false);
  ASSERT_TRUE(priority);
  EXPECT_STREQ("LCocoaPullDownListImpl", priority->ClassName());
  appkit::View* check = view_->ViewAtColumnRow(0, 0, false);
  ASSERT_TRUE(check);
  EXPECT_STREQ("LCocoaListViewCheckButton", check->ClassName());

  // The corner picture: blue over white at 60 % in the lower right corner of what shows.
  const appkit::View* corner = view_->backgroundImageView();
  ASSERT_TRUE(corner);
  const gfx::Point inCorner = Root(*corner, corner->Bounds());
  const std::vector<int> blue = shot.At(static_cast<int>(inCorner.x), static_cast<int>(inCorner.y));
  // White under 60 % blue keeps 40 % of its red, 0.4 * 255 = 102, which lies between the two
  // bounds, while blue stays at 255.
  EXPECT_LT(blue[0], 150);
  EXPECT_GT(blue[2], 200);
  EXPECT_GT(blue[0], 40);  // not opaque: the white shows through

  // The selected row is drawn in another colour than the rows beside it (in the task column,
  // above the text).
  auto rowPixel = [&](int row) {
    const gfx::Rect rect = view_->RectOfRow(row);
    const gfx::Point at = Root(*view_, gfx::Rect(rect.X() + 60, rect.Y() + 1, 1, 1));
    return shot.At(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  EXPECT_NE(rowPixel(0), rowPixel(1));
  EXPECT_EQ(rowPixel(0), rowPixel(2));
}

TEST_F(X11ListViewTest, HeaderClicksSortACheckBoxClickSendsTheCheckCommandAndReturnEndsAnEdit) {
  appkit::TableHeaderView* header = view_->HeaderView();
  ASSERT_TRUE(header);
  const gfx::Rect taskHeader = header->HeaderRectOfColumn(1);
  ASSERT_TRUE(Click(*header, taskHeader));
  // The list starts with item10 on top, so item1 there shows that the click was handled.
  ASSERT_TRUE(RunLoopUntil([&] { return Tasks()[0] == "item1"; }));
  EXPECT_EQ((std::vector<std::string>{"item1", "Item2", "item10"}), Tasks());
  tarvel::test::RunLoopFor(600);                                   // no double click
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);  // the pointer is still there
  ASSERT_TRUE(RunLoopUntil([&] { return Tasks()[0] == "item10"; }));
  EXPECT_EQ((std::vector<std::string>{"item10", "Item2", "item1"}), Tasks());
  EXPECT_FALSE(manager_->isSortAscending());

  // The check box of the second row.
  tarvel::test::RunLoopFor(600);  // no double click
  // Column 0 is the check box; row 1 is Item2, in the middle in either sort order.
  ASSERT_TRUE(Click(*view_, view_->FrameOfCellAtColumnRow(0, 1)));
  ASSERT_TRUE(RunLoopUntil([&] { return !window_.commands.empty(); }));
  // Comparing the whole list also shows that the two header clicks sent no command.
  EXPECT_EQ(std::vector<uint32_t>{kCheckCommand}, window_.commands);
  EXPECT_TRUE(manager_->rowAtIndex(1)->checkboxState());
  EXPECT_TRUE(manager_->isRowChecked(1));

  // Typing into the Length cell of the selected row; Return ends the edit.
  view_->SelectRowIndexes({0}, false);
  // This call takes the column without the check-box column, so no 1 is added.
  manager_->showExtControlForRow(0, kLengthColumn, false);
  // Keys typed before the cell's editor is first responder would miss it.
  ASSERT_TRUE(RunLoopUntil([&] { return FirstResponderViewIn(view_.get()) != nullptr; }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "09:59"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !labels_.ends.empty(); }));
  // After the descending sort row 0 is item10, whose length was 12:40: the typed text replaced the
  // old one instead of being added to it, and the edit ended once.
  EXPECT_EQ(std::vector<std::string>{"70 09:59"}, labels_.ends);
}

}  // namespace
