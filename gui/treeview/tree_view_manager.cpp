// LCocoaTreeViewManager: creation, adding and removing items, their fields and navigation.

#include "gui/treeview/tree_view_manager.h"

#include <algorithm>

#include "core/text/utf.h"
#include "gui/byid/natural_compare.h"
#include "gui/treeview/tree_view_impl.h"
#include "gui/treeview/tree_view_row_model.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/tree_node.h"

// The header's extern declaration gives this const array external linkage; without that include it
// would be local to this file.
const char kTreeViewColumnId[] = "TVCOLUMN";

namespace {

constexpr double kColumnMinWidth = 200;
// Added to the minimum width once for each level of nesting, so the deepest item added so far sets
// how wide the column must be.
constexpr double kIndentPerLevel = 16;
constexpr size_t kTextBufferSize = 260;

// Item texts in natural order ("Item 9" before "item 10"), letter case ignored.
int CompareItemTexts(const appkit::KeyValue& a, const appkit::KeyValue& b) {
  return NaturalCompare(a.text.c_str(), b.text.c_str());
}

// The cast is unchecked, so a caller may pass null or an item's node, but not the root itself or a
// node from another kind of manager.
LCocoaTreeViewRowModel* TreeRowOf(const appkit::TreeNode* node) {
  // Every node below a tree manager's root holds a tree row model.
  return node ? static_cast<LCocoaTreeViewRowModel*>(LCocoaOutlineViewManager::rowModelOf(node))
              : nullptr;
}

}  // namespace

// A null view is accepted: the identifiers and the sort order are still set, and only the column
// is skipped. That is why later methods test _treeView before using it.
LCocoaTreeViewManager::LCocoaTreeViewManager(LCocoaTreeViewImpl* treeView, LMacWindow* llibWindow)
    : LCocoaOutlineViewManager(treeView, llibWindow), _treeView(treeView) {
  nszColumn0ID = kTreeViewColumnId;
  arrColumnIDs.push_back(kTreeViewColumnId);
  // One ascending descriptor serves twice, as the manager's current order and as the column's
  // prototype, so both compare texts the same way.
  const appkit::SortDescriptor byText(kTreeViewColumnId, true, CompareItemTexts);
  setSortDescriptor(byText);
  if (!treeView)
    return;
  auto column = std::make_shared<appkit::TableColumn>(kTreeViewColumnId);
  column->SetMinWidth(kColumnMinWidth);
  column->SetResizingMask(appkit::kTableColumnAutoresizingMask);
  column->SetSortDescriptorPrototype(byText);
  // The view shares ownership of the column from here on, which keeps the raw pointer handed over
  // next valid after this constructor returns.
  treeView->AddTableColumn(column);
  treeView->SetOutlineTableColumn(column.get());
}

std::shared_ptr<const gfx::Image> LCocoaTreeViewManager::imageAt(int index) const {
  // With two images in the list, 0 and 1 are found while -1 and 2 give null. Callers use -1 for an
  // item without an image.
  if (index < 0 || static_cast<size_t>(index) >= arrImages.size())
    return nullptr;
  return arrImages[static_cast<size_t>(index)];
}

appkit::TreeNode* LCocoaTreeViewManager::parentOrRoot(appkit::TreeNode* parent) const {
  return parent ? parent : rootNode.get();
}

std::shared_ptr<LCocoaTreeViewRowModel> LCocoaTreeViewManager::createItem(const char* text,
                                                                          int image,
                                                                          uint64_t data) {
  auto row = std::make_shared<LCocoaTreeViewRowModel>();
  // Set even when no image is found below, so that an image given later meets an item already
  // marked as able to show one.
  row->item().setCanShowImage(true);
  row->setText(text, kTreeViewColumnId);
  row->setData(data, kTreeViewColumnId);
  if (std::shared_ptr<const gfx::Image> picture = imageAt(image))
    row->setImage(std::move(picture), kTreeViewColumnId);
  return row;
}

// Builds the two-way link: the node owns the row model, and the model points back at its node
// without owning it, so the pair forms no ownership cycle.
std::shared_ptr<appkit::TreeNode> LCocoaTreeViewManager::makeItemNode(const char* text,
                                                                      int image,
                                                                      uint64_t data) {
  std::shared_ptr<LCocoaTreeViewRowModel> row = createItem(text, image, data);
  // Taken before the move below, after which row can no longer be used to reach the model.
  LCocoaTreeViewRowModel* model = row.get();
  std::shared_ptr<appkit::TreeNode> node = appkit::TreeNode::Make(std::move(row));
  model->setTreeNode(node.get());
  return node;
}

