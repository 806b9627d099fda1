/*
 * Checks the outline view manager against a live view in a window: how rows are numbered, added
 * and deleted, and how images, clicks, cells, edits and screen points are handled. The tests
 * mostly add rows through the manager, reload the view so that it catches up, and then compare the
 * manager's answers with what the view shows. Clicks and key strokes are posted as events, so
 * those tests must run the main loop until it is idle before they look at the results. Views and
 * fields are fetched again after a reload, since it may replace them.
 */
#include "gui/outline/outline_view_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_cell_view.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/outline_rows_for_testing.h"

namespace {

using tarvel::test::OutlineWindow;
using tarvel::test::TextRowModel;
using Texts = std::vector<std::string>;

// Gives "(none)" for a row without a node, so a wrong row number fails as a text mismatch instead
// of a null dereference.
std::string TextOfRow(LCocoaOutlineViewManager& manager, int row) {
  const appkit::TreeNode* node = manager.treeNodeOfRow(row, nullptr);
  return node ? LCocoaOutlineViewManager::rowModelOf(node)->getColumnText(manager.nszColumn0ID)
              : "(none)";
}

TEST(OutlineRowNumberingTest, RowsAfterAParentMoveWhenItExpandsAndTheCountStays) {
  OutlineWindow w({"name"});
  w.view->setHierarchical(true);
  auto p = w.manager->Add("P", "", true);
  w.manager->Add("p1", "P");
  w.manager->Add("p2", "P");
  auto q = w.manager->Add("Q");
  w.view->ReloadData();
  EXPECT_EQ(0, w.manager->indexOfNode(p->treeNode()));
  EXPECT_EQ(1, w.manager->indexOfNode(q->treeNode()));
  // p1 is in the tree, but its parent is collapsed, so it has no row.
  EXPECT_EQ(-1, w.manager->indexOfNode(p->treeNode()->ChildNodes()[0].get()));
  EXPECT_EQ(4u, w.manager->rowCount());  // every node counts, expanded or not

  // Expanding P puts its two children between P and Q, which moves Q from row 1 to row 3.
  w.view->ExpandItem(p->treeNode());
  EXPECT_TRUE(p->isExpanded());
  EXPECT_EQ(3, w.manager->indexOfNode(q->treeNode()));
  EXPECT_EQ(4u, w.manager->rowCount());
  EXPECT_EQ((Texts{"P", "p1", "p2", "Q"}), w.manager->ShownTexts());  // the view agrees
  EXPECT_EQ("p2", TextOfRow(*w.manager, 2));
  // Row 2 is p2, the second child of the first top-level node, hence the path {0, 1}.
  EXPECT_EQ((appkit::IndexPath{0, 1}), w.manager->indexPathOfRow(2));
  // The four shown rows are 0 to 3, so 4 and -1 lie just outside the range at either end.
  EXPECT_EQ(nullptr, w.manager->treeNodeOfRow(4, nullptr));
  EXPECT_EQ(nullptr, w.manager->treeNodeOfRow(-1, nullptr));
  EXPECT_FALSE(w.manager->isRowValid(4));
  EXPECT_TRUE(w.manager->isRowValid(3));
  // Within a parent's subtree.
  EXPECT_EQ(
      "p2",
      w.manager->rowModelOf(w.manager->treeNodeOfRow(1, p->treeNode()))->getColumnText("name"));
  // Case matters here: p1 and p2 match, while the parent P does not.
  auto startsWithSmallP = [](appkit::TreeNode* node) {
    return LCocoaOutlineViewManager::rowModelOf(node)->getColumnText("name")[0] == 'p';
  };
  // The start row is itself searched. From 0 the first match is p1 at row 1, from 2 it is p2 at
  // row 2, and from 3 only Q is left, which gives -1.
  EXPECT_EQ(1, w.manager->searchForTreeNode(nullptr, 0, startsWithSmallP));
  EXPECT_EQ(2, w.manager->searchForTreeNode(nullptr, 2, startsWithSmallP));
  EXPECT_EQ(-1, w.manager->searchForTreeNode(nullptr, 3, startsWithSmallP));
  // Inside P the numbering starts at its first child, so p1 is row 0 and p2 is row 1.
  EXPECT_EQ(1, w.manager->searchForTreeNode(p->treeNode(), 1, startsWithSmallP));  // p2 in P

  w.view->CollapseItem(p->treeNode());
  EXPECT_FALSE(p->isExpanded());
  EXPECT_EQ(1, w.manager->indexOfNode(q->treeNode()));

  // A flat view counts only the top level.
  w.view->setHierarchical(false);
  // All four nodes are still in the tree, but only P and Q are at the top level.
  EXPECT_EQ(2u, w.manager->rowCount());
}

// The rows' first-column texts by the manager's numbering, up to the first row it lacks.
Texts NumberedTexts(LCocoaOutlineViewManager& manager) {
  Texts texts;
  // Stops at the first null node, so the length of the result also shows where the manager's
  // numbering ends.
  for (int row = 0; manager.treeNodeOfRow(row, nullptr); ++row)
    texts.push_back(TextOfRow(manager, row));
  return texts;
}

// Runs the same steps on a list and a tree, because both must number rows as the view shows them,
// including after one of the rows gets a child.
TEST(OutlineRowNumberingTest, FlatListsAndTreesNumberAsTheViewShowsThem) {
  for (const bool hierarchical : {false, true}) {
    SCOPED_TRACE(hierarchical ? "tree" : "list");
    OutlineWindow w({"name"});
    w.view->setHierarchical(hierarchical);
    for (const char* text : {"a", "b", "c", "d"})
      w.manager->Add(text, "", true);
    w.view->ReloadData();
    EXPECT_EQ((Texts{"a", "b", "c", "d"}), NumberedTexts(*w.manager));
    // Looking up a node by row and then its row by node must return to the same number.
    EXPECT_EQ(2, w.manager->indexOfNode(w.manager->treeNodeOfRow(2, nullptr)));
    appkit::TreeNode* b = w.manager->treeNodeOfRow(1, nullptr);
    if (hierarchical) {
      // The tree view adds children through the node itself.
      b->AppendChild(appkit::TreeNode::Make(
          std::make_shared<TextRowModel>(std::map<std::string, std::string>{{"name", "b1"}})));
    } else {
      w.manager->Add("b1", "b");
    }
    w.view->ReloadData();
    w.view->ExpandItem(b);
    // b1 takes row 2, directly below its parent, and pushes c to row 3 and d to row 4.
    EXPECT_EQ((Texts{"a", "b", "b1", "c", "d"}), NumberedTexts(*w.manager));
    EXPECT_EQ(w.manager->ShownTexts(), NumberedTexts(*w.manager));
    // Repeats the round trip beyond the inserted child, where a row number no longer equals the
    // node's position among the root's children.
    EXPECT_EQ(3, w.manager->indexOfNode(w.manager->treeNodeOfRow(3, nullptr)));
    // Emptied, a list numbers directly again.
    w.manager->deleteAllRows();
    w.manager->Add("z");
    EXPECT_EQ((Texts{"z"}), NumberedTexts(*w.manager));
  }
}

TEST(OutlineRowNumberingTest, AssignRowFindsItsParentByFirstColumnText) {
  struct Case {
    const char* parent;
    int index;
    Texts topLevel;  // first-column texts of the root's children afterwards
    Texts underA;
  };
  // An index of -1 appends, and a parent text that matches no row puts the new row at the top
  // level. With two rows present, index 7 is past the end and appends as well. In the last case
  // the new row goes under a1, so A still has a1 as its only child.
  const Case cases[] = {
      {"", -1, {"A", "B", "new"}, {}}, {"nobody has this text", -1, {"A", "B", "new"}, {}},
      {"", 0, {"new", "A", "B"}, {}},  {"", 7, {"A", "B", "new"}, {}},  // past the end: appended
      {"A", -1, {"A", "B"}, {"new"}},  {"a1", -1, {"A", "B"}, {"a1"}},  // found below the top level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " at " + std::to_string(c.index));
    OutlineWindow w({"name"});
    w.manager->Add("A", "", true);
    w.manager->Add("B");
    if (std::string(c.parent) == "a1")
      w.manager->Add("a1", "A", true);
    auto row = std::make_shared<TextRowModel>(std::map<std::string, std::string>{{"name", "new"}});
    w.manager->assignRow(row, c.parent, c.index);
    Texts top, underA;
    for (const auto& node : w.manager->root()->ChildNodes())
      top.push_back(LCocoaOutlineViewManager::rowModelOf(node.get())->getColumnText("name"));
    // A is the first top-level node except when the new row was inserted at index 0; the top level
    // is then new, A, B and A is child 1.
    for (const auto& node : w.manager->root()->ChildNodes()[top[0] == "A" ? 0 : 1]->ChildNodes())
      underA.push_back(LCocoaOutlineViewManager::rowModelOf(node.get())->getColumnText("name"));
    EXPECT_EQ(c.topLevel, top);
    EXPECT_EQ(c.underA, underA);
    EXPECT_NE(nullptr, row->treeNode());
    // The link must hold both ways: the row knows its node, and the node represents that same row.
    EXPECT_EQ(row.get(), row->treeNode()->RepresentedObject());
  }
}

TEST(OutlineRowNumberingTest, DeletingARowKeepsTheOtherSelectedRowsAndBadRowsChangeNothing) {
  OutlineWindow w({"name"});
  for (const char* text : {"a", "b", "c", "d"})
    w.manager->Add(text);
  // Needed for rows 1 and 3 to be selected together.
  w.view->SetAllowsMultipleSelection(true);
  w.view->ReloadData();
  w.view->SelectRowIndexes({1, 3}, false);
  // The nearest numbers outside the valid rows 0 to 3. Neither may change the rows or the
  // selection.
  for (int bad : {-1, 4}) {
    w.manager->deleteRow(bad);
    EXPECT_EQ((Texts{"a", "b", "c", "d"}), w.manager->ShownTexts());
    EXPECT_EQ((appkit::IndexSet{1, 3}), w.view->SelectedRowIndexes());
  }
  // Row 1 is "b", which is itself selected. Its selection goes with it, while "d" moves from row 3
  // to row 2 and must be followed there.
  w.manager->deleteRow(1);
  EXPECT_EQ((Texts{"a", "c", "d"}), w.manager->ShownTexts());
  EXPECT_EQ((appkit::IndexSet{2}), w.view->SelectedRowIndexes());  // "d" stays selected

  w.manager->deleteAllRows();
  // The view is empty without a ReloadData call here, so deleteAllRows has to bring the view up to
  // date itself.
  EXPECT_EQ(0, w.view->NumberOfRows());
  EXPECT_EQ(0u, w.manager->rowCount());
}

TEST(OutlineImagesTest, ImageListsAppendReplaceAndSkipDuplicates) {
  OutlineWindow w({"name"});
  auto one = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  auto two = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  // With no record there is no image index to return, so the answer is 0xFFFFFFFF and the list
  // stays empty.
  EXPECT_EQ(0xFFFFFFFFu, w.manager->setIcon(nullptr));
  EXPECT_TRUE(w.manager->images().empty());
  const LOutlineViewImageRecord first{one, 0};
  EXPECT_EQ(0u, w.manager->setIcon(&first));
  // Three records add just one image: one is already in the list from setIcon, and two is listed
  // twice.
  const LOutlineViewImageRecord records[] = {{one, 1}, {two, 2}, {two, 3}};
  w.manager->setIcons(records, 3);
  // A null array, or a count of zero in the next call, leaves the list as it is.
  w.manager->setIcons(nullptr, 3);
  w.manager->setIcons(records, 0);
  EXPECT_EQ((std::vector<std::shared_ptr<const gfx::Image>>{one, two}), w.manager->images());
  EXPECT_EQ(0xFFFFFFFFu, w.manager->setIcon(nullptr));
  EXPECT_EQ(2u, w.manager->images().size());

  // The entries form a linked list that is read from its head: two comes first, then one. The
  // reversed order proves that setImageList replaces the images, since appending without
  // duplicates would have kept one before two.
  const LOutlineViewImageListEntry second{nullptr, one};
  const LOutlineViewImageListEntry head{&second, two};
  w.manager->setImageList(&head);
  EXPECT_EQ((std::vector<std::shared_ptr<const gfx::Image>>{two, one}), w.manager->images());
  // Resource ids that do not load are left out.
  const uint32_t missing[] = {999999, 0};
  w.manager->setImages(missing);
  EXPECT_EQ(2u, w.manager->images().size());
}

TEST(OutlineClickCommandsTest, GettersAnswerMinusOneWithoutAHandlerAndClicksPostCommands) {
  OutlineWindow w({"name"});
  w.manager->Add("a");
  w.view->ReloadData();
  EXPECT_EQ(-1, w.manager->clickCommand());
  EXPECT_EQ(-1, w.manager->doubleClickCommand());
  EXPECT_EQ(-1, w.manager->rightClickCommand());

  // Without a window no handler can be made.
  auto orphanView = std::make_shared<LCocoaOutlineViewImpl>(gfx::Rect(0, 0, 100, 100), nullptr);
  // A manager with a null window has nothing to attach a click handler to, so the command set next
  // is not kept and the getter still answers -1.
  auto orphan = std::make_shared<LCocoaOutlineViewManager>(orphanView.get(), nullptr);
  orphan->setClickCommand(5);
  EXPECT_EQ(-1, orphan->clickCommand());

  w.manager->setClickCommand(501);
  EXPECT_EQ(501, w.manager->clickCommand());
  // Setting one command creates the handler. From then on the commands that were not set read 0
  // instead of -1.
  EXPECT_EQ(0, w.manager->doubleClickCommand());
  EXPECT_EQ(0, w.manager->rightClickCommand());
  w.manager->setRightClickCommand(503);
  // Measured from the window's top left corner; the point has to fall inside the rows for the
  // clicks to count.
  const gfx::Point inRows = appkit::WindowPointFromTopLeft(*w.window.window, gfx::Point{50, 60});
  appkit::PostMouseClick(*w.window.window, inRows, appkit::MouseButton::kLeft, 1);
  appkit::PostMouseClick(*w.window.window, inRows, appkit::MouseButton::kRight, 1);
  // The commands arrive through the main loop, so they can be checked only after it has run.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<uint32_t>{501, 503}), w.window.commands);

  // Without its handler the getter goes back to -1, as before the first command was set.
  w.manager->destroyClickHandler();
  EXPECT_EQ(-1, w.manager->clickCommand());
}

}  // namespace

