// LCocoaOutlineViewManager: creation, the rows and their numbering, the data source and images.

#include "gui/outline/outline_view_manager.h"

#include <algorithm>

#include "gui/binding/list_control_click_handler.h"
#include "gui/images/resource_image.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_row_model.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/tree_node.h"

namespace {

// Walks the rows of the numbering below `parent`: calls `visit(node, row)` for each until it
// answers true. Returns the node it stopped at, or null; `row` ends as the number of rows seen.
template <typename Visit>
appkit::TreeNode* WalkRows(const appkit::TreeNode* parent, int& row, const Visit& visit) {
  // The row counter is shared by reference through the recursion, so numbering runs on across
  // levels. With A expanded over A1 and A2, followed by B, the rows are A 0, A1 1, A2 2, B 3; with
  // A collapsed, B is row 1.
  for (const std::shared_ptr<appkit::TreeNode>& child : parent->ChildNodes()) {
    // Visited before counting, so on a stop the counter holds the found node's own row.
    if (visit(child.get(), row))
      return child.get();
    ++row;
    const LCocoaOutlineViewRowModel* model = LCocoaOutlineViewManager::rowModelOf(child.get());
    if (!child->IsLeaf() && model && model->isExpanded())
      if (appkit::TreeNode* found = WalkRows(child.get(), row, visit))
        return found;
  }
  return nullptr;
}

appkit::TreeNode* FindByText(const appkit::TreeNode* parent,
                             const std::string& text,
                             const std::string& columnId) {
  // A node is tested before its children, and its whole subtree before its next sibling. Among
  // duplicate texts the first in that order wins.
  for (const std::shared_ptr<appkit::TreeNode>& child : parent->ChildNodes()) {
    const LCocoaOutlineViewRowModel* model = LCocoaOutlineViewManager::rowModelOf(child.get());
    if (model && model->getColumnText(columnId) == text)
      return child.get();
    if (appkit::TreeNode* found = FindByText(child.get(), text, columnId))
      return found;
  }
  return nullptr;
}

}  // namespace

LCocoaOutlineViewManager::LCocoaOutlineViewManager(LCocoaOutlineViewImpl* outlineView,
                                                   LMacWindow* llibWindow)
    : pWindow(llibWindow), outlineView_(outlineView) {
  APPKIT_CHECK_MAIN_THREAD();
  // The root carries a row model too, so the cast in rowModelOf holds for it as for any other
  // node. The tree is built before the view is connected, so data source calls find a root.
  auto rootRow = std::make_shared<LCocoaOutlineViewRowModel>();
  rootRow->setCanHaveChildRows(true);
  rootNode = appkit::TreeNode::Make(rootRow);
  rootRow->setTreeNode(rootNode.get());
  if (outlineView_) {
    outlineView_->setManager(this);
    outlineView_->SetDelegate(this);
    outlineView_->SetDataSource(this);
  }
}

LCocoaOutlineViewManager::~LCocoaOutlineViewManager() {
  destroyClickHandler();
  // Another manager may have taken the view over since; its connections must then stay.
  if (outlineView_ && outlineView_->manager() == this) {
    outlineView_->setManager(nullptr);
    outlineView_->SetDelegate(nullptr);
    outlineView_->SetDataSource(nullptr);
  }
}

void LCocoaOutlineViewManager::outlineViewWillGo() {
  outlineView_ = nullptr;
}

LCocoaOutlineViewRowModel* LCocoaOutlineViewManager::rowModelOf(const appkit::TreeNode* node) {
  // Every node of a manager's tree represents a row model.
  return node ? static_cast<LCocoaOutlineViewRowModel*>(node->RepresentedObject()) : nullptr;
}

bool LCocoaOutlineViewManager::isFlat() const {
  // Without a view this answers false, and the callers fall back to the walk, which is right for
  // any tree.
  return outlineView_ && !outlineView_->hierarchical() && !rowsBelowRows_;
}

uint64_t LCocoaOutlineViewManager::rowCount() const {
  if (!outlineView_ || !outlineView_->hierarchical())
    return rootNode->ChildNodes().size();
  // Counts nodes under collapsed rows too, so the total can exceed the numbered rows: a collapsed
  // A with two children, followed by B, counts 4 while only rows 0 and 1 exist.
  return rowCountOfTree(rootNode.get());
}

