/*
 * Drives the tree manager through a real view in a shown window and checks what the user would
 * see: row texts, cell images, check boxes, selection and the commands that reach the window. Most
 * tests build a TreeWindow, add items through the manager and read back both the manager's answers
 * and the view's rows. Clicks and keys are posted as events, so the run loop must be run until
 * idle before their effects are checked. The recording window collects command ids, and tests
 * clear that list after set-up so that only their own actions count.
 */
#include "gui/treeview/tree_view_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/treeview/tree_view_check_button.h"
#include "gui/treeview/tree_view_handlers.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/table_cell_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/tree_view_for_testing.h"

namespace {

using tarvel::test::ShownItemTexts;
using Texts = std::vector<std::string>;
using Node = appkit::TreeNode;

// The control id given to every tree here; the label edit test expects the handler to be told this
// same number.
constexpr int kTreeId = 50;

// A shown window holding one tree view.
class TreeWindow {
 public:
  // The native window must exist before the tree is added to it. Running the loop after showing
  // finishes posted set-up work, and clearing the commands last keeps any sent during set-up out
  // of a test's expectations.
  explicit TreeWindow(LTreeFlags flags = 0) {
    window.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    parts = tarvel::test::AddTreeView(window, kTreeId, gfx::Rect(10, 10, 300, 200), flags);
    view = parts.view.get();
    manager = parts.manager;
    window.Show(0, true);
    runloop::Main().RunUntilIdle();
    window.commands.clear();
  }
  // The manager is told first, while it surely still exists, because destroying the window can
  // release the view and the manager with it. The last run of the loop drains what the destruction
  // left queued.
  ~TreeWindow() {
    manager->setAsyncValid(false);
    if (window.GetView())
      window.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The window point at the middle of a rectangle of a view.
  gfx::Point At(const appkit::View& in, const gfx::Rect& rect) const {
    // A null target view asks for window coordinates, which are what the posted mouse events take.
    const gfx::Rect inWindow = in.ConvertRectToView(rect, nullptr);
    return gfx::Point{inWindow.MidX(), inWindow.MidY()};
  }
  std::string Text(Node* item) {
    // getText takes no length and may fill 260 bytes, so this size must not shrink. The returned
    // string is a copy made before the buffer goes away.
    char buffer[260];
    return manager->getText(buffer, item);
  }

  // Members are destroyed in reverse order, so the parts let go of the view before the window
  // object itself is destroyed.
  tarvel::test::RecordingWindow window;
  tarvel::test::TreeViewParts parts;
  LCocoaTreeViewImpl* view = nullptr;
  LCocoaTreeViewManager* manager = nullptr;
};

// Each call makes a separate object, which lets the tests tell images apart by pointer although
// they have the same size.
std::shared_ptr<const gfx::Image> NewImage() {
  return std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
}

TEST(TreeViewSetUpTest, TheSingleColumnSortsByTextAndTheFlagsSetTheView) {
  struct Case {
    LTreeFlags flags;
    bool editable;
    bool checkboxes;
  };
  // The first three cases take no flag, then each flag alone, to show that neither setting turns
  // on the other. The last passes a combined number, 0x10B, and expects both.
  for (const Case c : {Case{0, false, false}, Case{kTreeFlagEditLabels, true, false},
                       Case{kTreeFlagCheckBoxes, false, true}, Case{0x108 | 0x3, true, true}}) {
    SCOPED_TRACE(c.flags);
    // A new window for each case, so that no setting carries over from the one before.
    TreeWindow w(c.flags);
    EXPECT_EQ(c.editable, w.view->editable());
    EXPECT_EQ(c.checkboxes, w.view->hasCheckboxes());
    EXPECT_TRUE(w.view->hierarchical());
    EXPECT_EQ(appkit::TableColumnAutoresizingStyle::kFirstColumnOnly,
              w.view->ColumnAutoresizingStyle());
    EXPECT_EQ(w.manager, w.view->manager());
  }
  TreeWindow w;
  ASSERT_EQ(1, w.view->NumberOfColumns());
  appkit::TableColumn* column = w.view->OutlineTableColumn();
  EXPECT_EQ("TVCOLUMN", column->Identifier());
  EXPECT_EQ(w.view->TableColumns()[0].get(), column);
  EXPECT_DOUBLE_EQ(200, column->MinWidth());
  EXPECT_EQ(appkit::kTableColumnAutoresizingMask, column->ResizingMask());
  // Asserted rather than expected, because the next line reads through the prototype.
  ASSERT_TRUE(column->SortDescriptorPrototype());
  EXPECT_EQ("TVCOLUMN", column->SortDescriptorPrototype()->Key());
  EXPECT_EQ("TVCOLUMN", w.manager->nszColumn0ID);
  EXPECT_EQ(Texts{"TVCOLUMN"}, w.manager->arrColumnIDs);
  EXPECT_EQ(static_cast<appkit::OutlineViewDelegate*>(w.manager), w.view->Delegate());
  EXPECT_EQ(static_cast<appkit::OutlineViewDataSource*>(w.manager), w.view->DataSource());
}

// Builds the window by hand instead of using TreeWindow, whose destructor still calls the manager
// that this test needs to see gone.
TEST(TreeViewSetUpTest, TheViewHoldsItsManagerAndTheyGoTogether) {
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
  tarvel::test::TreeViewParts parts =
      tarvel::test::AddTreeView(window, kTreeId, gfx::Rect(10, 10, 300, 200), 0);
  // A weak pointer watches the manager without keeping it alive.
  std::weak_ptr<LCocoaOutlineViewManager> held = parts.manager->weak_from_this();
  // With an item in the tree, the check also covers the links between nodes and row models, not
  // just an empty manager.
  parts.manager->addItemLast("a", nullptr, -1, 0);
  window.Destroy();
  // The parts hold a reference to the view, and through it the manager, so they must be emptied
  // too. The loop then runs off queued work that might still hold one.
  parts = {};
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(held.expired());
}

TEST(TreeViewAddingTest, ItemsGoAfterTheirPredecessorOrAtTheEndAndWidenTheColumnForDepth) {
  TreeWindow w;
  appkit::TableColumn* column = w.view->OutlineTableColumn();
  Node* top = w.manager->addItemLast("Top", nullptr, -1, 0);
  Node* child = w.manager->addItem("Child", top, nullptr, -1, 0);
  // One level down: 200 + 16 * 1.
  EXPECT_DOUBLE_EQ(216, column->MinWidth());
  Node* grandchild = w.manager->addItemLast("Grandchild", child, -1, 0);
  // Two levels down: 200 + 16 * 2.
  EXPECT_DOUBLE_EQ(232, column->MinWidth());
  w.manager->addItemLast("Second top", nullptr, -1, 0);
  EXPECT_DOUBLE_EQ(232, column->MinWidth());  // never lowered
  // A new item is made visible: its ancestors opened.
  EXPECT_EQ((Texts{"Top", "Child", "Grandchild", "Second top"}), ShownItemTexts(*w.view));
  // Rows count from 0 over everything shown, so the grandchild follows Top at 0 and Child at 1.
  EXPECT_EQ(2, w.manager->getItemIndex(grandchild));

  // Among three children of one parent: after the first inserts, after the last or after a node
  // of another parent appends; addItemFirst goes first, also into an empty parent.
  Node* a = w.manager->addItemLast("a", top, -1, 0);
  Node* c = w.manager->addItemLast("c", top, -1, 0);
  // Top's children are now Child, a and c. The node a is at index 1, so b goes in at 2, ahead of
  // c.
  w.manager->addItem("b", top, a, -1, 0);
  w.manager->addItem("after last", top, c, -1, 0);
  // The grandchild belongs to Child, not to Top, so its index among Top's children is -1 and the
  // new item is appended.
  w.manager->addItem("after a stranger", top, grandchild, -1, 0);
  w.manager->addItemFirst("first", top, -1, 0);
  Node* empty = w.manager->addItemLast("empty", nullptr, -1, 0);
  w.manager->addItemFirst("only", empty, -1, 0);
  EXPECT_EQ((Texts{"Top", "first", "Child", "Grandchild", "a", "b", "c", "after last",
                   "after a stranger", "Second top", "empty", "only"}),
            ShownItemTexts(*w.view));
  EXPECT_DOUBLE_EQ(232, column->MinWidth());
}

TEST(TreeViewFieldsTest, TextsImagesAndDataOfItems) {
  TreeWindow w;
  // Only the first two images go into the list, at indexes 0 and 1; the third stays out to stand
  // for an image the list does not know.
  const auto zero = NewImage(), one = NewImage(), stranger = NewImage();
  for (const auto& image : {zero, one}) {
    const LOutlineViewImageRecord record{image, 0};
    w.manager->setIcon(&record);
  }
  Node* first = w.manager->addItemLast("first", nullptr, 0, 7);
  Node* plain = w.manager->addItemLast("plain", nullptr, -1, 0);
  // Index 2 is one past the end of the two-image list: the item is still added, only without an
  // image.
  Node* outside = w.manager->addItemLast("outside", nullptr, 2, 0);
  // This and the next three checks give the same 0 for four different reasons, so 0 alone does not
  // prove that an item has an image.
  EXPECT_EQ(0, w.manager->imageForItem(first));  // image 0
  EXPECT_EQ(0, w.manager->imageForItem(plain));  // no image
  EXPECT_EQ(0, w.manager->imageForItem(outside));
  EXPECT_EQ(0, w.manager->imageForItem(nullptr));
  w.manager->setImage(1, plain);
  EXPECT_EQ(1, w.manager->imageForItem(plain));
  w.manager->setImage(2, plain);  // outside the list: nothing
  w.manager->setImage(-1, plain);
  EXPECT_EQ(1, w.manager->imageForItem(plain));
  // Sets the image on the row model directly, because the manager's own setters accept nothing but
  // images from the list.
  static_cast<LCocoaTreeViewRowModel*>(LCocoaOutlineViewManager::rowModelOf(plain))
      ->setImage(stranger, "");
  EXPECT_EQ(0, w.manager->imageForItem(plain));  // not in the list
  w.manager->setSelectedImage(1, first);
  // An index outside the list must leave the selected image from the line before in place.
  w.manager->setSelectedImage(5, first);
  const auto* firstRow =
      static_cast<LCocoaTreeViewRowModel*>(LCocoaOutlineViewManager::rowModelOf(first));
  EXPECT_EQ(one, firstRow->item().selectedImage());
  EXPECT_TRUE(firstRow->item().canShowImage());

  EXPECT_EQ(7u, w.manager->dataForItem(first));
  // Bits are set in the upper half on purpose: cut to 32 bits, the value would come back as 1.
  w.manager->setData(0xFFFFFFFF00000001ull, first);
  EXPECT_EQ(0xFFFFFFFF00000001ull, w.manager->dataForItem(first));
  EXPECT_EQ(0u, w.manager->dataForItem(nullptr));
  // There is no result to check; the call must simply do nothing for a null node.
  w.manager->setData(3, nullptr);

  // setText shows at once.
  w.manager->setText("renamed", first);
  w.manager->setText("ignored", nullptr);
  EXPECT_EQ("renamed", w.Text(first));
  // Reads the text field of the cell in column 0, row 0, having the cell made if needed. This
  // shows that the screen changed and not just the model.
  auto* field = LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 0, true));
  ASSERT_NE(nullptr, field);
  EXPECT_EQ("renamed", field->StringValue());
  EXPECT_EQ("", w.Text(nullptr));

