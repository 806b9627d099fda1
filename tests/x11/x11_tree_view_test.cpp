/*
 * Clicks a row's check box in a tree view on a real X server and follows the effect through the
 * layers: the command sent to the window, the row's model, the unchanged selection and the pixels
 * on the screen. The fixture builds a small tree, checks and selects one row from code, and waits
 * until the window is drawn and focused. The test then turns the box's bounds into a root pixel,
 * clicks there and compares screenshots from before and after.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/treeview/tree_view_check_button.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/tree_view_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;

constexpr uint32_t kCheckStateCommand = 730;

// A 16-point square of one colour, to tell the item kinds apart.
std::shared_ptr<const gfx::Image> SquareOf(uint8_t r, uint8_t g, uint8_t b) {
  // Four bytes per pixel, 16 * 16 * 4 = 1024 in all, with alpha 255 for opaque; one row takes 64
  // bytes.
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16 * 16; ++i)
    pixels.insert(pixels.end(), {r, g, b, 255});
  return std::make_shared<const gfx::Image>(
      gfx::Image::FromPixels(pixels.data(), 16, 16, 16 * 4, gfx::Image::PixelFormat::kRgba8));
}

// A window with a tree view whose rows carry check boxes and images, shown on a server of the
// test's own.
class X11TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp with presenter_ still null. TearDown runs all the same and takes the
    // null to mean that there is nothing to undo.
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    presenter_ = appkit::X11Presenter::Shared();
    const double s = presenter_->Screens().Scale();
    window_.CreateNativeWindow(static_cast<int>(360 * s), static_cast<int>(240 * s),
                               appkit::kWindowStyleTitled, false, nullptr);
    window_.SetTitle("Tree");
    tree_ =
        tarvel::test::AddTreeView(window_, 60, gfx::Rect(10, 10, 340, 220), kTreeFlagCheckBoxes);
    LCocoaTreeViewManager& m = *tree_.manager;
    // The order matters: the items below refer to these images by number, 0 for the folders, 1 for
    // the entries and 2 for the selected look of two entries.
    for (const auto& image :
         {SquareOf(230, 170, 40), SquareOf(60, 110, 220), SquareOf(40, 170, 80)}) {
      const LOutlineViewImageRecord record{image, 0};
      m.setIcon(&record);
    }
    m.setCheckStateChangeCommand(static_cast<int>(kCheckStateCommand));
    // The rows come out in tree order: Projects 0, Interview notes 1, Board meeting 2, Archive 3,
    // Last year 4, Budget call 5. The test relies on these numbers.
    appkit::TreeNode* projects = m.addItemLast("Projects", nullptr, 0, 0);
    interview_ = m.addItemLast("Interview notes", projects, 1, 0);
    appkit::TreeNode* board = m.addItemLast("Board meeting", projects, 1, 0);
    appkit::TreeNode* archive = m.addItemLast("Archive", nullptr, 0, 0);
    appkit::TreeNode* year = m.addItemLast("Last year", archive, 0, 0);
    m.addItemLast("Budget call", year, 1, 0);
    for (appkit::TreeNode* item : {interview_, board})
      m.setSelectedImage(2, item);
    m.changeCheckState(m.getItemIndex(board), true);
    m.selectItem(board);
    ASSERT_TRUE(window_.ShowAsChild(nullptr, 2, true));
    ASSERT_TRUE(RunLoopUntil([&] { return !window_.window->DisplayedContent().IsEmpty(); }));
    ASSERT_TRUE(RunLoopUntil([&] { return presenter_->HoldsFocus(); }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
    // Drops whatever the steps above may have sent, such as the check made from code, so that the
    // test compares the click's commands alone.
    window_.commands.clear();
  }
  void TearDown() override {
    if (!presenter_)
      return;
    tree_.manager->setAsyncValid(false);
    window_.Destroy();
    // Work still queued runs here, while window_ and tree_ are alive, and not after the fixture is
    // gone.
    runloop::Main().RunUntilIdle();
  }

  // The root pixel at the middle of a rectangle of a view.
  gfx::Point Root(const appkit::View& view, const gfx::Rect& rect) {
    // Goes from the view's coordinates to the window's (nullptr as the target) and then to the
    // screen's; the presenter turns those into root pixels.
    const gfx::Rect screen =
        window_.window->ConvertRectToScreen(view.ConvertRectToView(rect, nullptr));
    const gfx::Rect root = presenter_->Screens().RootPixelsFromScreenRect(screen);
    return gfx::Point{root.MidX(), root.MidY()};
  }
  // The check box in the first cell of the row.
  LCocoaTreeViewCheckButton* BoxOfRow(int row) {
    appkit::View* cell = tree_.view->ViewAtColumnRow(0, row, false);
    // A row without a cell gives an empty list, so the answer is null, as it is for a cell without
    // a check box. The caller does not own the box.
    for (const auto& subview :
         cell ? cell->Subviews() : std::vector<std::shared_ptr<appkit::View>>())
      if (LCocoaTreeViewCheckButton* box = AsTreeViewCheckButton(subview.get()))
        return box;
    return nullptr;
  }

  appkit::X11Presenter* presenter_ = nullptr;
  tarvel::test::RecordingWindow window_;
  tarvel::test::TreeViewParts tree_;
  appkit::TreeNode* interview_ = nullptr;
};

TEST_F(X11TreeViewTest, AClickOnARowsCheckBoxChecksItAndSendsTheCheckCommand) {
  const int row = tree_.manager->getItemIndex(interview_);
  ASSERT_EQ(1, row);
  EXPECT_EQ(6, tree_.view->NumberOfRows());
  LCocoaTreeViewCheckButton* box = BoxOfRow(row);
  ASSERT_NE(nullptr, box);
  EXPECT_FALSE(tree_.manager->isRowChecked(row));
  EXPECT_TRUE(tree_.manager->isRowChecked(2));  // Board meeting, checked from code

  const gfx::Point at = Root(*box, box->Bounds());
  // Taken before the click, since it is the picture the checked box is compared with.
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(before.Empty());
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(at.x, at.y));
  ASSERT_TRUE(RunLoopUntil([&] { return !window_.commands.empty(); }));
  EXPECT_EQ(std::vector<uint32_t>{kCheckStateCommand}, window_.commands);
  EXPECT_TRUE(LCocoaOutlineViewManager::rowModelOf(interview_)->checkboxState());
  EXPECT_TRUE(tree_.manager->isRowChecked(row));
  EXPECT_EQ(2, tree_.view->SelectedRow());  // the click went to the box, not to the row

  // The box shows its mark: its pixels changed on the server.
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the checked box shown on the server";
  const tarvel::test::Screenshot after = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(after.Empty());
  // Counts the differing pixels in a 9 by 9 square, 81 in all, around the clicked point; a single
  // one is enough to pass.
  int changed = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = static_cast<int>(at.x) + dx, y = static_cast<int>(at.y) + dy;
      changed += before.At(x, y) != after.At(x, y);
    }
  EXPECT_GT(changed, 0);
  ASSERT_EQ(0, tarvel::test::RunProgram({"import", "-silent", "-window", "root",
                                         tarvel::test::ScreenshotPath("tree.png")})
                   .exitStatus);
}

}  // namespace
