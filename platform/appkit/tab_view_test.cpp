/*
 * Tests the tab view through its public interface: the delegate calls a selection makes, where
 * each way of selecting lands, how tabs and content are laid out, and what is drawn. The fixture
 * gives each of its tests a new tab view with items A, B and C and a delegate that logs its calls,
 * so those tests compare logs, labels and rectangles without a window. The drawing test opens a
 * window because it compares rendered pixels.
 */
#include "platform/appkit/tab_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Records what it is asked and told, as "should A", "will A", "did A".
class RecordingTabViewDelegate : public TabViewDelegate {
 public:
  // Logs the question first, then refuses just the item whose label equals refused, so a refused
  // selection still leaves its "should" entry.
  bool TabViewShouldSelectItem(TabView&, TabViewItem* item) override {
    events.push_back("should " + item->Label());
    return item->Label() != refused;
  }
  void TabViewWillSelectItem(TabView& tabView, TabViewItem* item) override {
    events.push_back("will " + item->Label());
    // Captures the selection during the call, which lets a test show that the change had not
    // happened yet.
    selectedWhenTold = tabView.SelectedTabViewItem();
  }
  void TabViewDidSelectItem(TabView&, TabViewItem* item) override {
    events.push_back("did " + item->Label());
  }
  std::vector<std::string> events;
  std::string refused;
  TabViewItem* selectedWhenTold = nullptr;
};

// The identifier differs from the label ("C" gets "C-id"), so a selection by identifier cannot
// succeed by matching the label.
std::shared_ptr<TabViewItem> MakeTabItem(const std::string& label) {
  auto item = std::make_shared<TabViewItem>(label + "-id");
  item->SetLabel(label);
  item->SetView(std::make_shared<View>());
  return item;
}

class TabViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tabs_ = std::make_shared<TabView>(gfx::Rect(0, 0, 300, 200));
    // Set before the items are added: adding the first one already selects it, and a test checks
    // that log.
    tabs_->SetDelegate(&delegate_);
    for (const char* label : {"A", "B", "C"})
      tabs_->AddTabViewItem(MakeTabItem(label));
  }
  std::string Selected() const {
    return tabs_->SelectedTabViewItem() ? tabs_->SelectedTabViewItem()->Label() : "none";
  }
  // Declared before tabs_ and so destroyed after it, since the tab view holds a plain pointer to
  // its delegate.
  RecordingTabViewDelegate delegate_;
  std::shared_ptr<TabView> tabs_;
};

TEST_F(TabViewTest, SelectionAsksFirstAndTellsBeforeAndAfterTheChange) {
  // The first item added was selected through the delegate.
  EXPECT_EQ((std::vector<std::string>{"should A", "will A", "did A"}), delegate_.events);
  delegate_.events.clear();

  tabs_->SelectTabViewItemAtIndex(2);
  EXPECT_EQ((std::vector<std::string>{"should C", "will C", "did C"}), delegate_.events);
  EXPECT_EQ("A", delegate_.selectedWhenTold->Label());  // will-select comes before the change
  EXPECT_EQ("C", Selected());
  EXPECT_TRUE(tabs_->TabViewItemAtIndex(0)->GetView()->IsHidden());
  EXPECT_FALSE(tabs_->TabViewItemAtIndex(2)->GetView()->IsHidden());

  // A refusal keeps the selection and tells nothing.
  delegate_.events.clear();
  delegate_.refused = "B";
  tabs_->SelectPreviousTabViewItem();
  EXPECT_EQ((std::vector<std::string>{"should B"}), delegate_.events);
  EXPECT_EQ("C", Selected());
  EXPECT_FALSE(tabs_->TabViewItemAtIndex(2)->GetView()->IsHidden());
  EXPECT_TRUE(tabs_->TabViewItemAtIndex(1)->GetView()->IsHidden());
}

