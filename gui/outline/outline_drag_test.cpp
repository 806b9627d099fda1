/*
 * Tests dragging onto and between outline views. The drop tests fill the shared drag pasteboard
 * and move a destination tracker over a window themselves, so they can choose whether the drag
 * comes from this program. The row test instead posts mouse events and lets a whole drag run from
 * one window's outline to another's. RowDropTarget records what reaches it, and the outline's
 * manager decides whether anything does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_row_model.h"
#include "platform/appkit/dragging_destination_tracker.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/drag_recorders_for_testing.h"
#include "tests/support/outline_rows_for_testing.h"

namespace {

using tarvel::test::OutlineWindow;
using tarvel::test::RecordingDragSource;

constexpr int kDragStartCommand = 720;

// A drop target that takes files and dragged rows, and records what it was given.
class RowDropTarget : public LDropTarget {
 public:
  using LDropTarget::LDropTarget;
  // Takes both kinds whatever format the target was built with, so a refusal in these tests does
  // not come from here.
  bool AcceptsFlavor(uint32_t flavor) override {
    return flavor == kFlavorFiles || flavor == FlavorIdForName(kOutlineViewRowPasteboardType);
  }
  void OnDragOver(gfx::Point) override { ++overs; }
  void OnDrop(uint32_t, const LDropData& data, gfx::Point) override {
    // Files leave only a marker, while a row leaves its text, so the record tells which kind of
    // data came.
    dropped.push_back(data.files ? "files" : std::string(data.bytes));
  }
  int overs = 0;
  std::vector<std::string> dropped;
};

// The drag pasteboard holding one file, or one dragged row with its text.
appkit::Pasteboard& DragPasteboard(bool file) {
  // The named pasteboard is shared by all the tests in the process, so what an earlier drag left
  // is cleared first.
  appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag);
  (void)pasteboard.ClearContents();
  auto item = std::make_shared<appkit::PasteboardItem>();
  if (file)
    item->SetData(appkit::kPasteboardTypeFileUrl, appkit::FileUrlFromPath("/tmp/take.wav"));
  else
    item->SetString(kOutlineViewRowPasteboardType, "row text");
  pasteboard.WriteObjects({item});
  return pasteboard;
}

TEST(OutlineDropTest, OtherProgramsFilesNeedTheFileFormatWhileOurRowsReachAnyTarget) {
  struct Case {
    const char* name;
    bool fromUs;
    bool file;
    uint32_t format;
    // What the target should have received; an empty list means that the drag is refused.
    std::vector<std::string> dropped;
  } cases[] = {
      {"a file from elsewhere, file target", false, true, kFlavorFiles, {"files"}},
      {"a file from elsewhere, other target", false, true, FlavorIdForName("com.test.x"), {}},
      {"our row, other target", true, false, FlavorIdForName("com.test.x"), {"row text"}},
      {"our row, file target", true, false, kFlavorFiles, {"row text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutlineWindow w({"name"});
    // Both types are registered in each case, so a refusal cannot be put down to a type the view
    // never asked for.
    w.view->RegisterForDraggedTypes(
        {appkit::kPasteboardTypeFileUrl, kOutlineViewRowPasteboardType});
    RowDropTarget target(&w.window, c.format);
    w.manager->setDropTarget(&target);
    auto source = std::make_shared<LCocoaOutlineViewImpl>(gfx::Rect(0, 0, 10, 10), &w.window);
    // The source is what marks a drag as ours: an outline view of this program, or null for a drag
    // from elsewhere.
    appkit::DraggingDestinationTracker tracker(DragPasteboard(c.file),
                                               c.fromUs ? source.get() : nullptr,
                                               appkit::NextDraggingSequenceNumber());
    const gfx::Point at = appkit::WindowPointFromTopLeft(*w.window.window, {60, 80});
    const appkit::DragOperation over =
        tracker.MoveTo(*w.window.window, at, appkit::kDragOperationCopy);
    // A drop is tried only if the move was accepted, as when a user lets go over a place that
    // refuses the drag.
    const appkit::DragOperation dropped = over ? tracker.Drop() : appkit::kDragOperationNone;
    const bool taken = !c.dropped.empty();
    EXPECT_EQ(taken ? appkit::kDragOperationCopy : appkit::kDragOperationNone, dropped);
    EXPECT_EQ(c.dropped, target.dropped);
    // The number of drag-over calls is left open; what counts is that an accepted drag makes at
    // least one and a refused drag makes none.
    EXPECT_EQ(taken ? 1 : 0, target.overs > 0 ? 1 : 0);
    // The target is destroyed before the window and its manager, so the manager has to let go of
    // it first.
    w.manager->setDropTarget(nullptr);
  }
}

TEST(OutlineDropTest, WithoutADropTargetEveryDropIsRefused) {
  OutlineWindow w({"name"});
  w.view->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});
  appkit::Pasteboard& pasteboard = DragPasteboard(true);
  appkit::DraggingDestinationTracker tracker(pasteboard, nullptr,
                                             appkit::NextDraggingSequenceNumber());
  const gfx::Point at = appkit::WindowPointFromTopLeft(*w.window.window, {60, 80});
  EXPECT_EQ(appkit::kDragOperationNone,
            tracker.MoveTo(*w.window.window, at, appkit::kDragOperationCopy));
  // The tracker has already been refused, so the two later steps are called directly to show that
  // each of them refuses by itself as well.
  appkit::DraggingInfo info(w.window.window.get(), at, &pasteboard, w.view.get(),
                            appkit::kDragOperationCopy, appkit::NextDraggingSequenceNumber());
  EXPECT_FALSE(w.manager->PrepareForDragOperation(*w.view, info));
  EXPECT_FALSE(w.manager->PerformDragOperation(*w.view, info));
}

TEST(OutlineRowDragTest, ARowDraggedToAnotherOutlineReachesItsDropTarget) {
  OutlineWindow from({"name"}, 40, gfx::Rect(10, 10, 180, 200));
  OutlineWindow to({"name"}, 41, gfx::Rect(10, 10, 180, 200));
  // The windows lie side by side, at 0 to 400 and 500 to 900 across, so a screen point belongs to
  // one of them at most.
  from.window.SetWindowFrame(0, 0, 400, 300);
  to.window.SetWindowFrame(500, 0, 400, 300);
  for (const char* text : {"first", "second"})
    from.manager->Add(text);
  from.view->ReloadData();
  RecordingDragSource source(&from.window);
  from.manager->setDragSource(&source);
  from.manager->setDragStartCommand(kDragStartCommand);
  to.view->RegisterForDraggedTypes({kOutlineViewRowPasteboardType});
  // The format is neither files nor the row type, yet the row must arrive, because it comes from
  // this program.
  RowDropTarget target(&to.window, FlavorIdForName("com.test.x"));
  to.manager->setDropTarget(&target);

  appkit::Window& window = *from.window.window;
  const gfx::Rect second = from.view->RectOfRow(1);
  // A null view means window coordinates, which is what the posted mouse events take.
  const gfx::Point press =
      from.view->ConvertPointToView(gfx::Point{second.MidX(), second.MidY()}, nullptr);
  // The mouse events all go to the window where the button went down, so the point over the other
  // window is converted through the screen into the first window's coordinates, where it lies
  // outside its frame.
  const gfx::Point there = window.ConvertPointFromScreen(to.window.window->ConvertPointToScreen(
      appkit::WindowPointFromTopLeft(*to.window.window, {60, 80})));
  appkit::PostMouseDown(window, press);  // selects the row the drag takes
  // A short move of 10 points, then the long one to the other window.
  appkit::PostMouseDrag(window, gfx::Point{press.x + 10, press.y});
  appkit::PostMouseDrag(window, there);
  appkit::PostMouseUp(window, there);
  runloop::Main().RunUntilIdle();

  EXPECT_EQ(std::vector<std::string>{"second"}, target.dropped);
  EXPECT_EQ(std::vector<uint32_t>{kDragStartCommand}, from.window.commands);
  // The dragged view is still known after the drag, unlike the session and the items checked next.
  EXPECT_EQ(from.view.get(), LCocoaOutlineViewManager::draggedView());
  EXPECT_EQ(nullptr, from.manager->dragSession());  // ended and forgotten
  EXPECT_TRUE(from.manager->draggedItems().empty());
  // Row 1 is "second": the press selected it, and dragging it away leaves it selected and in
  // place.
  EXPECT_EQ((appkit::IndexSet{1}), from.view->SelectedRowIndexes());
}

TEST(OutlineRowDragTest, WithoutADragSourceRowsOfferNoPasteboardWriter) {
  OutlineWindow w({"name"});
  auto row = w.manager->Add("only");
  // Without a source no writer is offered, so there is nothing for a drag to carry.
  EXPECT_EQ(nullptr, w.manager->PasteboardWriterForItem(*w.view, row->treeNode()));
  RecordingDragSource source(&w.window);
  w.manager->setDragSource(&source);
  std::shared_ptr<appkit::PasteboardItem> item =
      w.manager->PasteboardWriterForItem(*w.view, row->treeNode());
  ASSERT_NE(nullptr, item);
  // A missing string turns into an empty one, which fails the comparison instead of reading an
  // empty optional.
  EXPECT_EQ("only", item->StringForType(kOutlineViewRowPasteboardType).value_or(""));
}

}  // namespace