appkit::TreeNode* LCocoaTreeViewManager::showAdded(appkit::TreeNode* item) {
  // The reload has to come first: until then the view does not know the new node and has no row to
  // scroll to.
  reloadAndRestoreSelections();
  ensureVisible(item);
  return item;
}

// The node goes into the tree first, then the column is widened, then the view reloads. The
// returned pointer stays valid because the parent's child list owns the node, and only as long as
// it does.
appkit::TreeNode* LCocoaTreeViewManager::addItem(const char* text,
                                                 appkit::TreeNode* parent,
                                                 appkit::TreeNode* after,
                                                 int image,
                                                 uint64_t data) {
  std::shared_ptr<appkit::TreeNode> node = makeItemNode(text, image, data);
  appkit::TreeNode* into = parentOrRoot(parent);
  // After a child other than the last; a last child, or a node of another parent, appends.
  const int at = after ? into->IndexOfChild(after) : -1;
  // With children a and c and `after` = a, at is 0 and the node goes in at 1, between them. With
  // `after` = c, at + 1 equals the count of 2, so it is appended.
  if (at >= 0 && static_cast<size_t>(at) + 1 < into->ChildNodes().size())
    into->InsertChild(node, static_cast<size_t>(at) + 1);
  else
    into->AppendChild(node);

  // Counts the ancestors below the root: 0 for a top-level item, 1 for its child. The root has no
  // row and must not add an indent.
  int depth = 0;
  for (const appkit::TreeNode* p = node->ParentNode(); p && p != rootNode.get();
       p = p->ParentNode())
    ++depth;
  // A child of a top-level item needs 200 + 16 = 216, a grandchild 200 + 32 = 232. The width is
  // only ever raised, so a shallow item added later leaves room for the deep ones.
  const double minWidth = kColumnMinWidth + kIndentPerLevel * depth;
  appkit::TableColumn* column = _treeView ? _treeView->OutlineTableColumn() : nullptr;
  if (column && column->MinWidth() < minWidth)
    column->SetMinWidth(minWidth);

  return showAdded(node.get());
}

appkit::TreeNode* LCocoaTreeViewManager::addItemFirst(const char* text,
                                                      appkit::TreeNode* parent,
                                                      int image,
                                                      uint64_t data) {
  std::shared_ptr<appkit::TreeNode> node = makeItemNode(text, image, data);
  // Index 0 is valid for a parent without children too, so no separate append is needed.
  parentOrRoot(parent)->InsertChild(node, 0);
  return showAdded(node.get());
}

appkit::TreeNode* LCocoaTreeViewManager::addItemLast(const char* text,
                                                     appkit::TreeNode* parent,
                                                     int image,
                                                     uint64_t data) {
  return addItem(text, parent, nullptr, image, data);
}

void LCocoaTreeViewManager::redisplayItem(appkit::TreeNode* item) {
  // The row is -1 without a view or while the item lies under a collapsed ancestor. Nothing is
  // redrawn then, but the model already holds the new value.
  const int row = _treeView ? _treeView->RowForItem(item) : -1;
  if (row >= 0)
    reloadCellPreservingFocusAtRow(row, 0);
}

void LCocoaTreeViewManager::setText(const char* text, appkit::TreeNode* item) {
  LCocoaTreeViewRowModel* row = TreeRowOf(item);
  if (!row)
    return;
  row->setText(text, kTreeViewColumnId);
  redisplayItem(item);
}

char* LCocoaTreeViewManager::getText(char* buffer, appkit::TreeNode* item) const {
  // Cleared before the lookup, so a null item leaves a terminated empty string rather than
  // whatever the caller's buffer held.
  buffer[0] = '\0';
  if (const LCocoaTreeViewRowModel* row = TreeRowOf(item))
    CopyUtf8Truncated(buffer, row->item().text().c_str(), kTextBufferSize);
  return buffer;
}

void LCocoaTreeViewManager::setListImage(int image, appkit::TreeNode* item, ImageSetter setter) {
  LCocoaTreeViewRowModel* row = TreeRowOf(item);
  std::shared_ptr<const gfx::Image> picture = imageAt(image);
  // Tested before the setter runs, so a bad index keeps the present image. It follows that -1
  // cannot be used to take an image away.
  if (!row || !picture)
    return;
  (row->*setter)(std::move(picture), kTreeViewColumnId);
  redisplayItem(item);
}