  // At most 259 bytes, never cutting a character: 258 letters and a two-byte one keep 258.
  const std::string letters(258, 'x');
  w.manager->setText((letters + "\xC3\xA9").c_str(), plain);
  EXPECT_EQ(letters, w.Text(plain));
  // 258 letters and one more byte make 259, the most that fits beside the terminator, so nothing
  // is cut.
  w.manager->setText((letters + "y").c_str(), plain);
  EXPECT_EQ(letters + "y", w.Text(plain));
}

TEST(TreeViewNavigationTest, SiblingsChildrenRowsAndRectangles) {
  TreeWindow w;
  // Checked before any item exists: an empty top level gives null rather than the root node.
  EXPECT_EQ(nullptr, w.manager->getRoot());
  EXPECT_EQ(nullptr, w.manager->firstChildOfItem(nullptr));
  Node* one = w.manager->addItemLast("one", nullptr, -1, 0);
  Node* two = w.manager->addItemLast("two", nullptr, -1, 0);
  Node* child1 = w.manager->addItemLast("child 1", two, -1, 0);
  Node* child2 = w.manager->addItemLast("child 2", two, -1, 0);
  EXPECT_EQ(one, w.manager->getRoot());
  EXPECT_EQ(child1, w.manager->firstChildOfItem(two));
  EXPECT_EQ(nullptr, w.manager->firstChildOfItem(one));
  EXPECT_EQ(nullptr, w.manager->previousSiblingOfItem(child1));
  EXPECT_EQ(child1, w.manager->previousSiblingOfItem(child2));
  EXPECT_EQ(child2, w.manager->nextSiblingOfItem(child1));
  EXPECT_EQ(nullptr, w.manager->nextSiblingOfItem(child2));
  EXPECT_EQ(two, w.manager->nextSiblingOfItem(one));
  EXPECT_EQ(nullptr, w.manager->nextSiblingOfItem(nullptr));
  EXPECT_EQ(nullptr, w.manager->previousSiblingOfItem(nullptr));

  // The rows are one, two, child 1 and child 2, numbered 0 to 3, so 4 is the first row that does
  // not exist.
  EXPECT_EQ(child2, w.manager->getItem(3));
  EXPECT_EQ(nullptr, w.manager->getItem(-1));
  EXPECT_EQ(nullptr, w.manager->getItem(4));
  EXPECT_EQ(3, w.manager->getItemIndex(child2));
  EXPECT_EQ(-1, w.manager->getItemIndex(nullptr));
  w.manager->collapseItem(two);
  // The item is still a child of "two", but while its parent is collapsed it has no row.
  EXPECT_EQ(-1, w.manager->getItemIndex(child2));
  EXPECT_EQ(nullptr, w.manager->getItem(2));
  w.manager->expandTreeRoot();  // "one" has no children: nothing opens
  EXPECT_EQ(2, w.view->NumberOfRows());
  w.manager->expandItem(two);
  EXPECT_EQ(4, w.view->NumberOfRows());

  EXPECT_EQ(gfx::Rect(), w.manager->getItemRect(nullptr));
  // The screen scale is 1 here, so view units and pixels agree and only the flipped y differs from
  // the view's rectangle.
  const gfx::Rect row = w.view->RectOfRow(1);
  EXPECT_EQ(gfx::Rect(row.X(), -(row.Y() + row.Height()), row.Width(), row.Height()),
            w.manager->getItemRect(two));
}

