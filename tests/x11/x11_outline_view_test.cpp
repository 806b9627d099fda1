/*
 * Drives two plain outline views, each with its own test client, through clicks, a key and a drag
 * sent by the X server. A client serves its view as data source and delegate, and its "told" list
 * records what the view reported, which is how the drag and the drop are checked. The one test is
 * a chain: the row numbers of each step rest on the rows opened before it. Positions are worked
 * out from the view's current frames just before they are used, and after input the run loop turns
 * until the effect is visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/outline_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/outline_client_for_testing.h"
#include "tests/support/testing_views.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::NameOf;
using tarvel::test::OutlineTestClient;
using tarvel::test::OutlineTestNode;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Two outline views side by side in one window on the server, driven by the server's own input
// (xdotool): the table engine that list and tree views share.
class X11OutlineViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    window_ = std::make_shared<Window>(gfx::Rect(200, 200, 520, 220), kWindowStyleTitled);
    window_->SetTitle("Outlines");
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 520, 220));
    // An opaque white fill behind both outlines.
    content->fill = gfx::Color{1, 1, 1, 1};
    window_->SetContentView(content);
    left_ = MakeOutline(leftClient_, gfx::Rect(10, 10, 240, 200));
    right_ = MakeOutline(rightClient_, gfx::Rect(270, 10, 240, 200));
    // Only the right outline is registered for the row type, so it is the one that takes the drop.
    right_->RegisterForDraggedTypes({tarvel::test::kOutlineRowType});
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override {
    // A skipped SetUp leaves no window, and TearDown still runs.
    if (window_)
      window_->Close();
  }
  std::shared_ptr<OutlineView> MakeOutline(OutlineTestClient& client, const gfx::Rect& frame) {
    auto scroll = std::make_shared<ScrollView>(frame);
    scroll->SetBorderType(BorderType::kLineBorder);
    auto outline = std::make_shared<OutlineView>();
    auto column = std::make_shared<TableColumn>("name");
    column->SetTitle("Name");
    column->SetWidth(220);
    outline->AddTableColumn(column);
    scroll->SetDocumentView(outline);
    window_->ContentView()->AddSubview(scroll);
    // The client is passed by address and belongs to the fixture. Rows added to its root later
    // show up only after ReloadData.
    outline->SetDelegate(&client);
    outline->SetDataSource(&client);
    return outline;
  }
  X11Presenter& Presenter() { return *X11Presenter::Shared(); }
  // The root pixel of a point in the outline's own coordinates.
  gfx::Point RootPixel(OutlineView& outline, gfx::Point local) {
    const double s = Presenter().Screens().Scale();
    const gfx::Rect content =
        Presenter().Screens().RootPixelsFromScreenRect(window_->ContentRect());
    // A null target view converts to window coordinates, whose y counts from the bottom, while
    // root pixels count from the top.
    const gfx::Point base = outline.ConvertPointToView(local, nullptr);
    // The y is turned over within the content height before scaling. With a height of 220, a base
    // y of 200 lies 20 points below the top, which is 40 pixels at scale 2.
    return gfx::Point{content.X() + base.x * s,
                      content.Y() + (window_->ContentRect().Height() - base.y) * s};
  }
  gfx::Point RowPixel(OutlineView& outline, int row) {
    // A point in the row's first cell, 10 points in from its left edge, at half its height.
    const gfx::Rect cell = outline.FrameOfCellAtColumnRow(0, row);
    return RootPixel(outline, {cell.X() + 10, cell.MidY()});
  }
  // The shift is in root pixels, not in points, because it is applied after the conversion.
  static gfx::Point Shifted(gfx::Point p, double dx) { return gfx::Point{p.x + dx, p.y}; }
  bool Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv).exitStatus == 0;
  }
  bool MoveTo(gfx::Point p) {
    return Xdotool({"mousemove", "--sync", std::to_string(static_cast<int>(p.x)),
                    std::to_string(static_cast<int>(p.y))});
  }
  std::vector<std::string> RowNames(OutlineView& outline) {
    std::vector<std::string> names;
    for (int row = 0; row < outline.NumberOfRows(); ++row)
      names.push_back(NameOf(outline.ItemAtRow(row)));
    return names;
  }
  std::string SelectedName(OutlineView& outline) {
    // A negative row means that nothing is selected. It gives an empty name, so ItemAtRow is not
    // asked for such a row.
    return outline.SelectedRow() < 0 ? "" : NameOf(outline.ItemAtRow(outline.SelectedRow()));
  }

  std::shared_ptr<Window> window_;
  OutlineTestClient leftClient_, rightClient_;
  std::shared_ptr<OutlineView> left_, right_;
};

TEST_F(X11OutlineViewTest, DisclosureClicksTypeSelectAndARowDraggedToTheOtherOutline) {
  // Gives Animals with Birds and Cats below it, Birds with Blackbird and Buzzard, and Bees next to
  // Animals.
  auto animals = OutlineTestNode("Animals", {"Birds", "Cats"});
  animals->ChildNodes()[0]->AppendChild(OutlineTestNode("Blackbird"));
  animals->ChildNodes()[0]->AppendChild(OutlineTestNode("Buzzard"));
  leftClient_.root->AppendChild(animals);
  leftClient_.root->AppendChild(OutlineTestNode("Bees"));
  left_->ReloadData();
  rightClient_.root->AppendChild(OutlineTestNode("Garden"));
  right_->ReloadData();
  ASSERT_TRUE(RunLoopUntil([&] { return !window_->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return Presenter().HoldsFocus(); }));

  // Clicks on the disclosure triangles open two levels.
  auto clickTriangle = [&](int row) {
    // The frame is asked for at each click, because opening a row moves those below it.
    const gfx::Rect t = left_->FrameOfOutlineCellAtRow(row);
    const gfx::Point p = RootPixel(*left_, {t.MidX(), t.MidY()});
    return tarvel::test::ClickAtRootPixel(p.x, p.y);
  };
  ASSERT_TRUE(clickTriangle(0));
  // Opening Animals adds Birds and Cats to the two top rows. The wait matters for the next click
  // too, since row 1 is Birds only from now on. Opening Birds then adds two more, which makes six.
  ASSERT_TRUE(RunLoopUntil([&] { return left_->NumberOfRows() == 4; }));
  ASSERT_TRUE(clickTriangle(1));
  ASSERT_TRUE(RunLoopUntil([&] { return left_->NumberOfRows() == 6; }));
  EXPECT_EQ(RowNames(*left_),
            (std::vector<std::string>{"Animals", "Birds", "Blackbird", "Buzzard", "Cats", "Bees"}));

  // Typing "b" after a click on Animals selects the next row beginning with B.
  const gfx::Point animalsPixel = RowPixel(*left_, 0);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(animalsPixel.x, animalsPixel.y));
  // The selection must have reached Animals before the key is sent, because the search for "b"
  // goes on from the selected row.
  ASSERT_TRUE(RunLoopUntil([&] { return SelectedName(*left_) == "Animals"; }));
  ASSERT_TRUE(Xdotool({"key", "b"}));
  ASSERT_TRUE(RunLoopUntil([&] { return SelectedName(*left_) == "Birds"; }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the selection shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i48-outline.png")})
                   .exitStatus);

  // Bees dragged onto the other outline reaches it as a drop inside the program.
  ASSERT_TRUE(MoveTo(RowPixel(*left_, 5)));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  // A small move with the button held, still beside the start, so that the drag begins from Bees,
  // which is row 5 now that both levels are open.
  ASSERT_TRUE(MoveTo(Shifted(RowPixel(*left_, 5), 12)));
  ASSERT_TRUE(MoveTo(RowPixel(*right_, 0)));
  // One more move inside the target row gives the right outline motion over it before the button
  // is released.
  ASSERT_TRUE(MoveTo(Shifted(RowPixel(*right_, 0), 4)));
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(RunLoopUntil([&] {
    return std::find(rightClient_.told.begin(), rightClient_.told.end(), "dropped Bees") !=
           rightClient_.told.end();
  }));
  // No wait is needed, as a drag is reported before its drop. The search compares whole strings,
  // so the space at the end of the text counts.
  EXPECT_NE(std::find(leftClient_.told.begin(), leftClient_.told.end(), "drag Bees "),
            leftClient_.told.end());
}

}  // namespace
}  // namespace appkit