namespace {

TEST(OutlineCellViewsTest, TextAndImageCellsCarryTheRowsTextColourImageAndNode) {
  OutlineWindow w({"name"});
  w.view->setEditable(true);
  // The value 1 is right alignment, as the field's alignment shows further down.
  w.manager->dictAlign["name"] = 1;
  auto plain = w.manager->Add("plain");
  auto pictured = w.manager->Add("pictured");
  auto image = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  auto selectedImage = std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16));
  LCocoaOutlineViewItemModel& cell = pictured->cells["name"];
  // The cell is allowed an image and has one, yet that alone is not enough: the manager's image
  // list must also have an entry, which is added later.
  cell.setCanShowImage(true);
  cell.setImage(image);
  cell.setSelectedImage(selectedImage);
  const gfx::Color red{1, 0, 0, 1};
  const gfx::Color green{0, 1, 0, 1};
  pictured->setTextColor(red);
  plain->setBackgroundColor(green);
  w.view->ReloadData();
  // Without an image list even an image item gets a text cell.
  EXPECT_STREQ("LCocoaOutlineViewTextField", w.view->ViewAtColumnRow(0, 1, true)->ClassName());

  const LOutlineViewImageRecord record{image, 0};
  // With one image in the list, the reload below gives the same cell a table cell view with an
  // image and a text field.
  w.manager->setIcon(&record);
  w.view->ReloadData();
  appkit::View* made = w.view->ViewAtColumnRow(0, 1, true);
  ASSERT_STREQ("TableCellView", made->ClassName());
  auto* cellView = static_cast<appkit::TableCellView*>(made);
  EXPECT_EQ("name", cellView->Identifier());
  // The image starts at 10 and is 16 wide, so it ends at 26. The text starts at 31, which leaves a
  // gap of 5.
  EXPECT_DOUBLE_EQ(10, cellView->GetImageView()->Frame().X());
  EXPECT_DOUBLE_EQ(16, cellView->GetImageView()->Frame().Width());
  EXPECT_DOUBLE_EQ(31, cellView->GetTextField()->Frame().X());
  EXPECT_EQ(image, cellView->GetImageView()->GetImage());
  auto* field = AsOutlineViewTextField(cellView->GetTextField());
  ASSERT_NE(nullptr, field);
  EXPECT_EQ("pictured", field->StringValue());
  EXPECT_EQ(red, field->TextColor());
  EXPECT_EQ(gfx::TextAlignment::kRight, field->Alignment());
  // The field must lead back to the node of the row it shows.
  EXPECT_EQ(pictured->treeNode(), field->rowNode().get());

  // The row is selected before the reload, so its cell is made again while selected and must take
  // the selected image.
  w.view->SelectRowIndexes({1}, false);
  w.view->ReloadData();
  cellView = static_cast<appkit::TableCellView*>(w.view->ViewAtColumnRow(0, 1, true));
  EXPECT_EQ(selectedImage, cellView->GetImageView()->GetImage());

  LCocoaOutlineViewTextField* plainField =
      LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 0, true));
  ASSERT_NE(nullptr, plainField);
  EXPECT_EQ("plain", plainField->StringValue());
  // No colour was set on this row, so it falls back to the system text colour; the red of the
  // other row must not carry over.
  EXPECT_EQ(appkit::GetSystemColor(appkit::SystemColor::kText), plainField->TextColor());

  appkit::TableRowView* first = w.view->RowViewAtRow(0, true);
  ASSERT_STREQ("LCocoaOutlineViewRowImpl", first->ClassName());
  EXPECT_EQ("RowView", first->Identifier());
  EXPECT_EQ(std::optional<gfx::Color>(green), first->BackgroundColor());
  // A row without a background colour of its own reports none, although the row above it is green.
  EXPECT_EQ(std::nullopt, w.view->RowViewAtRow(1, true)->BackgroundColor());
}