TEST(TreeViewNavigationTest, ItemRectanglesAreBackingPixels) {
  // The scale is set before the window is made, so that the window opens on a screen with two
  // pixels to the unit.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  {
    // The inner block ends the window's life before the screen is changed back.
    TreeWindow w;
    w.manager->addItemLast("one", nullptr, -1, 0);
    Node* two = w.manager->addItemLast("two", nullptr, -1, 0);
    const gfx::Rect row = w.view->RectOfRow(1);
    // An expectation, not an assertion: a failed assertion would leave the test at once and skip
    // restoring the screen below.
    EXPECT_EQ(
        gfx::Rect(2 * row.X(), -2 * (row.Y() + row.Height()), 2 * row.Width(), 2 * row.Height()),
        w.manager->getItemRect(two));
  }
  // The screens are shared by the whole process, so scale 1 is put back for the tests that follow.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
}

TEST(TreeViewExpansionTest, OnlyItemsWithChildrenExpandAndAncestorsOpenFromTheTop) {
  TreeWindow w;
  Node* a = w.manager->addItemLast("a", nullptr, -1, 0);
  Node* b = w.manager->addItemLast("b", a, -1, 0);
  Node* c = w.manager->addItemLast("c", b, -1, 0);
  EXPECT_TRUE(w.manager->IsItemExpandable(*w.view, a));
  EXPECT_FALSE(w.manager->IsItemExpandable(*w.view, c));  // can have children, has none
  // The inner item is closed first, so that both levels are closed when the ancestors of c are
  // expanded. Opening only a would show just a and b.
  w.manager->collapseItem(b);
  w.manager->collapseItem(a);
  EXPECT_EQ(Texts{"a"}, ShownItemTexts(*w.view));
  w.manager->expandAncestors(c);
  EXPECT_EQ((Texts{"a", "b", "c"}), ShownItemTexts(*w.view));
  w.manager->collapseItem(a);
  // Closing a did not change b's own state, so opening a alone brings c back as well.
  w.manager->expandTreeRoot();  // a opens; b was left open
  EXPECT_EQ((Texts{"a", "b", "c"}), ShownItemTexts(*w.view));
  w.manager->collapseItem(b);
  EXPECT_EQ((Texts{"a", "b"}), ShownItemTexts(*w.view));
  // Here a is open and b closed, so the call has to open b before c can have a row.
  w.manager->ensureVisible(c);
  EXPECT_EQ(2, w.manager->getItemIndex(c));
}