uint64_t LCocoaOutlineViewManager::rowCountOfTree(const appkit::TreeNode* node) {
  uint64_t count = node->ChildNodes().size();
  for (const std::shared_ptr<appkit::TreeNode>& child : node->ChildNodes())
    if (!child->IsLeaf())
      count += rowCountOfTree(child.get());
  return count;
}

bool LCocoaOutlineViewManager::isRowValid(int row) const {
  return row >= 0 && treeNodeOfRow(row, nullptr) != nullptr;
}

appkit::TreeNode* LCocoaOutlineViewManager::treeNodeOfRow(int row, appkit::TreeNode* parent) const {
  if (row < 0)
    return nullptr;
  const appkit::TreeNode* from = parent ? parent : rootNode.get();
  // In a flat tree the row is the child index, which spares the walk. This holds only from the
  // root; below another parent, row 0 is that parent's first child.
  if (from == rootNode.get() && isFlat()) {
    const auto& children = rootNode->ChildNodes();
    return static_cast<size_t>(row) < children.size() ? children[static_cast<size_t>(row)].get()
                                                      : nullptr;
  }
  int seen = 0;
  return WalkRows(from, seen, [row](appkit::TreeNode*, int at) { return at == row; });
}

appkit::TreeNode* LCocoaOutlineViewManager::treeNodeOfRow(const std::string& text,
                                                          const std::string& columnId,
                                                          appkit::TreeNode* parent) const {
  appkit::TreeNode* from = parent ? parent : rootNode.get();
  appkit::TreeNode* found = FindByText(from, text, columnId);
  // Never null: assignRow relies on this to put a row with an unmatched parent text under the
  // root.
  return found ? found : from;
}

int LCocoaOutlineViewManager::searchForTreeNode(
    appkit::TreeNode* start,
    int fromRow,
    const std::function<bool(appkit::TreeNode*)>& predicate) const {
  int row = 0;
  int found = -1;
  WalkRows(start ? start : rootNode.get(), row, [&](appkit::TreeNode* node, int at) {
    // Rows before fromRow are still walked and counted, so the result is numbered from the start
    // node and not from fromRow.
    if (at < fromRow || !predicate(node))
      return false;
    found = at;
    return true;
  });
  return found;
}

int LCocoaOutlineViewManager::indexOfNode(const appkit::TreeNode* node) const {
  if (!node)
    return -1;
  // The flat case can ask the root directly. Otherwise the walk enters only expanded nodes, so a
  // node under a collapsed parent gives -1.
  if (isFlat())
    return node->ParentNode() == rootNode.get() ? rootNode->IndexOfChild(node) : -1;
  return searchForTreeNode(rootNode.get(), 0,
                           [node](appkit::TreeNode* candidate) { return candidate == node; });
}

appkit::IndexPath LCocoaOutlineViewManager::indexPathOfRow(int row) const {
  const appkit::TreeNode* node = treeNodeOfRow(row, nullptr);
  return node ? node->GetIndexPath() : appkit::IndexPath();
}

void LCocoaOutlineViewManager::assignRow(std::shared_ptr<LCocoaOutlineViewRowModel> row,
                                         const char* parentText,
                                         int index) {
  // Taken before the move below, which leaves `row` empty.
  LCocoaOutlineViewRowModel* model = row.get();
  std::shared_ptr<appkit::TreeNode> node = appkit::TreeNode::Make(std::move(row));
  model->setTreeNode(node.get());
  appkit::TreeNode* parent = rootNode.get();
  if (parentText && *parentText)
    parent = treeNodeOfRow(parentText, nszColumn0ID, rootNode.get());
  // Set once and kept even if the nested row is deleted later; the cost is only that lookups walk
  // the tree until deleteAllRows.
  if (parent != rootNode.get())
    rowsBelowRows_ = true;
  // An index past the end appends (the node list would refuse it).
  if (index < 0 || static_cast<size_t>(index) >= parent->ChildNodes().size())
    parent->AppendChild(std::move(node));
  else
    parent->InsertChild(std::move(node), static_cast<size_t>(index));
}

