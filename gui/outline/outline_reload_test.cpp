/*
 * Tests how the outline manager reloads its view without losing the selection: at once, queued to
 * the end of the current event, or as part of sorting. A counting view tells how often it was
 * reloaded, and a recording window shows which commands and control updates it got. Selections are
 * compared by row text, because the same node can stand in another row after a sort. Queued
 * reloads happen only when the main loop runs, so the tests change things between queueing and
 * running it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/outline_rows_for_testing.h"

namespace {

using tarvel::test::CountingOutlineView;
using tarvel::test::OutlineWindow;
using tarvel::test::RecordingWindow;
using tarvel::test::TextColumnsManager;
using Nodes = LCocoaOutlineViewManager::NodeArray;
using Texts = std::vector<std::string>;

constexpr int kSelectionCommand = 610;

// A window with rows "b", "c", "a" (in that order) and a selection-change command.
class OutlineReloadTest : public ::testing::Test {
 protected:
  OutlineReloadTest() : w_({"name", "size"}) {
    // The nodes are kept as shared pointers so that tests can name rows by node, whatever row they
    // are shown in.
    for (const char* text : {"b", "c", "a"})
      nodes_.push_back(w_.manager->Add(text)->treeNode()->shared_from_this());
    w_.view->SetAllowsMultipleSelection(true);
    w_.view->ReloadData();
    // Set after the first reload, and the reload count is taken last, so neither commands nor
    // reloads from the setup show up in a test.
    w_.manager->setSelectionChangeCommand(kSelectionCommand);
    reloadsBefore_ = w_.view->reloads;
  }
  int Reloads() const { return w_.view->reloads - reloadsBefore_; }
  Texts SelectedTexts() {
    Texts texts;
    // Goes through the rows from top to bottom, so the texts come in display order, not in the
    // order of selecting.
    for (int row : w_.view->SelectedRowIndexes())
      texts.push_back(w_.manager->ShownTexts()[static_cast<size_t>(row)]);
    return texts;
  }

  OutlineWindow w_;
  Nodes nodes_;  // b, c, a
  int reloadsBefore_ = 0;
};

TEST_F(OutlineReloadTest, FiveQueuedReloadsInOneEventMakeOneWithTheLastArrayGiven) {
  const int updatesBefore = w_.window.updateCount;
  w_.manager->queueReloadAndRestoreSelections(Nodes{nodes_[0]});
  w_.manager->queueReloadAndRestoreSelections(std::nullopt);
  // This array replaces the first one, and the calls without an array after it do not cancel it.
  w_.manager->queueReloadAndRestoreSelections(Nodes{nodes_[1], nodes_[2]});
  w_.manager->queueReloadAndRestoreSelections(std::nullopt);
  w_.manager->queueReloadAndRestoreSelections(std::nullopt);
  EXPECT_TRUE(w_.manager->reloadQueued());
  EXPECT_EQ(0, Reloads());  // nothing before the current event ends
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1, Reloads());
  EXPECT_FALSE(w_.manager->reloadQueued());
  // Only the last array counts: "b" from the first call is not selected.
  EXPECT_EQ((Texts{"c", "a"}), SelectedTexts());
  EXPECT_GT(w_.window.updateCount, updatesBefore);  // the window refreshed its controls
  EXPECT_TRUE(w_.window.commands.empty());          // but got no selection command
}

TEST_F(OutlineReloadTest, APendingReloadDoesNothingOnceAsyncIsInvalid) {
  w_.manager->queueReloadAndRestoreSelections(Nodes{nodes_[0]});
  // The reload was queued while this still held, so the flag has to be read when the block runs.
  w_.manager->setAsyncValid(false);
  const int updatesBefore = w_.window.updateCount;
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(0, Reloads());
  EXPECT_EQ(updatesBefore, w_.window.updateCount);
  EXPECT_TRUE(w_.view->SelectedRowIndexes().empty());
}

TEST_F(OutlineReloadTest, ReloadNowRunsTheQueuedReloadOnceAndOnlyIfQueuedWaitsForOne) {
  // With true, the call does nothing unless a reload is queued, and none is yet.
  w_.manager->ReloadAndRestoreSelectionsNow(true);
  EXPECT_EQ(0, Reloads());
  w_.manager->queueReloadAndRestoreSelections(Nodes{nodes_[2]});
  w_.manager->ReloadAndRestoreSelectionsNow(true);
  EXPECT_EQ(1, Reloads());
  EXPECT_EQ((Texts{"a"}), SelectedTexts());
  // The block posted by the queueing is still due, but its reload has been done already.
  runloop::Main().RunUntilIdle();  // the block finds no reload pending
  EXPECT_EQ(1, Reloads());
}

TEST(OutlineDeferredReloadTest, APendingReloadTouchesNeitherAGoneManagerNorAGoneWindow) {
  // The manager goes before the block runs.
  {
    OutlineWindow w({"name"});
    w.manager->Add("a");
    w.manager->queueReloadAndRestoreSelections(std::nullopt);
    w.manager.reset();  // (the view reloads once as it loses its data source)
    // Counted after the manager is gone, so the reload caused by losing the data source is not
    // taken for the queued one.
    const int reloads = w.view->reloads;
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(reloads, w.view->reloads);
    w.manager = std::make_shared<TextColumnsManager>(w.view.get(), &w.window, Texts{"name"});
  }
  // The window object is destroyed and deleted; the view and manager stay.
  auto window = std::make_unique<RecordingWindow>();
  window->CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
  // The test holds the view and the manager itself, so both outlive the window that the queued
  // block would refresh.
  auto view = std::make_shared<CountingOutlineView>(gfx::Rect(0, 0, 200, 100), window.get());
  window->GetView()->AddSubview(view);
  auto manager = std::make_shared<TextColumnsManager>(view.get(), window.get(), Texts{"name"});
  manager->Add("a");
  manager->queueReloadAndRestoreSelections(std::nullopt);
  window->Destroy();
  window.reset();
  const int reloads = view->reloads;
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(reloads + 1, view->reloads);  // the reload ran; the deleted window was not refreshed
  EXPECT_FALSE(manager->reloadQueued());
}

TEST_F(OutlineReloadTest, SortingKeepsTheSameNodesSelectedAndSendsNoSelectionCommand) {
  w_.view->setSortableHeader(true);
  w_.view->SelectRowIndexes({1, 2}, false);  // "c" and "a"
  // Selecting the rows above sent a command of its own, which must not count against the sort.
  w_.window.commands.clear();
  w_.view->SetSortDescriptors({appkit::SortDescriptor("name", true)});
  EXPECT_EQ((Texts{"a", "b", "c"}), w_.manager->ShownTexts());
  // The selection follows the nodes, which now stand in rows 0 and 2; keeping the old indexes 1
  // and 2 would have given "b" and "c".
  EXPECT_EQ((Texts{"a", "c"}), SelectedTexts());
  EXPECT_TRUE(w_.window.commands.empty());
  EXPECT_EQ("name", w_.manager->sortDescriptors().front().Key());

  w_.view->SetSortDescriptors({appkit::SortDescriptor("name", false)});
  EXPECT_EQ((Texts{"c", "b", "a"}), w_.manager->ShownTexts());
  EXPECT_EQ((Texts{"c", "a"}), SelectedTexts());
  EXPECT_FALSE(w_.manager->sortDescriptors().front().Ascending());

  // sortRows applies the stored descriptor to rows added since.
  w_.manager->Add("d");
  // Shows the added row before sorting; the stored order is descending by now, so "d" moves to the
  // top.
  w_.view->ReloadData();
  w_.manager->sortRows();
  EXPECT_EQ((Texts{"d", "c", "b", "a"}), w_.manager->ShownTexts());
  EXPECT_TRUE(w_.window.commands.empty());
}

TEST_F(OutlineReloadTest, WithoutASortableHeaderNothingIsSorted) {
  w_.view->SetSortDescriptors({appkit::SortDescriptor("name", true)});
  // The descriptor alone changes nothing, since this test does not make the header sortable.
  EXPECT_EQ((Texts{"b", "c", "a"}), w_.manager->ShownTexts());
}

TEST_F(OutlineReloadTest, UserSelectionChangesSendTheCommandAndReloadsDoNot) {
  w_.view->SelectRowIndexes({0}, false);
  EXPECT_EQ((std::vector<uint32_t>{kSelectionCommand}), w_.window.commands);
  EXPECT_FALSE(w_.manager->receivedSelectionChangeNotification());
  w_.window.commands.clear();
  w_.manager->reloadAndRestoreGivenSelections(Nodes{nodes_[2]});
  // The given nodes join the current selection rather than replace it: "b" was selected, "a" was
  // given, and both are selected after the reload.
  EXPECT_EQ((Texts{"b", "a"}), SelectedTexts());
  EXPECT_TRUE(w_.window.commands.empty());
  // The flag tells the two cases apart: false after the selection change above, true once a reload
  // has restored the selection.
  EXPECT_TRUE(w_.manager->receivedSelectionChangeNotification());
  // The current selection by default.
  w_.manager->reloadAndRestoreSelections();
  EXPECT_EQ((Texts{"b", "a"}), SelectedTexts());
  EXPECT_TRUE(w_.window.commands.empty());
}

}  // namespace