TEST(TreeViewRemovalTest, DeletingAnItemShowsOnlyAtTheNextReload) {
  TreeWindow w;
  w.manager->addItemLast("keep", nullptr, -1, 0);
  Node* gone = w.manager->addItemLast("gone", nullptr, -1, 0);
  w.manager->addItemLast("also kept", nullptr, -1, 0);
  // The pointer is not used again after this, since the tree no longer owns the node.
  w.manager->deleteItem(gone);
  w.manager->deleteItem(nullptr);
  // The view goes on showing its old rows, so removing several items can be followed by a single
  // reload.
  EXPECT_EQ((Texts{"keep", "gone", "also kept"}), ShownItemTexts(*w.view));
  EXPECT_EQ(3, w.view->NumberOfRows());
  w.manager->reloadAndRestoreSelections();
  EXPECT_EQ((Texts{"keep", "also kept"}), ShownItemTexts(*w.view));
}

TEST(TreeViewSortingTest, TextsSortNaturallyWithoutRegardToCaseAtEveryLevel) {
  TreeWindow w;
  w.view->setSortableHeader(true);
  for (const char* text : {"b1", "A10", "a2"})
    w.manager->addItemLast(text, nullptr, -1, 0);
  // Taken before sorting, while insertion order still makes b1 the first top-level item. The node
  // keeps its children when sorting moves it.
  Node* parent = w.manager->getRoot();  // b1
  for (const char* text : {"Item 10", "item 9"})
    w.manager->addItemLast(text, parent, -1, 0);
  w.manager->sortRows();
  // The number 2 comes before 10 although "1" sorts before "2" as a character, and a2 and A10 both
  // precede b1 with case ignored. The two items stay under b1, sorted among themselves.
  EXPECT_EQ((Texts{"a2", "A10", "b1", "item 9", "Item 10"}), ShownItemTexts(*w.view));
}

