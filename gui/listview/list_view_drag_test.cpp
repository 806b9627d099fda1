/*
 * Plays drags against the manager, mostly with sessions made by hand and once with posted mouse
 * events, and compares what the drag handler is told. The manager keeps the session from its
 * beginning to its end and answers moves and ends of that session only. The drop row comes from
 * the pointer's screen point at the end, and the drop is reported just before the end itself.
 * Tests write points in list coordinates and convert them to the screen, while the handler
 * receives window pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/dragdrop/drag_source.h"
#include "gui/listview/list_view_callbacks.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

using tarvel::test::ListViewWindow;

constexpr int kDragListId = 62;

// Records each drag-handler call as one line.
class RecordingDragHandler : public LListViewDragHandler {
 public:
  void OnDrop(int id, int row) override { Note("drop", id, row); }
  void OnDragStart(int id) override { Note("start", id); }
  void OnDragEnd(int id, int x, int y) override { Note("end", id, x, y); }
  void OnDragMove(int id, int x, int y) override { Note("move", id, x, y); }

  // Appends each number after a blank, so "end" with 62, 30 and 40 gives "end 62 30 40". At least
  // one number is needed, because an empty braced list has no element type to loop over.
  template <typename... Ints>
  void Note(const char* what, Ints... values) {
    std::string line = what;
    for (int value : {values...})
      line += " " + std::to_string(value);
    calls.push_back(line);
  }
  std::vector<std::string> calls;
};

// A five-row list whose drag handler records its calls.
struct DragList {
  DragList() : w({"Name"}, LListFlags{}, kDragListId) {
    w.AddRows({"r0", "r1", "r2", "r3", "r4"});
    w.manager->setLvDragHandler(&handler);
  }
  // `handler` is declared after `w` and is destroyed first, so the manager must let go of it here.
  ~DragList() { w.manager->setLvDragHandler(nullptr); }

  // The screen point of a point in the list view's coordinates.
  gfx::Point Screen(gfx::Point inList) {
    // From the list to the window (the null view), then to the screen, the coordinates a dragging
    // session uses.
    return w.window.window->ConvertPointToScreen(w.view->ConvertPointToView(inList, nullptr));
  }
  appkit::TreeNode* Node(int row) { return w.view->ItemAtRow(row); }
  // The expected "end" line for an end at the list point.
  std::string EndLine(gfx::Point inList) {
    // Uses the manager's own conversion, so the test checks which point is reported, not the
    // conversion. The fractions are cut, as the handler takes whole numbers.
    const gfx::Point pixels = w.manager->screenPointsToWindowPixels(Screen(inList));
    return "end " + std::to_string(kDragListId) + " " + std::to_string(int(pixels.x)) + " " +
           std::to_string(int(pixels.y));
  }

  ListViewWindow w;
  RecordingDragHandler handler;
};

TEST(ListViewDragTest, ADragReportsItsStartMovesAndDropRowAboveOnAndBelowTheRows) {
  // Measured on a temporary list that is gone after this statement; the rectangle fits the later
  // lists because they are built in the same way.
  const gfx::Rect third = DragList().w.view->RectOfRow(2);
  struct Case {
    const char* name;
    gfx::Point end;  // in the list's coordinates
    int dropRow;
  } cases[] = {
      {"above the list", {20, -15}, 0},
      {"on the third row", {20, third.MidY()}, 2},
      {"below the last of 5 rows", {20, third.MaxY() + 4 * third.Height()}, 5},
  };
  // The last case ends four row heights under the third row, past the two rows that remain, and
  // gives 5, one more than the last index. A point above the first row gives 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragList list;
    LDragSource source(&list.w.window);
    list.handler.dragSource = &source;
    appkit::DraggingSession session({}, nullptr, nullptr, list.Screen({20, 5}));
    list.w.manager->DraggingSessionWillBegin(*list.w.view, session, list.Screen({20, 5}),
                                             {list.Node(1), list.Node(3)});
    // Beginning a drag selects the dragged rows, here 1 and 3.
    EXPECT_EQ((appkit::IndexSet{1, 3}), list.w.view->SelectedRowIndexes());
    EXPECT_EQ(&session, list.w.manager->dragSession());
    EXPECT_EQ(2u, list.w.manager->draggedItems().size());

    const gfx::Point movedTo = list.Screen({30, 40});
    list.w.manager->DraggingSessionMoved(*list.w.view, session, movedTo);
    const gfx::Point movedPixels = list.w.manager->screenPointsToWindowPixels(movedTo);
    list.w.manager->DraggingSessionEnded(*list.w.view, session, list.Screen(c.end),
                                         appkit::kDragOperationCopy);
    EXPECT_EQ(
        (std::vector<std::string>{"start 62",
                                  "move 62 " + std::to_string(int(movedPixels.x)) + " " +
                                      std::to_string(int(movedPixels.y)),
                                  "drop 62 " + std::to_string(c.dropRow), list.EndLine(c.end)}),
        list.handler.calls);
    // The session is a local of this pass, so the manager must not hold on to it after the end.
    EXPECT_EQ(nullptr, list.w.manager->dragSession());
    EXPECT_TRUE(list.w.manager->draggedItems().empty());
    // `source` is destroyed before `list`, so the handler gives up its address first.
    list.handler.dragSource = nullptr;
  }
}

TEST(ListViewDragTest, AnotherSessionsMovesAndEndCallNoHandlerOperation) {
  DragList list;
  appkit::DraggingSession ours({}, nullptr, nullptr, list.Screen({20, 5}));
  appkit::DraggingSession other({}, nullptr, nullptr, list.Screen({20, 5}));
  list.w.manager->DraggingSessionWillBegin(*list.w.view, ours, list.Screen({20, 5}),
                                           {list.Node(0)});
  // Drops the "start 62" line, so whatever is recorded from here on would come from the other
  // session.
  list.handler.calls.clear();
  list.w.manager->DraggingSessionMoved(*list.w.view, other, list.Screen({20, 30}));
  list.w.manager->DraggingSessionEnded(*list.w.view, other, list.Screen({20, 30}),
                                       appkit::kDragOperationNone);
  EXPECT_TRUE(list.handler.calls.empty());
  EXPECT_EQ(&ours, list.w.manager->dragSession());  // ours goes on
}

TEST(ListViewDragTest, WithAHandlerARowWritesTheListTypeAndWithoutOneTheBaseDecides) {
  DragList list;
  std::shared_ptr<appkit::PasteboardItem> item =
      list.w.manager->PasteboardWriterForItem(*list.w.view, list.Node(2));
  ASSERT_TRUE(item);
  // Only the presence of a string for the list's row type matters here, not what it says.
  EXPECT_TRUE(item->StringForType(kListViewRowPasteboardType).has_value());
  list.w.manager->setLvDragHandler(nullptr);
  EXPECT_EQ(nullptr, list.w.manager->PasteboardWriterForItem(*list.w.view, list.Node(2)));
}

TEST(ListViewDragTest, ARowDraggedWithTheMouseReachesTheHandlerFromStartToTheDropBelowTheRows) {
  DragList list;
  // Row 1 is selected before the press, and the drag must leave just that row selected.
  list.w.view->SelectRowIndexes({1}, false);
  appkit::Window& window = *list.w.window.window;
  const gfx::Rect second = list.w.view->RectOfRow(1);
  const gfx::Rect last = list.w.view->RectOfRow(4);
  const gfx::Point press =
      list.w.view->ConvertPointToView(gfx::Point{second.MidX(), second.MidY()}, nullptr);
  const gfx::Point below =
      list.w.view->ConvertPointToView(gfx::Point{last.MidX(), last.MaxY() + 30}, nullptr);
  appkit::PostMouseDown(window, press);
  // A first move of 10 sideways makes a drag of the press before the pointer goes below the rows.
  appkit::PostMouseDrag(window, gfx::Point{press.x + 10, press.y});
  appkit::PostMouseDrag(window, below);
  appkit::PostMouseUp(window, below);
  runloop::Main().RunUntilIdle();

  // A start, at least one move, a drop and an end make 4 lines. The number of moves is left open,
  // so the last two lines are counted from the back.
  ASSERT_GE(list.handler.calls.size(), 4u);
  EXPECT_EQ("start 62", list.handler.calls.front());
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the pixel values open.
  EXPECT_EQ(0u, list.handler.calls[1].rfind("move 62 ", 0)) << list.handler.calls[1];
  const size_t n = list.handler.calls.size();
  EXPECT_EQ("drop 62 5", list.handler.calls[n - 2]);
  EXPECT_EQ(0u, list.handler.calls[n - 1].rfind("end 62 ", 0)) << list.handler.calls[n - 1];
  EXPECT_EQ((appkit::IndexSet{1}), list.w.view->SelectedRowIndexes());
  EXPECT_EQ(nullptr, list.w.manager->dragSession());
}

}  // namespace