// A manager that records the editing notifications of its cells.
class EditRecordingManager : public tarvel::test::TextColumnsManager {
 public:
  using TextColumnsManager::TextColumnsManager;
  // The overrides only record and do not call the base class, so the list holds exactly the
  // notifications that arrived, in order.
  void handleBeginEditing(LCocoaOutlineViewTextField*) override { events.push_back("begin"); }
  void handleEndEditing(LCocoaOutlineViewTextField*) override { events.push_back("end"); }
  void handleEditChanging(LCocoaOutlineViewTextField*) override { events.push_back("change"); }
  std::vector<std::string> events;
};

TEST(OutlineEditingTest, EndingEditsAndReloadingAnEditedCellKeepsItsFocusAndNotifications) {
  OutlineWindow w({"name"});
  // The window's first manager is let go before the recording one takes over the same view.
  w.manager.reset();
  auto manager = std::make_shared<EditRecordingManager>(w.view.get(), &w.window, Texts{"name"});
  w.manager = manager;
  w.view->setEditable(true);
  manager->Add("a");
  manager->Add("b");
  w.view->ReloadData();
  appkit::Window& window = *w.window.window;
  // Looks the field up on every call, because a pointer kept over a reload could belong to a
  // replaced cell.
  auto edited = [&] {
    return LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 1, true));
  };
  ASSERT_TRUE(window.MakeFirstResponder(edited()));
  EXPECT_EQ((Texts{"begin"}), manager->events);

  manager->endRowEditing(0);  // another row: the edit goes on
  EXPECT_EQ(edited(), FirstResponderViewIn(w.view.get()));
  // The reload must give the focus back to the cell in row 1 without an "end" between the two
  // "begin" events.
  manager->reloadCellPreservingFocusAtRow(1, 0);
  EXPECT_EQ(edited(), FirstResponderViewIn(w.view.get()));
  appkit::PostKeyStroke(&window, appkit::kKeyB);
  runloop::Main().RunUntilIdle();
  // Focused again, the field begins a new edit; each notification arrives once.
  EXPECT_EQ((Texts{"begin", "begin", "change"}), manager->events);

  // This time the edit really ends. The "end" arrives, which shows that the reload put the cell's
  // observation back.
  manager->endRowEditing(1);
  EXPECT_EQ(nullptr, FirstResponderViewIn(w.view.get()));
  EXPECT_EQ((Texts{"begin", "begin", "change", "end"}), manager->events);

  // Starts another edit to try the overload without a row, which ends an edit wherever it is in
  // the view.
  ASSERT_TRUE(window.MakeFirstResponder(edited()));
  manager->endRowEditing();
  EXPECT_EQ(nullptr, FirstResponderViewIn(w.view.get()));
}

}  // namespace