TEST(TreeViewSelectionTest, SelectingShowsTheItemAndSwitchesImagesOfRowsThatChanged) {
  TreeWindow w;
  const auto normal = NewImage(), selected = NewImage();
  for (const auto& image : {normal, selected}) {
    const LOutlineViewImageRecord record{image, 0};
    w.manager->setIcon(&record);
  }
  w.manager->setSelectionChangeCommand(700);
  Node* top = w.manager->addItemLast("top", nullptr, 0, 0);
  Node* inner = w.manager->addItemLast("inner", top, 0, 0);
  Node* deep = w.manager->addItemLast("deep", inner, 0, 0);
  for (Node* item : {top, inner, deep})
    w.manager->setSelectedImage(1, item);
  // Hides inner and deep, so that selecting deep has to open its ancestors first.
  w.manager->collapseItem(top);
  w.window.commands.clear();
  // Fetches the cell on every call rather than keeping one, as a redraw may have put another cell
  // in the row.
  auto imageAt = [&](int row) {
    auto* cell = static_cast<appkit::TableCellView*>(w.view->ViewAtColumnRow(0, row, true));
    return cell->GetImageView()->GetImage();
  };

  EXPECT_EQ(nullptr, w.manager->getSelectedItem());
  w.manager->selectItem(deep);
  EXPECT_EQ(deep, w.manager->getSelectedItem());
  EXPECT_EQ(2, w.view->SelectedRow());
  // One selection sends one command, even though ancestors were expanded on the way.
  EXPECT_EQ((std::vector<uint32_t>{700}), w.window.commands);
  EXPECT_EQ(selected, imageAt(2));
  EXPECT_EQ(normal, imageAt(0));
  EXPECT_EQ(appkit::IndexSet{2}, w.manager->selectedIndexes());

  // Moving the selection from row 2 to row 0 must update both rows: the old one returns to its
  // normal image and the new one takes the selected image.
  w.manager->selectItem(top);
  EXPECT_EQ(normal, imageAt(2));
  EXPECT_EQ(selected, imageAt(0));
  w.manager->selectItem(nullptr);
  EXPECT_EQ(nullptr, w.manager->getSelectedItem());
  EXPECT_EQ(normal, imageAt(0));
  EXPECT_TRUE(w.manager->selectedIndexes().empty());
}