TEST_F(TabViewTest, SelectsByEveryRoadAndStopsAtTheEnds) {
  struct Step {
    void (*select)(TabView&);
    const char* expected;
  };
  // The steps share one tab view and each starts from the selection the last one left, so their
  // order matters: the first goes from A to C, the second must stay on C.
  const Step steps[] = {
      {[](TabView& t) { t.SelectLastTabViewItem(); }, "C"},
      {[](TabView& t) { t.SelectNextTabViewItem(); }, "C"},  // nothing after the last
      {[](TabView& t) { t.SelectPreviousTabViewItem(); }, "B"},
      {[](TabView& t) { t.SelectFirstTabViewItem(); }, "A"},
      {[](TabView& t) { t.SelectPreviousTabViewItem(); }, "A"},  // nothing before the first
      {[](TabView& t) { t.SelectTabViewItemWithIdentifier("C-id"); }, "C"},
      {[](TabView& t) { t.SelectTabViewItemAtIndex(7); }, "C"},  // no such item
      {[](TabView& t) { t.SelectTabViewItem(t.TabViewItemAtIndex(1)); }, "B"},
  };
  for (const Step& step : steps) {
    step.select(*tabs_);
    EXPECT_EQ(step.expected, Selected());
  }
  // Removing the selected item passes the selection on; the removed item's view leaves.
  std::shared_ptr<TabViewItem> b = tabs_->TabViewItemAtIndex(1)->shared_from_this();
  // The shared pointer b keeps the item alive once the tab view lets go of it, so it can still be
  // examined. B was at index 1; C moves into that index and takes the selection.
  tabs_->RemoveTabViewItem(b.get());
  EXPECT_EQ(nullptr, b->GetView()->Superview());
  EXPECT_EQ(nullptr, b->GetTabView());
  EXPECT_EQ("C", Selected());
  EXPECT_EQ(2, tabs_->NumberOfTabViewItems());
}

TEST_F(TabViewTest, TabsAreTheirLabelsInTheViewsFontPlusPaddingAndTheContentSitsBelow) {
  TabViewItem* a = tabs_->TabViewItemAtIndex(0);
  a->SetLabel("A much longer label");
  const double small = a->SizeOfLabel();
  EXPECT_GT(small, 0);
  // Padding counts once on each side: a label 100 points wide makes a tab of 100 + 2 * 12 = 124.
  EXPECT_EQ(small + 2 * TabView::kTabLabelPadding, tabs_->TabRect(0).Width());
  tabs_->SetFont(gfx::Font::SystemFont(26));
  EXPECT_GT(a->SizeOfLabel(), 1.8 * small);

  const gfx::Rect content = tabs_->ContentRect();
  EXPECT_GE(content.Y(), tabs_->TabRect(0).MaxY());
  EXPECT_EQ(content, a->GetView()->Frame());
  tabs_->SetTabViewType(TabViewType::kNoTabsNoBorder);
  EXPECT_EQ(tabs_->Bounds(), tabs_->ContentRect());
  EXPECT_EQ(tabs_->Bounds(), a->GetView()->Frame());
  EXPECT_TRUE(tabs_->TabRect(0).IsEmpty());
}

TEST(TabViewDrawingTest, TypeSixDrawsNoTabsAndNoBorder) {
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 300, 200), kWindowStyleTitled);
  window->MakeKeyAndOrderFront();
  const double s = window->BackingScaleFactor();
  // Rendered before the tab view is added, as the baseline for the comparisons below.
  const gfx::Image empty = window->RenderContent();
  auto tabs = std::make_shared<TabView>(gfx::Rect(0, 0, 300, 200));
  window->ContentView()->AddSubview(tabs);
  tabs->AddTabViewItem(MakeTabItem("General"));
  tabs->AddTabViewItem(MakeTabItem("Advanced"));

  // The pixels of the whole tab view that differ from the empty window (the items' views draw
  // nothing).
  auto changedPixels = [&](const gfx::Image& image) {
    // Takes one sample per point, not per pixel, and scales the position: at a factor of 2, point
    // (10, 20) reads pixel (20, 40). Each differing sample adds 1.
    int changed = 0;
    for (double y = 0; y < 200; ++y)
      for (double x = 0; x < 300; ++x)
        changed += image.PixelAt(static_cast<int>(x * s), static_cast<int>(y * s)) !=
                   empty.PixelAt(static_cast<int>(x * s), static_cast<int>(y * s));
    return changed;
  };
  // Shows that the comparison does notice drawn tabs; without it the zero expected below would
  // prove little.
  EXPECT_GT(changedPixels(window->RenderContent()), 0);
  tabs->SetTabViewType(TabViewType::kNoTabsNoBorder);
  EXPECT_EQ(0, changedPixels(window->RenderContent()));
  window->Close();
  runloop::Main().RunUntilIdle();
}

}  // namespace
}  // namespace appkit