void LCocoaTreeViewManager::setImage(int image, appkit::TreeNode* item) {
  setListImage(image, item, &LCocoaTreeViewRowModel::setImage);
}

void LCocoaTreeViewManager::setSelectedImage(int image, appkit::TreeNode* item) {
  setListImage(image, item, &LCocoaTreeViewRowModel::setSelectedImage);
}

int LCocoaTreeViewManager::imageForItem(appkit::TreeNode* item) const {
  const LCocoaTreeViewRowModel* row = TreeRowOf(item);
  if (!row || !row->item().image())
    return 0;
  // Finds the same image object, not one with equal pixels. A result of 0 is ambiguous: it may be
  // the first image, no image or an unlisted one.
  const auto found = std::find(arrImages.begin(), arrImages.end(), row->item().image());
  return found == arrImages.end() ? 0 : static_cast<int>(found - arrImages.begin());
}

void LCocoaTreeViewManager::setData(uint64_t data, appkit::TreeNode* item) {
  // Unlike the text and image setters, this one redraws nothing.
  if (LCocoaTreeViewRowModel* row = TreeRowOf(item))
    row->setData(data, kTreeViewColumnId);
}

uint64_t LCocoaTreeViewManager::dataForItem(appkit::TreeNode* item) const {
  const LCocoaTreeViewRowModel* row = TreeRowOf(item);
  return row ? row->item().data() : 0;
}

void LCocoaTreeViewManager::deleteItem(appkit::TreeNode* item) {
  // A top-level item has the root as its parent and is removed like any other. The tree stops
  // owning the node here, so the caller should not rely on the pointer afterwards.
  appkit::TreeNode* parent = item ? item->ParentNode() : nullptr;
  const int index = parent ? parent->IndexOfChild(item) : -1;
  if (index >= 0)
    parent->RemoveChildAtIndex(static_cast<size_t>(index));
}

appkit::TreeNode* LCocoaTreeViewManager::getRoot() const {
  // This is the first top-level item, not the root node that holds the top level; an empty tree
  // gives null.
  return firstChildOfItem(nullptr);
}

appkit::TreeNode* LCocoaTreeViewManager::firstChildOfItem(appkit::TreeNode* item) const {
  const auto& children = parentOrRoot(item)->ChildNodes();
  return children.empty() ? nullptr : children.front().get();
}

appkit::TreeNode* LCocoaTreeViewManager::nextSiblingOfItem(appkit::TreeNode* item) const {
  appkit::TreeNode* parent = item ? item->ParentNode() : nullptr;
  if (!parent)
    return nullptr;
  const size_t next = static_cast<size_t>(parent->IndexOfChild(item)) + 1;
  return next < parent->ChildNodes().size() ? parent->ChildNodes()[next].get() : nullptr;
}

appkit::TreeNode* LCocoaTreeViewManager::previousSiblingOfItem(appkit::TreeNode* item) const {
  appkit::TreeNode* parent = item ? item->ParentNode() : nullptr;
  const int index = parent ? parent->IndexOfChild(item) : -1;
  // The test for more than 0 covers both a first child, which has nothing before it, and an index
  // of -1.
  return index > 0 ? parent->ChildNodes()[static_cast<size_t>(index) - 1].get() : nullptr;
}

appkit::TreeNode* LCocoaTreeViewManager::getItem(int row) const {
  return _treeView && row >= 0 ? _treeView->ItemAtRow(row) : nullptr;
}

int LCocoaTreeViewManager::getItemIndex(appkit::TreeNode* item) const {
  // A node under a collapsed ancestor also gives -1, although it is still in the tree.
  return _treeView && item ? _treeView->RowForItem(item) : -1;
}

gfx::Rect LCocoaTreeViewManager::getItemRect(appkit::TreeNode* item) const {
  const int row = getItemIndex(item);
  if (row < 0)
    return gfx::Rect();
  gfx::Rect rect = _treeView->ConvertRectToBacking(_treeView->RectOfRow(row));
  // Flipped after the conversion, so both terms are in pixels. At scale 2, a row at y 24 with
  // height 20 becomes 48 and 40, and its y is -88.
  rect.origin.y = -(rect.origin.y + rect.Height());
  return rect;
}