TEST(TreeViewCheckBoxTest, CellsCarryCheckBoxesWhoseClicksReachTheRowAndTheWindow) {
  TreeWindow w(kTreeFlagCheckBoxes);
  const LOutlineViewImageRecord record{NewImage(), 0};
  w.manager->setIcon(&record);
  w.manager->setCheckStateChangeCommand(710);
  Node* a = w.manager->addItemLast("a", nullptr, 0, 0);
  Node* b = w.manager->addItemLast("b", nullptr, 0, 0);
  auto* rowB = LCocoaOutlineViewManager::rowModelOf(b);
  rowB->setShowCheckBox(false);
  // The flag was changed on the model directly, so the cells are rebuilt to pick it up.
  w.view->ReloadData();
  w.window.commands.clear();

  auto* cell = static_cast<appkit::TableCellView*>(w.view->ViewAtColumnRow(0, 0, true));
  LCocoaTreeViewCheckButton* box = nullptr;
  // The box is looked for among the cell's subviews, where the image view and text field may also
  // be; the helper gives null for a view that is not a check button.
  for (const auto& subview : cell->Subviews())
    if (LCocoaTreeViewCheckButton* found = AsTreeViewCheckButton(subview.get()))
      box = found;
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(gfx::Rect(0, 0, 14, 16), box->Frame());
  EXPECT_TRUE(box->isTypeCheckBox());
  EXPECT_EQ("", box->Title());
  EXPECT_DOUBLE_EQ(30, cell->GetImageView()->Frame().X());  // moved 20 to the right
  EXPECT_DOUBLE_EQ(51, cell->GetTextField()->Frame().X());
  // The box is tied to the row model and not to a row number, which is what lets a click reach the
  // right item after rows have moved.
  EXPECT_EQ(LCocoaOutlineViewManager::rowModelOf(a), box->row());
  EXPECT_FALSE(box->IsHidden());

  // A click on the box: the row is checked and the window hears of it.
  appkit::PostMouseClick(*w.window.window, w.At(*box, box->Bounds()));
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(LCocoaOutlineViewManager::rowModelOf(a)->checkboxState());
  EXPECT_TRUE(w.manager->isRowChecked(0));
  EXPECT_EQ((std::vector<uint32_t>{710}), w.window.commands);
  EXPECT_EQ(-1, w.view->SelectedRow());  // the click went to the box, not the row

  // Hidden for a row that shows none; cells made anew show their own row's state.
  EXPECT_FALSE(w.manager->isRowChecked(1));
  // Row 1 is b, whose box is hidden: its state can still be changed and read through the manager.
  w.manager->changeCheckState(1, true);
  EXPECT_TRUE(w.manager->isRowChecked(1));
  // The new item takes row 0 and moves a to 1 and b to 2. Both must keep their checks, and the new
  // row must not inherit one from a reused cell.
  w.manager->addItemFirst("new first", nullptr, 0, 0);  // reloads: cells are reused
  EXPECT_FALSE(w.manager->isRowChecked(0));
  EXPECT_TRUE(w.manager->isRowChecked(1));
  EXPECT_TRUE(w.manager->isRowChecked(2));
  auto* cellB = w.view->ViewAtColumnRow(0, 2, true);
  for (const auto& subview : cellB->Subviews())
    if (LCocoaTreeViewCheckButton* found = AsTreeViewCheckButton(subview.get())) {
      EXPECT_TRUE(found->IsHidden());
      // A reused cell's box must be tied to b's model again, even though it is hidden.
      EXPECT_EQ(rowB, found->row());
    }
  w.manager->changeCheckState(1, false);
  EXPECT_FALSE(w.manager->isRowChecked(1));
  EXPECT_FALSE(LCocoaOutlineViewManager::rowModelOf(a)->checkboxState());

  // Three rows exist, so -1 and 3 lie just outside either end.
  for (const int row : {-1, 3})
    EXPECT_FALSE(w.manager->isRowChecked(row)) << row;
  w.manager->changeCheckState(-1, true);  // nothing to change
  // Without check boxes there is no box to check.
  TreeWindow plain;
  plain.manager->addItemLast("x", nullptr, -1, 0);
  plain.manager->changeCheckState(0, true);
  EXPECT_FALSE(plain.manager->isRowChecked(0));
}