void LCocoaOutlineViewManager::deleteRow(int row) {
  if (row < 0)
    return;
  endRowEditing();
  // Deselected before the selection is collected, so that the doomed node is not among those to
  // restore.
  if (outlineView_)
    outlineView_->DeselectRow(row);
  // Kept as nodes because row numbers shift: if row 1 goes while row 3 is selected, that node
  // comes back as row 2.
  NodeArray keep = selectedNodes();
  appkit::TreeNode* found = treeNodeOfRow(row, nullptr);
  if (!found || !rowModelOf(found))
    return;
  // Holds the node until the end of the method, past its removal from the tree.
  const std::shared_ptr<appkit::TreeNode> node = found->shared_from_this();
  appkit::TreeNode* parent = node->ParentNode();
  const int index = parent->IndexOfChild(node.get());
  // The view is told while the node is still in the tree, with the same child index that the tree
  // removal uses. The view knows the root as a null item.
  if (outlineView_)
    outlineView_->RemoveItemsAtIndexes({index}, parent == rootNode.get() ? nullptr : parent,
                                       appkit::kTableViewAnimationSlideUp);
  parent->RemoveChildAtIndex(static_cast<size_t>(index));
  reloadAndRestoreGivenSelections(std::move(keep));
}

void LCocoaOutlineViewManager::deleteAllRows() {
  endRowEditing();
  rootNode->RemoveAllChildren();
  // With no rows left the tree is flat again, so isFlat may use its shortcut.
  rowsBelowRows_ = false;
  if (outlineView_)
    outlineView_->ReloadData();
}

LCocoaOutlineViewManager::NodeArray LCocoaOutlineViewManager::selectedNodes() const {
  NodeArray nodes;
  if (!outlineView_)
    return nodes;
  // Selected indexes are turned into nodes by the manager's current numbering, and a row that no
  // longer has a node is skipped. The shared pointers keep the nodes alive while the tree changes.
  for (int row : outlineView_->SelectedRowIndexes())
    if (appkit::TreeNode* node = treeNodeOfRow(row, nullptr))
      nodes.push_back(node->shared_from_this());
  return nodes;
}

int LCocoaOutlineViewManager::NumberOfChildrenOfItem(appkit::OutlineView& /*view*/,
                                                     appkit::TreeNode* item) {
  // A null item stands for the root, here and in ChildOfItem.
  return static_cast<int>((item ? item : rootNode.get())->ChildNodes().size());
}

appkit::TreeNode* LCocoaOutlineViewManager::ChildOfItem(appkit::OutlineView& /*view*/,
                                                        int index,
                                                        appkit::TreeNode* item) {
  const auto& children = (item ? item : rootNode.get())->ChildNodes();
  return index >= 0 && static_cast<size_t>(index) < children.size()
             ? children[static_cast<size_t>(index)].get()
             : nullptr;
}

bool LCocoaOutlineViewManager::IsItemExpandable(appkit::OutlineView& /*view*/,
                                                appkit::TreeNode* item) {
  // Goes by the model's flag and not by the children present, so a row without children yet can
  // still be expandable.
  const LCocoaOutlineViewRowModel* model = rowModelOf(item);
  return model && model->canHaveChildRows();
}

void LCocoaOutlineViewManager::setImages(const uint32_t* imageIds) {
  // Adds to the images already there. A skipped image moves the later ones down: if the second of
  // three ids does not load in an empty list, the third gets index 1.
  for (const uint32_t* id = imageIds; id && *id; ++id)
    if (std::shared_ptr<const gfx::Image> image = LoadResourceImageId(static_cast<int>(*id)))
      arrImages.push_back(std::move(image));
}

void LCocoaOutlineViewManager::setImageList(const LOutlineViewImageListEntry* list) {
  arrImages.clear();
  // Duplicates and null images are kept, so an image's index equals its entry's position in the
  // list.
  for (const LOutlineViewImageListEntry* entry = list; entry; entry = entry->next)
    arrImages.push_back(entry->image);
}

void LCocoaOutlineViewManager::setIcons(const LOutlineViewImageRecord* icons, int nIcons) {
  if (!icons || nIcons <= 0)
    return;
  // Images are compared by pointer, not by content, and those just added count as well: with A in
  // the list, records A, B, B add only B. A record's position is therefore not always its image's
  // index.
  for (int i = 0; i < nIcons; ++i)
    if (std::find(arrImages.begin(), arrImages.end(), icons[i].image) == arrImages.end())
      arrImages.push_back(icons[i].image);
}

uint32_t LCocoaOutlineViewManager::setIcon(const LOutlineViewImageRecord* icon) {
  if (!icon)
    return 0xFFFFFFFF;
  // Unlike setIcons this does not look for duplicates, so an image added twice gets two indexes.
  // With three images present, the new one is at index 3.
  arrImages.push_back(icon->image);
  return static_cast<uint32_t>(arrImages.size() - 1);
}
