/*
 * Shows two outline views fed by row models in one window and drives them with the server's
 * pointer and keyboard. SetUp fills a tree and a list through their managers, reloads the views
 * and returns only when the window is drawn, focused and known to the server, since the xdotool
 * input of the tests depends on all three. Each test then turns view rectangles into root pixels,
 * sends input and runs the loop until the view, a row model or the drop target shows the result.
 * TearDown takes the window away while the managers still exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/custom_scroll_view.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_row_model.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/outline_rows_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TextColumnsManager;
using tarvel::test::TextRowModel;

// Takes dragged outline rows and records their texts.
class OutlineRowTarget : public LDropTarget {
 public:
  using LDropTarget::LDropTarget;
  // The answer rests on the row pasteboard type alone, whatever flavor id the constructor was
  // given.
  bool AcceptsFlavor(uint32_t flavor) override {
    return flavor == FlavorIdForName(kOutlineViewRowPasteboardType);
  }
  void OnDrop(uint32_t, const LDropData& data, gfx::Point) override {
    // The bytes of the drop are kept as one string, so a dragged "Archive" row arrives as the text
    // "Archive".
    dropped.emplace_back(data.bytes);
  }
  std::vector<std::string> dropped;
};

// A window with two outline views side by side: a three-level tree of recordings on the left,
// a flat list on the right. Both are shown on a server of the test's own.
class X11OutlineManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    presenter_ = appkit::X11Presenter::Shared();
    s_ = presenter_->Screens().Scale();
    window_.CreateNativeWindow(static_cast<int>(560 * s_), static_cast<int>(300 * s_),
                               appkit::kWindowStyleTitled, false, nullptr);
    window_.SetTitle("Outline");
    tree_ = MakeOutline(40, gfx::Rect(10, 10, 300, 280), {"name", "length"});
    list_ = MakeOutline(41, gfx::Rect(320, 10, 230, 280), {"name"});
    tree_.view->setHierarchical(true);
    tree_.view->SetAllowsMultipleSelection(false);
    // The parent is given by its name, so a parent row has to be added before its children:
    // "Incoming" first, then "Monday", then the two recordings under "Monday".
    auto add = [&](const char* name, const char* length, const char* parent, bool children) {
      auto row = std::make_shared<TextRowModel>(
          std::map<std::string, std::string>{{"name", name}, {"length", length}});
      row->setCanHaveChildRows(children);
      tree_.manager->assignRow(row, parent, -1);
      return row;
    };
    incoming_ = add("Incoming", "", "", true);
    monday_ = add("Monday", "", "Incoming", true);
    add("Board meeting", "12:40", "Monday", false);
    add("Budget call", "03:05", "Monday", false);
    tuesday_ = add("Tuesday", "", "Incoming", true);
    add("Interview", "41:17", "Tuesday", false);
    add("Done", "", "", true);
    add("Archive", "", "", false);
    // The rows were assigned to the manager only; the view is reloaded once, after the whole tree
    // is in place.
    tree_.view->ReloadData();
    for (const char* name : {"Alpha", "Bravo"})
      list_.manager->Add(name);
    list_.view->ReloadData();
    ASSERT_TRUE(window_.ShowAsChild(nullptr, 2, true));
    ASSERT_TRUE(RunLoopUntil([&] { return !window_.window->DisplayedContent().IsEmpty(); }));
    // Keys from xdotool go to the window that holds the focus, so a test that types must not start
    // before this.
    ASSERT_TRUE(RunLoopUntil([&] { return presenter_->HoldsFocus(); }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp. The presenter is then still null and no outline
    // was made, so the manager pointers below would be null too.
    if (!presenter_)
      return;
    for (Outline* o : {&tree_, &list_})
      o->manager->setAsyncValid(false);
    window_.Destroy();
    // Work still queued on the main loop runs here, while the fixture's members exist.
    runloop::Main().RunUntilIdle();
  }

  // The manager is built on a raw pointer to the view. Members are destroyed in reverse order, so
  // this struct lets go of its manager before its view.
  struct Outline {
    std::shared_ptr<LCocoaOutlineViewImpl> view;
    std::shared_ptr<TextColumnsManager> manager;
  };
  Outline MakeOutline(int id, const gfx::Rect& frame, const std::vector<std::string>& columns) {
    auto scroll = std::make_shared<LCustomCocoaScrollView>(frame, id);
    auto view = std::make_shared<LCocoaOutlineViewImpl>(
        gfx::Rect(0, 0, frame.Width(), frame.Height()), &window_);
    view->setID(id);
    scroll->setSubView(view);
    // The link back to the scroll view is a raw pointer; the shared pointer itself goes to the
    // window's content view in the next step.
    view->setScrollView(scroll.get());
    window_.GetView()->AddSubview(scroll);
    auto manager = std::make_shared<TextColumnsManager>(view.get(), &window_, columns);
    for (const std::string& column : columns)
      view->TableColumnWithIdentifier(column)->SetTitle(column == "name" ? "Name" : "Length");
    return Outline{view, manager};
  }
  // The root pixel at the middle of a rectangle of the view.
  gfx::Point Root(const appkit::View& view, const gfx::Rect& rect) {
    // Goes from the view to the window, from there to the screen and last to root pixels, so the
    // place of the window and the scale are both accounted for.
    const gfx::Rect screen =
        window_.window->ConvertRectToScreen(view.ConvertRectToView(rect, nullptr));
    const gfx::Rect root = presenter_->Screens().RootPixelsFromScreenRect(screen);
    return gfx::Point{root.MidX(), root.MidY()};
  }
  // Coordinates are cut to whole pixels. With --sync the program returns after the pointer has
  // moved, so a button press that follows happens at the new place.
  static int MouseMove(gfx::Point root) {
    return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(root.x)),
                       std::to_string(int(root.y))})
        .exitStatus;
  }
  int RowOf(const std::shared_ptr<TextRowModel>& row) {
    return tree_.view->RowForItem(row->treeNode());
  }

  appkit::X11Presenter* presenter_ = nullptr;
  double s_ = 1;
  // Declared before the outlines, the window is destroyed after them; their managers were built
  // with its address.
  RecordingWindow window_;
  Outline tree_, list_;
  std::shared_ptr<TextRowModel> incoming_, monday_, tuesday_;
};

TEST_F(X11OutlineManagerTest, AThreeLevelOutlineShowsAndAClickOnATriangleExpands) {
  tree_.view->ExpandItem(incoming_->treeNode());
  tree_.view->ExpandItem(monday_->treeNode());
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the expanded rows shown on the server";
  // Incoming, Monday, Board meeting, Budget call, Tuesday, Done and Archive. Interview is missing
  // because Tuesday is still closed.
  EXPECT_EQ(7, tree_.view->NumberOfRows());
  const char* keep = std::getenv("TARVEL_OUTLINE_SCREENSHOT");
  ASSERT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           keep ? keep : tarvel::test::ScreenshotPath("outline.png")})
                   .exitStatus);
  // Each level's text starts further right: dark text pixels lie right of each row's indent.
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  // Scans the left half of a row and gives the distance from the row's left edge in pixels, or -1
  // if nothing there is dark. Rows 0, 1 and 2 are Incoming, Monday and Board meeting, one from
  // each level.
  auto darkFrom = [&](int row) {  // the first dark pixel's x along the row's middle line
    const gfx::Point left = Root(*tree_.view, tree_.view->RectOfRow(row));
    const gfx::Rect rowRect = tree_.view->RectOfRow(row);
    const int y = static_cast<int>(left.y);
    // Root gives the middle of the row, so half the row's width in pixels is taken off to reach
    // its left edge. For a 280 point row at scale 2 that is 280 pixels.
    const int x0 = static_cast<int>(left.x - rowRect.Width() * s_ / 2);
    for (int x = x0; x < x0 + static_cast<int>(rowRect.Width() * s_ / 2); ++x) {
      const std::vector<int> p = shot.At(x, y);
      if (p[0] < 90 && p[1] < 90 && p[2] < 90)
        return x - x0;
    }
    return -1;
  };
  const int level0 = darkFrom(0), level1 = darkFrom(1), level2 = darkFrom(2);
  // Rules out the -1 of a row without dark pixels. The two strict comparisons below then rule it
  // out for the deeper rows as well.
  EXPECT_GE(level0, 0);
  EXPECT_GT(level1, level0);
  EXPECT_GT(level2, level1);

  // A real click on Tuesday's disclosure triangle opens it.
  const int tuesday = RowOf(tuesday_);
  // The row is looked up by its node, not written as a number; with Monday open it is row 4.
  ASSERT_GE(tuesday, 0);
  const gfx::Rect triangle = tree_.view->FrameOfOutlineCellAtRow(tuesday);
  ASSERT_FALSE(triangle.IsEmpty());
  const gfx::Point at = Root(*tree_.view, triangle);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(at.x, at.y));
  ASSERT_TRUE(RunLoopUntil([&] { return tuesday_->isExpanded(); }));
  EXPECT_TRUE(tree_.view->IsItemExpanded(tuesday_->treeNode()));
  // Interview is the eighth row, and as Tuesday's only child it stands directly below it, at row
  // 5.
  EXPECT_EQ(8, tree_.view->NumberOfRows());
  EXPECT_EQ(tuesday + 1, tree_.manager->indexOfNode(tuesday_->treeNode()->ChildNodes()[0].get()));
}

TEST_F(X11OutlineManagerTest, TypingALetterSelectsTheNextRowBeginningWithIt) {
  tree_.view->ExpandItem(incoming_->treeNode());
  tree_.view->ExpandItem(monday_->treeNode());
  ASSERT_TRUE(window_.window->MakeFirstResponder(tree_.view.get()));
  // Fixes where the search starts. From Incoming at row 0 the next rows are Monday, Board meeting
  // and Budget call, so "b" has to stop at row 2, the nearer of the two that match.
  tree_.view->SelectRowIndexes({0}, false);
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "b"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return tree_.view->SelectedRow() != 0; }));
  EXPECT_EQ("Board meeting",
            LCocoaOutlineViewManager::rowModelOf(tree_.view->ItemAtRow(tree_.view->SelectedRow()))
                ->getColumnText("name"));
  // With Shift held a letter selects nothing.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "shift+a"}).exitStatus);
  tarvel::test::RunLoopFor(300);  // a selection by the letter would come within this time
  // Archive begins with A, so a letter that did select would have moved the selection off row 2.
  EXPECT_EQ(2, tree_.view->SelectedRow());
}

TEST_F(X11OutlineManagerTest, ARowDraggedOntoTheOtherOutlineReachesItsDropTarget) {
  LDragSource source(&window_);
  tree_.manager->setDragSource(&source);
  list_.view->RegisterForDraggedTypes({kOutlineViewRowPasteboardType});
  OutlineRowTarget target(&window_, FlavorIdForName("com.test.rows"));
  list_.manager->setDropTarget(&target);

  // Nothing is expanded in this test, so the tree shows Incoming, Done and Archive, and this is
  // row 2.
  const int archive = tree_.view->NumberOfRows() - 1;  // "Archive"
  const gfx::Point from = Root(*tree_.view, tree_.view->RectOfRow(archive));
  const gfx::Point to = Root(*list_.view, list_.view->RectOfRow(1));
  ASSERT_EQ(0, MouseMove(from));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
  // The press has to be handled before the pointer moves on, so that the drag starts from the
  // Archive row.
  ASSERT_TRUE(RunLoopUntil([&] { return tree_.view->SelectedRow() == archive; }));
  // The pointer travels in quarters instead of one jump, so motion is seen on the way while the
  // button is held. From x 100 to x 500 it stops at 200, 300, 400 and 500.
  for (int step = 1; step <= 4; ++step)
    ASSERT_EQ(0, MouseMove(gfx::Point{from.x + (to.x - from.x) * step / 4,
                                      from.y + (to.y - from.y) * step / 4}));
  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !target.dropped.empty(); }));
  EXPECT_EQ(std::vector<std::string>{"Archive"}, target.dropped);
  // The source and the target are locals of this test, while the managers live on in the fixture
  // until after TearDown. Both pointers are cleared before the objects go out of scope.
  list_.manager->setDropTarget(nullptr);
  tree_.manager->setDragSource(nullptr);
}

}  // namespace