TEST(TreeViewCheckBoxTest, ADisabledTreeDisablesItsCells) {
  TreeWindow w;
  w.manager->addItemLast("x", nullptr, -1, 0);
  w.view->SetEnabled(false);
  // The enabled state is expected in cells made after the change, so the view is reloaded before
  // one is read.
  w.view->ReloadData();
  auto* field = LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 0, true));
  ASSERT_NE(nullptr, field);
  EXPECT_FALSE(field->IsEnabled());
}

// Records the label edits a tree view reports.
class LabelEditRecorder : public LTreeViewLabelEditHandler {
 public:
  void OnLabelEdited(int controlId, appkit::TreeNode* item, const char* text) override {
    // The text is copied into a string, so the record does not depend on the caller's pointer
    // outliving the call.
    edits.push_back({controlId, item, text});
  }
  struct Edit {
    int controlId;
    appkit::TreeNode* item;
    std::string text;
  };
  std::vector<Edit> edits;
};

TEST(TreeViewEditingTest, AFinishedLabelEditGoesToTheHandlerAndTheItemKeepsItsText) {
  TreeWindow w(kTreeFlagEditLabels);
  w.manager->addItemLast("first", nullptr, -1, 0);
  Node* second = w.manager->addItemLast("second", nullptr, -1, 0);
  appkit::Window& window = *w.window.window;
  // Looks up the field of row 1 afresh each time, in case the cell has been replaced since the
  // last use.
  auto field = [&] {
    return LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 1, true));
  };
  LabelEditRecorder recorder;
  w.manager->setEditHandler(&recorder);
  EXPECT_EQ(&recorder, w.manager->editHandler());
  // Making the field the first responder is what directs the key stroke to it.
  ASSERT_TRUE(window.MakeFirstResponder(field()));
  appkit::PostKeyStroke(&window, appkit::kKeyB);
  runloop::Main().RunUntilIdle();
  // The exact result depends on where the key went in the text, so the test takes what the field
  // holds and asks only that it differs from the old text.
  const std::string typed = field()->StringValue();
  EXPECT_NE("second", typed);
  w.manager->endRowEditing();
  ASSERT_EQ(1u, recorder.edits.size());
  EXPECT_EQ(kTreeId, recorder.edits[0].controlId);
  EXPECT_EQ(second, recorder.edits[0].item);
  EXPECT_EQ(typed, recorder.edits[0].text);
  // The manager reports the edit but does not store it; a handler that accepts the new text has to
  // call setText itself.
  EXPECT_EQ("second", w.Text(second));  // the handler decides
}

