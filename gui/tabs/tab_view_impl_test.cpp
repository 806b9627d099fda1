/*
 * Drives the tab control in a real window, partly by control id and partly on the view itself, and
 * checks selection, command order, page visibility and labels. The fixture gives each test a
 * window with an empty tab view, and the tests add their own tabs. The window records the commands
 * it is sent, while the fixture's handler notes which tab is selected at that moment, so a test
 * can tell a command sent before a change from one sent after it.
 */
#include "gui/tabs/tab_view_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_creation.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kTabsId = 40;

class TabViewImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
    // The tab view is looked up when a command arrives, so the handler can be set before the view
    // is created below.
    window_.onCommand = [this](RecordingWindow&, uint32_t) {
      selectedWhenSent.push_back(tabs()->getCurrentTab());
      return true;
    };
    CreateTabView(&window_, kTabsId, 10, 10, 300, 200);
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The cast is unchecked: kTabsId must still belong to the tab view made in SetUp.
  LCocoaTabViewImpl* tabs() {
    return static_cast<LCocoaTabViewImpl*>(window_.GetControlView(kTabsId));
  }
  void AddThree() {
    // The null entry ends the list, as no count is passed.
    const char* labels[] = {"General", "Audio", "Keys", nullptr};
    TabInsertTabs(&window_, kTabsId, labels);
  }

  RecordingWindow window_;
  // getCurrentTab() at each command, in order of arrival; a test clears it just before the change
  // it looks at.
  std::vector<int> selectedWhenSent;
};

TEST_F(TabViewImplTest, SelectTabClampsPastTheEndAndIgnoresNegativeAndEmpty) {
  TabSelect(&window_, kTabsId, 1);
  EXPECT_EQ(-1, TabGetCurrent(&window_, kTabsId)) << "no tabs: nothing happens";
  AddThree();
  struct Case {
    int index;
    int selected;
  };
  // Each case starts from the selection the one before it left. The 1 ahead of the -1 matters: a
  // negative index that wrongly chose the first or last tab would show as 0 or 2.
  for (const Case& c : {Case{7, 2}, Case{1, 1}, Case{-1, 1}, Case{3, 2}, Case{0, 0}}) {
    TabSelect(&window_, kTabsId, c.index);
    EXPECT_EQ(c.selected, TabGetCurrent(&window_, kTabsId)) << c.index;
  }
  // A missing view gives 0 where an empty one gives -1, so 0 alone does not prove that a first tab
  // is selected.
  EXPECT_EQ(0, TabGetCurrent(&window_, kTabsId + 1)) << "no tab view under the id";
}

TEST_F(TabViewImplTest, ChangesSendTheSelectingThenTheSelectedCommand) {
  AddThree();
  // Adding the tabs already selects the first one, so the list is emptied before the change under
  // test.
  window_.commands.clear();
  TabSelect(&window_, kTabsId, 2);
  EXPECT_TRUE(window_.commands.empty()) << "both commands -1: nothing is sent";

  tabs()->setSelectingCmd(500);
  TabSetSelectedCommand(&window_, kTabsId, 501);
  selectedWhenSent.clear();
  TabSelect(&window_, kTabsId, 0);
  EXPECT_EQ((std::vector<uint32_t>{500, 501}), window_.commands);
  // Tab 2 is still current when 500 arrives, and tab 0 is when 501 does.
  EXPECT_EQ((std::vector<int>{2, 0}), selectedWhenSent) << "before the change, then after it";
}

TEST_F(TabViewImplTest, PagesMoveInHiddenShowWithTheirTabAndLeaveWithIt) {
  auto elsewhere = std::make_shared<appkit::View>(gfx::Rect(0, 0, 50, 50));
  window_.GetView()->AddSubview(elsewhere);
  auto first = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  auto second = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  // The second page starts inside another view, so that inserting it has to move it.
  elsewhere->AddSubview(second);
  tabs()->addTab("One", first);
  // Inserting at 0 pushes "One" to index 1, and the selection stays with that tab instead of
  // passing to the new one.
  tabs()->insertTab("Zero", second, 0);

  EXPECT_EQ(tabs(), second->Superview()) << "taken out of the other view";
  EXPECT_TRUE(elsewhere->Subviews().empty());
  EXPECT_TRUE(second->IsHidden()) << "hidden until its tab shows";
  EXPECT_FALSE(first->IsHidden()) << "the first tab added was selected";
  // The same link is asked before and after the selection, so its answer has to follow the tab's
  // present state.
  const auto link = second->AssociatedObjectAs<LTabPageState>(&kTabStateKey);
  ASSERT_NE(nullptr, link);
  EXPECT_FALSE(link->IsPageSelected());
  tabs()->selectTab(0);
  EXPECT_FALSE(second->IsHidden());
  EXPECT_TRUE(first->IsHidden());
  EXPECT_TRUE(link->IsPageSelected());

  tabs()->setTab(1, "Renamed");
  char label[260];
  GetTabLabel(&window_, kTabsId, 1, label);
  EXPECT_STREQ("Renamed", label);
  EXPECT_EQ("Zero", tabs()->getTabLabel(0));
  EXPECT_EQ("", tabs()->getTabLabel(2));

  tabs()->removeTab(0);
  EXPECT_EQ(nullptr, second->Superview()) << "its page leaves with the tab";
  EXPECT_EQ(1, tabs()->count());
  EXPECT_EQ("Renamed", tabs()->getTabLabel(0));
}

// A tab view whose content is 30 points shorter than its frame.
class ShortContentTabView : public LCocoaTabViewImpl {
 public:
  using LCocoaTabViewImpl::LCocoaTabViewImpl;
  gfx::Rect ContentRect() const override {
    return gfx::Rect(0, 0, Frame().Width(), Frame().Height() - 30);
  }
};

// A frame 101 high with 30 taken off leaves a content height of 71; 101 - 71 = 30, and half of
// that is 15.
TEST(TabViewImplHeightTest, TabHeightIsHalfWhatTheContentLeavesOfTheFrame) {
  ShortContentTabView tabs(gfx::Rect(0, 0, 200, 101), 7, nullptr);
  EXPECT_EQ(15, tabs.getTabHeight());
  EXPECT_EQ(7, tabs.Tag());
  EXPECT_EQ(-1, tabs.selectingCmd());
  EXPECT_EQ(-1, tabs.selectedCmd());
}

}  // namespace
