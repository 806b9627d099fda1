/*
 * Exercises LScrollWindow and LScrollView inside a parent that has a native window, at backing
 * scales 1 and 2. Page is the window under test: it counts its destructions, can paint itself red
 * and records the widths its content is arranged at, which shows how often and how wide a layout
 * ran. The fixture builds the parent, converts points to pixels and reads rendered pixels back.
 * Sizes go in as pixels and are mostly compared as points, so a missed conversion shows at scale
 * 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/window_services.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/fullscreen/title_bar_height.h"
#include "gui/layout/layout_cell.h"
#include "gui/scroll/embedded_window.h"
#include "gui/scroll/scroll_window.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// A cell of a fixed minimum size that records the widths it is arranged at.
class RecordingCell : public LGUILayoutCell {
 public:
  // The base class's width and height serve as the minimum size. Arrange does not touch them, so
  // they stay the same from one layout pass to the next.
  RecordingCell(int minWidth, int minHeight, std::vector<int>* widths) : widths_(widths) {
    width = minWidth;
    height = minHeight;
  }
  void Arrange(LWindow*, int, int, int w, int) override { widths_->push_back(w); }
  std::unique_ptr<LGUILayoutCell> Clone() const override {
    // A copy writes to the same list, so no pass is lost if the layout works on clones.
    return std::make_unique<RecordingCell>(width, height, widths_);
  }

 private:
  // Not owned: the list belongs to the Page and is shared with copies of the cell.
  std::vector<int>* widths_;
};

// A plain view that takes the keyboard focus.
class FocusableBox : public appkit::View {
 public:
  using appkit::View::View;
  bool AcceptsFirstResponder() override { return true; }
};

// The smallest concrete window: OnInit is pure in the base and has to be given a body. It counts
// destructions and can swap its background for red, which tells its pixels from the parent's.
class Page : public LScrollWindow {
 public:
  void OnInit() override {}
  void OnDestroy() override { ++destroyCount; }
  void PaintWindow(gfx::Canvas& canvas, const gfx::Rect& bounds) override {
    if (!paintRed) {
      LScrollWindow::PaintWindow(canvas, bounds);
      return;
    }
    canvas.SetFillColor(gfx::Color::FromRgba8(255, 0, 0));
    canvas.FillRect(bounds);
  }
  bool paintRed = false;
  // One row holding a cell of the given minimum size.
  void SetContent(int minWidth, int minHeight) {
    // Old rows go first, so repeated calls replace the content instead of adding to it. The
    // recorded widths are cleared last, and the list then holds just the passes that follow.
    layout.ClearRows();
    layout.BeginRow();
    layout.AddCell(std::make_unique<RecordingCell>(minWidth, minHeight, &arrangedWidths));
    layout.EndRow();
    arrangedWidths.clear();
  }
  std::vector<int> arrangedWidths;
  int destroyCount = 0;
};

class ScrollWindowTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    // The screen's scale has to be set before the window is created on it.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, GetParam()}});
    parent_.CreateNativeWindow(Px(600), Px(400), appkit::kWindowStyleTitled, false, nullptr);
    parent_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
  }
  void TearDown() override {
    parent_.Destroy();
    // Runs what is still posted, such as the ready command of a page. Pages are locals of the test
    // body and are gone before the parent is destroyed here. The screen then goes back to scale 1
    // so that later tests do not inherit this one's.
    runloop::Main().RunUntilIdle();
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    runloop::Main().ResetForTesting();
  }
  // Truncates, which loses nothing for whole points at the scales used here: 300 points are 300 or
  // 600 pixels.
  int Px(double points) const { return static_cast<int>(points * GetParam()); }
  // A scrolling page placed at (10, 10) with a visible area of 300 x 200 points.
  void MakeScrollingPage(Page& page) {
    // The flags must be set before Create, which decides by them whether the view gets a scroll
    // container.
    page.verticalScroll = page.horizontalScroll = true;
    page.Create(&parent_);
    page.LayoutScrollContent(Px(10), Px(10), Px(300), Px(200));
  }

  // The parent's rendered pixel at a point of `view` (flipped, from its top-left).
  gfx::Rgba8 PixelOf(appkit::View* view, gfx::Point local) {
    // Converting to nullptr gives window coordinates, which count up from the bottom, while
    // rendered rows count down from the top. In a content area 400 points high, y = 370 is 30
    // points from the top: row 30 at scale 1, row 60 at scale 2.
    const gfx::Point at = view->ConvertPointToView(local, nullptr);
    const double height = parent_.window->ContentRect().Height();
    return parent_.window->RenderContent().PixelAt(static_cast<int>(at.x * GetParam()),
                                                   static_cast<int>((height - at.y) * GetParam()));
  }

  RecordingWindow parent_;
};

TEST_P(ScrollWindowTest, WithoutScrollFlagsTheWindowsOwnClientSizeAndNoScrollView) {
  Page page;
  page.Create(&parent_);
  ASSERT_NE(nullptr, page.GetView());
  EXPECT_EQ(parent_.GetView(), page.GetView()->Superview());
  EXPECT_EQ(nullptr, page.scrollView);
  EXPECT_EQ(nullptr, page.ScrollViewObject().ScrollContainer());
  page.LayoutScrollContent(Px(20), Px(30), Px(250), Px(120));
  // Pixels went in and points come out, so the expected rectangle is the same at both scales.
  EXPECT_EQ(gfx::Rect(20, 30, 250, 120), page.GetView()->Frame());
  int w = 0, h = 0;
  page.GetClientSizePixels(&w, &h);
  int windowW = 0, windowH = 0;
  // The qualified call goes past the override, which gives the base class's own answer to compare
  // with.
  page.LWindow::GetClientSizePixels(&windowW, &windowH);
  EXPECT_EQ(Px(250), w);
  EXPECT_EQ(windowW, w);
  EXPECT_EQ(windowH, h);
}

TEST_P(ScrollWindowTest, ClientSizeAutoSizesAPageInItsOwnerAndAWindowThroughItsNativeWindow) {
  Page page;
  page.Create(&parent_);
  page.LayoutScrollContent(Px(20), Px(30), Px(250), Px(120));
  const gfx::Rect parentContent = parent_.window->ContentRect();
  SetClientSizeAuto(&page, Px(180), Px(90));
  // Only the size changes; the origin stays where LayoutScrollContent put it.
  EXPECT_EQ(gfx::Rect(20, 30, 180, 90), page.GetView()->Frame());
  EXPECT_EQ(parentContent, parent_.window->ContentRect()) << "the owner keeps its size";

  // The same call on a window with a native window of its own resizes that window's content area.
  SetClientSizeAuto(&parent_, Px(500), Px(300));
  EXPECT_EQ(gfx::Size(500, 300), parent_.window->ContentRect().size);
}

TEST_P(ScrollWindowTest, CreateBindsRegistersAndDestroyUndoesIt) {
  Page page;
  MakeScrollingPage(page);
  LCustomCocoaScrollView* container = page.ScrollViewObject().ScrollContainer();
  ASSERT_NE(nullptr, container);
  EXPECT_EQ(&page.ScrollViewObject(), page.scrollView);
  EXPECT_EQ(parent_.GetView(), container->Superview());
  EXPECT_EQ(page.GetView(), container->DocumentView());
  EXPECT_EQ(&page.ScrollViewObject(), container->llibScrollView());
  EXPECT_EQ(&parent_, page.ScrollOwner());
  EXPECT_EQ(&parent_, page.OwnerWindow());
  EXPECT_EQ(&page, WindowOfView(page.GetView()));
  // A reference to the manager's own list, so the search after Destroy looks at its state at that
  // time and not at an old copy.
  const auto& embedded = parent_.manager->embeddedWindows();
  EXPECT_NE(embedded.end(), std::find(embedded.begin(), embedded.end(), &page));
  EXPECT_EQ(parent_.charWidthPixels, page.charWidthPixels);
  EXPECT_EQ(gfx::Rect(10, 10, 300, 200), container->Frame());
  int x = 0, y = 0, w = 0, h = 0;
  page.ScrollViewObject().GetFrame(&x, &y, &w, &h);
  EXPECT_EQ(Px(10), x);
  // The parent has a native window of its own: y counts from the top of its title bar.
  EXPECT_EQ(Px(10) + GetWindowTitleBarHeight(parent_.GetView()), y);
  EXPECT_EQ(Px(300), w);
  EXPECT_EQ(Px(200), h);

  // The page is ready once the run loop delivered 'wrdy'; help goes to the owner.
  page.OnHelp(kCommandHelp);
  // The run loop has not run yet, so the help command must have been delivered directly, and to
  // the owner.
  EXPECT_EQ(std::vector<uint32_t>{kCommandHelp}, parent_.commands);

  LEmbeddedWindow::Destroy(page);
  EXPECT_EQ(1, page.destroyCount);
  EXPECT_EQ(nullptr, page.GetView());
  EXPECT_EQ(nullptr, page.scrollView);
  EXPECT_EQ(nullptr, page.ScrollOwner());
  EXPECT_EQ(embedded.end(), std::find(embedded.begin(), embedded.end(), &page));
  // With its page gone, no scroll container may be left among the parent's views.
  for (const auto& subview : parent_.GetView()->Subviews())
    EXPECT_EQ(nullptr, AsCustomScrollView(subview.get()));

  // Created again, it binds a new container.
  MakeScrollingPage(page);
  EXPECT_NE(nullptr, page.ScrollViewObject().ScrollContainer());
}

TEST_P(ScrollWindowTest, TallContentLaysOutTwiceNarrowerByOneScroller) {
  Page page;
  MakeScrollingPage(page);
  const int scroller = page.ScrollerWidthPixels();
  // The scroller measures 15 points, and its pixel width grows with the scale.
  EXPECT_EQ(Px(15), scroller);
  // The third case in numbers at scale 1: 400 x 100 content in a 300 x 200 frame is wider, so the
  // second pass loses 15 of its height and none of its width. The cell is given its minimum of 400
  // both times, and the document becomes 400 wide and 200 - 15 = 185 high.
  struct Case {
    int contentWidth, contentHeight;
    std::vector<int> widths;  // the widths the content was arranged at
    int documentWidth, documentHeight;
  } cases[] = {
      // Fits: one pass, the document stays the visible size.
      {Px(100), Px(150), {Px(280)}, Px(300), Px(200)},
      // Taller: again, narrower; the vertical scroller's room is not part of the document.
      {Px(100), Px(500), {Px(280), Px(280) - scroller}, Px(300) - scroller, Px(500)},
      // Wider (the content keeps its minimum width): again, lower only.
      {Px(400), Px(100), {Px(400), Px(400)}, Px(400), Px(200) - scroller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentHeight);
    page.SetContent(c.contentWidth, c.contentHeight);
    // The rectangle is smaller than the visible 300 x 200, so the widths the cells get (280) can
    // be told from the document's size (300).
    page.ArrangeControls(0, 0, Px(280), Px(180));
    EXPECT_EQ(c.widths, page.arrangedWidths);
    EXPECT_EQ(c.documentWidth, page.ScrollViewObject().GetContentWidth());
    EXPECT_EQ(c.documentHeight, page.ScrollViewObject().GetContentHeight());
    // Only the scroller the content needs shows.
    EXPECT_EQ(c.contentHeight > Px(200), page.ScrollViewObject().VerticalScrollerWidth());
    EXPECT_EQ(c.contentWidth > Px(300), page.ScrollViewObject().HorizontalScrollerHeight());
  }
}

TEST_P(ScrollWindowTest, LayoutScrollContentTakesTheShownScrollersFromTheClientSize) {
  Page page;
  MakeScrollingPage(page);
  page.SetContent(Px(100), Px(500));
  // Without this LayoutScrollContent would set the sizes but leave the controls alone, as it did
  // when the page was made.
  page.shown = true;
  page.LayoutScrollContent(Px(10), Px(10), Px(300), Px(200));
  // The layout made the document tall: the vertical scroller came and the second layout ran
  // with its width taken off.
  EXPECT_TRUE(page.ScrollViewObject().VerticalScrollerWidth());
  EXPECT_FALSE(page.ScrollViewObject().HorizontalScrollerHeight());
  int w = 0, h = 0;
  page.GetClientSizePixels(&w, &h);
  EXPECT_EQ(Px(300) - page.ScrollerWidthPixels(), w);
  EXPECT_EQ(Px(200), h);
  ASSERT_FALSE(page.arrangedWidths.empty());
  // The second layout starts from the reduced client width, and ArrangeControls, finding the
  // content too tall, takes off one scroller more. At scale 1 that is 300, then 285, then 270 for
  // the last pass.
  EXPECT_EQ(w - page.ScrollerWidthPixels(), page.arrangedWidths.back());
  EXPECT_EQ(Px(300) - page.ScrollerWidthPixels(), page.ScrollViewObject().GetVisibleWidth());
}

TEST_P(ScrollWindowTest, ContentSizeNeverBelowTheVisibleAreaAndScrollToKeepsX) {
  Page page;
  MakeScrollingPage(page);
  LScrollView& scroll = page.ScrollViewObject();
  // Smaller than the visible area on both axes, so the document keeps the full 300 x 200 and needs
  // no scroller.
  scroll.SetContentSize(Px(50), Px(60));
  EXPECT_EQ(Px(300), scroll.GetContentWidth());
  EXPECT_EQ(Px(200), scroll.GetContentHeight());
  EXPECT_FALSE(scroll.VerticalScrollerWidth());

  scroll.SetContentSize(Px(900), Px(800));
  EXPECT_EQ(Px(900), scroll.GetContentWidth());
  EXPECT_EQ(Px(800), scroll.GetContentHeight());
  EXPECT_TRUE(scroll.VerticalScrollerWidth());
  EXPECT_TRUE(scroll.HorizontalScrollerHeight());
  appkit::ClipView* clip = scroll.ScrollContainer()->ContentView();
  // The clip view takes points and is moved directly, which gives a horizontal offset that
  // ScrollTo must leave alone. ScrollTo takes pixels, so Px(40) ends at 40 points at both scales.
  clip->ScrollToPoint(gfx::Point{30, 0});
  scroll.ScrollTo(Px(40));
  EXPECT_EQ(30, clip->Bounds().X());
  EXPECT_EQ(40, clip->Bounds().Y());
}

TEST_P(ScrollWindowTest, SetDocumentSizeMovesTheContainerAndKeepsTheLargerSize) {
  Page page;
  MakeScrollingPage(page);
  LScrollView& scroll = page.ScrollViewObject();
  // The content is the wider of the two and the rectangle below the higher, so width and height
  // must each come from a different source.
  scroll.SetContentSize(Px(500), Px(100));
  scroll.SetDocumentSize(Px(5), Px(6), Px(200), Px(300));
  EXPECT_EQ(gfx::Rect(5, 6, 200, 300), scroll.ScrollContainer()->Frame());
  EXPECT_EQ(Px(500), scroll.GetContentWidth());
  EXPECT_EQ(Px(300), scroll.GetContentHeight());
}

TEST_P(ScrollWindowTest, RedrawWithSubviewsReachesEveryLevel) {
  auto child = std::make_shared<appkit::View>(gfx::Rect(0, 0, 50, 50));
  auto grandchild = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  child->AddSubview(grandchild);
  parent_.GetView()->AddSubview(child);
  // Drawing clears the redraw marks. The assertion after it makes sure of that, since a mark left
  // over from AddSubview would let the test pass without any call.
  parent_.window->Display();
  ASSERT_FALSE(grandchild->NeedsDisplay());
  LScrollWindow::RedrawWithSubviews(parent_.GetView());
  EXPECT_TRUE(parent_.GetView()->NeedsDisplay());
  EXPECT_TRUE(child->NeedsDisplay());
  EXPECT_TRUE(grandchild->NeedsDisplay());
}

TEST_P(ScrollWindowTest, OpacityFollowsATransparentParent) {
  Page plain, onTransparent;
  // Created before the parent is marked. Opacity is settled during Create, so this page shows the
  // default and the next one the effect of the mark.
  plain.Create(&parent_);
  EXPECT_TRUE(plain.GetView()->IsOpaque());
  // What counts is that the pointer is not null; the parent's address is just a convenient value.
  parent_.GetView()->SetAssociatedPointer(&kTransparentParentKey, &parent_);
  onTransparent.Create(&parent_);
  EXPECT_FALSE(onTransparent.IsOpaqueWindow());
  EXPECT_FALSE(onTransparent.GetView()->IsOpaque());
  parent_.GetView()->SetAssociatedPointer(&kTransparentParentKey, nullptr);
}

TEST_P(ScrollWindowTest, TheWindowPaintsItsViewAndLaysItselfOutWhenResized) {
  Page page;
  page.paintRed = true;
  page.Create(&parent_);
  // Small enough to fit at both scales, so a layout takes one pass and records one width.
  page.SetContent(40, 20);
  page.LayoutScrollContent(Px(20), Px(30), Px(100), Px(80));
  // The point (50, 40) is the middle of the 100 x 80 page, while (10, 10) in the parent lies above
  // and to the left of the page at (20, 30).
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), PixelOf(page.GetView(), {50, 40}));
  EXPECT_NE((gfx::Rgba8{255, 0, 0, 255}), PixelOf(parent_.GetView(), {10, 10}));
  // Not shown yet: resizing lays nothing out.
  EXPECT_EQ(std::vector<int>{}, page.arrangedWidths);
  page.shown = true;
  // The width goes from 100 to 150, so the view's frame changes and the page lays itself out. A
  // single recorded width shows that this layout did not start another.
  page.LayoutScrollContent(Px(20), Px(30), Px(150), Px(80));
  EXPECT_EQ(std::vector<int>{Px(150)}, page.arrangedWidths);
}

TEST_P(ScrollWindowTest, AScrollingPageStandsOnScreenWhereItsContainerIs) {
  Page page;
  MakeScrollingPage(page);
  int window[4], rect[4];
  LMacWindow::GetViewWindowScreenRect(parent_.GetView(), window);
  LMacWindow::GetViewWindowScreenRect(page.GetView(), rect);
  // The window's rectangle includes the title bar, while the container's position counts from the
  // content below it.
  const int contentTop = window[1] + GetWindowTitleBarHeight(parent_.GetView());
  EXPECT_EQ(window[0] + Px(10), rect[0]);
  EXPECT_EQ(contentTop + Px(10), rect[1]);
  // The right and bottom edges are the origin plus the size: 10 + 300 and 10 + 200.
  EXPECT_EQ(window[0] + Px(310), rect[2]);
  EXPECT_EQ(contentTop + Px(210), rect[3]);
}

TEST_P(ScrollWindowTest, DestroyingAPageTakesAwayTheFocusRingOfItsControl) {
  Page page;
  MakeScrollingPage(page);
  auto field = std::make_shared<FocusableBox>(gfx::Rect(20, 20, 100, 30));
  field->SetFocusRingType(appkit::FocusRingType::kExterior);
  page.GetView()->AddSubview(field);
  parent_.window->MakeKeyAndOrderFront();
  // Just outside the field's left edge.
  const gfx::Point ring{field->Frame().MinX() - 1.5, field->Frame().MidY()};
  // Converted while the page still has a view; after Destroy there is none to convert from, and
  // the same spot is then read through the parent.
  const gfx::Point ringInParent = page.GetView()->ConvertPointToView(ring, parent_.GetView());
  // Sampled before the field has the focus, so it can be compared both with the ring and with what
  // is left after the teardown.
  const gfx::Rgba8 background = PixelOf(page.GetView(), ring);
  ASSERT_TRUE(parent_.window->MakeFirstResponder(field.get()));
  EXPECT_NE(background, PixelOf(page.GetView(), ring));
  LEmbeddedWindow::Destroy(page);
  // When the focused view leaves the window, the window itself becomes the first responder.
  EXPECT_EQ(parent_.window.get(), parent_.window->FirstResponder());
  EXPECT_EQ(background, PixelOf(parent_.GetView(), ringInParent));
}

TEST_P(ScrollWindowTest, EmbedControlBindsOnceToAnExistingOrANewContainer) {
  LScrollView made;
  // An id below 1 brings a new container the size of the parent's view, along with a paint-control
  // document.
  made.EmbedControl(&parent_, 0);
  LCustomCocoaScrollView* container = made.ScrollContainer();
  ASSERT_NE(nullptr, container);
  EXPECT_EQ(parent_.GetView(), container->Superview());
  EXPECT_EQ(parent_.GetView()->Frame().size, container->Frame().size);
  ASSERT_NE(nullptr, made.DocumentView());
  EXPECT_STREQ("LCocoaPaintControlImpl", made.DocumentView()->ClassName());
  EXPECT_EQ(&parent_, made.OwnerWindow());

  // A toolkit view of the window can become the document; a plain view cannot.
  auto toolkitView = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 40, 40), &parent_);
  toolkitView->SetTag(12);
  parent_.GetView()->AddSubview(toolkitView);
  auto plainView = std::make_shared<appkit::View>(gfx::Rect(0, 0, 40, 40));
  plainView->SetTag(13);
  parent_.GetView()->AddSubview(plainView);
  // Refused because the view is not a toolkit view, and the earlier document has to stay in place.
  made.SetDocumentView(13);
  EXPECT_STREQ("LCocoaPaintControlImpl", made.DocumentView()->ClassName());
  made.SetDocumentView(12);
  // The object's own record and the container must agree on the new document.
  EXPECT_EQ(toolkitView.get(), made.DocumentView());
  EXPECT_EQ(toolkitView.get(), container->DocumentView());

  // A second object finds the container by id and binds to it; a bound one stays bound.
  container->SetTag(77);
  LScrollView found;
  // Binding makes the container report to `found` instead of `made`. When `made` is destroyed
  // later, it sees that the container no longer names it and leaves that pointer alone.
  found.EmbedControl(&parent_, 77);
  EXPECT_EQ(container, found.ScrollContainer());
  // An unbound object would make a new container for this id; a bound one ignores the call.
  found.EmbedControl(&parent_, 0);
  EXPECT_EQ(container, found.ScrollContainer());

  // Unbound objects do nothing.
  LScrollView unbound;
  unbound.SetContentSize(10, 10);
  unbound.ScrollTo(10);
  // Starting from 1 shows that GetFrame writes its outputs even when there is no container.
  int x = 1, y = 1, w = 1, h = 1;
  unbound.GetFrame(&x, &y, &w, &h);
  EXPECT_EQ(0, x + y + w + h);
  EXPECT_EQ(0, unbound.GetVisibleWidth());
  // Refused for want of a document view, although the container itself does lie in the parent's
  // view.
  EXPECT_FALSE(unbound.AttachScrollView(&parent_, container, nullptr));
}

// At scale 1 pixels and points are equal and a mix-up would go unnoticed, so each test also runs
// at scale 2.
INSTANTIATE_TEST_SUITE_P(Scales, ScrollWindowTest, ::testing::Values(1.0, 2.0));

}  // namespace