TEST(TreeViewClicksTest, ARightClickSendsTheViewsCommandOrElseReachesTheTable) {
  TreeWindow w;
  w.manager->addItemLast("a", nullptr, -1, 0);
  w.manager->addItemLast("b", nullptr, -1, 0);
  const gfx::Point onB = w.At(*w.view, w.view->RectOfRow(1));
  appkit::PostMouseClick(*w.window.window, onB, appkit::MouseButton::kRight);
  runloop::Main().RunUntilIdle();
  // No command is set yet, so the press goes on to the table, which notes row 1 as clicked.
  EXPECT_EQ(1, w.view->ClickedRow());  // the table took it
  EXPECT_TRUE(w.window.commands.empty());

  // Stores the command under the key for secondary clicks.
  SetCommandId(*w.view, 720, &kSecondaryClickKey);
  const gfx::Point onA = w.At(*w.view, w.view->RectOfRow(0));
  appkit::PostMouseClick(*w.window.window, onA, appkit::MouseButton::kRight);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<uint32_t>{720}), w.window.commands);
  // The value is left from the first click on b. Had this click on a reached the table too, it
  // would now be 0.
  EXPECT_EQ(1, w.view->ClickedRow());  // not passed on
}

TEST(TreeViewDraggingTest, ItemsDragOnlyWithAHandlerAndCarryTheirTypeName) {
  TreeWindow w;
  Node* item = w.manager->addItemLast("a", nullptr, -1, 0);
  // Without a drag handler the item yields nothing for the pasteboard, which is how a table is
  // told that a row cannot be dragged.
  EXPECT_EQ(nullptr, w.manager->PasteboardWriterForItem(*w.view, item));
  LTreeViewDragHandler handler;
  w.manager->setTvDragHandler(&handler);
  EXPECT_EQ(&handler, w.manager->tvDragHandler());
  std::shared_ptr<appkit::PasteboardItem> written =
      w.manager->PasteboardWriterForItem(*w.view, item);
  ASSERT_NE(nullptr, written);
  EXPECT_EQ(Texts{"com.orvanto.LCocoaTreeViewRowModel"}, written->Types());
  EXPECT_EQ("com.orvanto.LCocoaTreeViewRowModel",
            written->StringForType("com.orvanto.LCocoaTreeViewRowModel"));
  // Compares addresses: both calls must return the same list object, not two equal ones.
  EXPECT_EQ(&LCocoaTreeViewRowModel::writableTypesForPasteboard(),
            &LCocoaTreeViewRowModel::writableTypesForPasteboard());
  // A null item gives nothing even though a handler is now set.
  EXPECT_EQ(nullptr, w.manager->PasteboardWriterForItem(*w.view, nullptr));
}

}  // namespace