namespace {

TEST(OutlineScreenPointsTest, ScreenPointsBecomeWindowViewPixelsRoundedAtEachScale) {
  for (const double scale : {1.0, 2.0}) {
    // The screen is set before the window is made, so the window gets this scale. The inner block
    // destroys the window before the screens change again.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, scale}});
    {
      OutlineWindow w({"name"});
      appkit::Window& window = *w.window.window;
      const gfx::Point screen =
          window.ConvertPointToScreen(appkit::WindowPointFromTopLeft(window, {12.4, 30.7}));
      const gfx::Point pixels = w.manager->screenPointsToWindowPixels(screen);
      // Rounding comes after scaling. At scale 1, 12.4 gives 12 and 30.7 gives 31; at scale 2 they
      // become 24.8 and 61.4, which give 25 and 61. Rounding first would have given 24 and 62.
      EXPECT_DOUBLE_EQ(std::trunc(12.4 * scale + 0.5), pixels.x);
      EXPECT_DOUBLE_EQ(std::trunc(30.7 * scale + 0.5), pixels.y);
    }
  }
  // Puts back a single screen at scale 1, so the scale of 2 does not last beyond the loop.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  auto view = std::make_shared<LCocoaOutlineViewImpl>(gfx::Rect(0, 0, 100, 100), nullptr);
  auto manager = std::make_shared<LCocoaOutlineViewManager>(view.get(), nullptr);
  // Without a window there is nothing to convert against, so the answer is the zero point and not
  // the input of 50, 50.
  const gfx::Point none = manager->screenPointsToWindowPixels(gfx::Point{50, 50});
  EXPECT_EQ(0, none.x);
  EXPECT_EQ(0, none.y);
}

}  // namespace
