#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/outline/outline_view_manager.h"
#include "platform/appkit/table_view.h"

namespace appkit {
class Button;
}

class LCocoaTreeViewImpl;
class LCocoaTreeViewRowModel;
class LTreeViewDragHandler;
class LTreeViewLabelEditHandler;

// The identifier of a tree view's single column, also the sort key of its item texts.
extern const char kTreeViewColumnId[];

// The manager of a tree view: one column ("TVCOLUMN") of items with a text, an image from the
// image list (another while selected), a data word and an optional check box, nested to any
// depth. Items are handed out as the tree nodes that hold them; a null node stands for the top
// level where a parent is asked for. Reloads, the image list, sorting, click commands and drops
// are the outline view manager's. Made with std::make_shared; the view, window and handlers are
// not owned (the view holds the manager). Main thread only.
class LCocoaTreeViewManager : public LCocoaOutlineViewManager {
 public:
  // The view's delegate and data source, with its column (minimum width 200, the outline
  // column) sorting by item text in natural order, case ignored.
  LCocoaTreeViewManager(LCocoaTreeViewImpl* treeView, LMacWindow* llibWindow);

  LCocoaTreeViewImpl* treeView() const { return _treeView; }

  // --- Adding.
  // A row whose item shows an image: the list's entry at `image` when there is one.
  std::shared_ptr<LCocoaTreeViewRowModel> createItem(const char* text, int image, uint64_t data);
  // After `after` when it is a child of the parent (null: the top level) other than its last;
  // appended otherwise. Widens the column for the depth, reloads keeping the selection and
  // makes the item visible.
  appkit::TreeNode* addItem(const char* text,
                            appkit::TreeNode* parent,
                            appkit::TreeNode* after,
                            int image,
                            uint64_t data);
  // The parent's first child; reloads keeping the selection and makes it visible (the column
  // is not widened).
  appkit::TreeNode* addItemFirst(const char* text,
                                 appkit::TreeNode* parent,
                                 int image,
                                 uint64_t data);
  appkit::TreeNode* addItemLast(const char* text,
                                appkit::TreeNode* parent,
                                int image,
                                uint64_t data);

  // --- Item fields (nothing for a null node).
  void setText(const char* text, appkit::TreeNode* item);
  // Into a buffer of 260 bytes: at most 259 bytes of the text, cut between characters; empty
  // without a node. Returns the buffer.
  char* getText(char* buffer, appkit::TreeNode* item) const;
  // Nothing for an index outside the image list.
  void setImage(int image, appkit::TreeNode* item);
  void setSelectedImage(int image, appkit::TreeNode* item);
  // The image's place in the list; 0 without an image or for one not in the list.
  int imageForItem(appkit::TreeNode* item) const;
  void setData(uint64_t data, appkit::TreeNode* item);
  uint64_t dataForItem(appkit::TreeNode* item) const;
  // Takes the node out of its parent; the view shows it until the caller reloads.
  void deleteItem(appkit::TreeNode* item);

  // --- Navigation.
  appkit::TreeNode* getRoot() const;
  appkit::TreeNode* firstChildOfItem(appkit::TreeNode* item) const;
  appkit::TreeNode* nextSiblingOfItem(appkit::TreeNode* item) const;
  appkit::TreeNode* previousSiblingOfItem(appkit::TreeNode* item) const;
  // The node of the row in the view's numbering; null for -1.
  appkit::TreeNode* getItem(int row) const;
  // The row the view shows the node at; -1 for null.
  int getItemIndex(appkit::TreeNode* item) const;
  // The row's rectangle in backing-store pixels, y counted upward (-(y + height)); empty for
  // null.
  gfx::Rect getItemRect(appkit::TreeNode* item) const;

  // --- Selection.
  appkit::TreeNode* getSelectedItem() const;
  // Null deselects all; a node is shown (its ancestors expanded), selected alone and scrolled to.
  void selectItem(appkit::TreeNode* item);

  // --- Expansion.
  void expandTreeRoot();
  void expandItem(appkit::TreeNode* item);
  void collapseItem(appkit::TreeNode* item);
  // Expands the node's ancestors from the top down.
  void expandAncestors(appkit::TreeNode* item);
  void ensureVisible(appkit::TreeNode* item);

  // --- Check boxes.
  void changeCheckState(int row, bool check);
  bool isRowChecked(int row) const;
  // A check box was clicked: the check-state command goes to the window.
  void handleCheckboxClick();

  // --- Handlers.
  LTreeViewLabelEditHandler* editHandler() const { return pEditHandler; }
  void setEditHandler(LTreeViewLabelEditHandler* handler) { pEditHandler = handler; }
  LTreeViewDragHandler* tvDragHandler() const { return pDragHandler; }
  void setTvDragHandler(LTreeViewDragHandler* handler) { pDragHandler = handler; }
  // The rows selected at the last selection change.
  const appkit::IndexSet& selectedIndexes() const { return _selectedIndexes; }

  // --- Delegate and data source.
  std::shared_ptr<appkit::View> ViewForTableColumn(appkit::OutlineView& view,
                                                   appkit::TableColumn* column,
                                                   appkit::TreeNode* item) override;
  bool IsItemExpandable(appkit::OutlineView& view, appkit::TreeNode* item) override;
  std::shared_ptr<appkit::PasteboardItem> PasteboardWriterForItem(appkit::OutlineView& view,
                                                                  appkit::TreeNode* item) override;
  void SelectionDidChange(appkit::OutlineView& view) override;
  void handleEndEditing(LCocoaOutlineViewTextField* field) override;

 private:
  using ImageSetter = void (LCocoaTreeViewRowModel::*)(std::shared_ptr<const gfx::Image>,
                                                       const std::string&);

  // The list's image at the index; null outside the list.
  std::shared_ptr<const gfx::Image> imageAt(int index) const;
  // A new item's row model in a node of its own (not yet in the tree).
  std::shared_ptr<appkit::TreeNode> makeItemNode(const char* text, int image, uint64_t data);
  // After adding: reloads keeping the selection and makes the item visible; returns it.
  appkit::TreeNode* showAdded(appkit::TreeNode* item);
  // Sets an image of the item from the list and redraws it; nothing without a node or for an
  // index outside the list.
  void setListImage(int image, appkit::TreeNode* item, ImageSetter setter);
  // Redraws the row's cell when the node shows.
  void redisplayItem(appkit::TreeNode* item);
  // Parent null is the root.
  appkit::TreeNode* parentOrRoot(appkit::TreeNode* parent) const;
  // The row's first-column cell (made when needed) and its first button; null when none.
  appkit::Button* checkButtonOfRow(int row) const;

  LCocoaTreeViewImpl* _treeView;
  LTreeViewLabelEditHandler* pEditHandler = nullptr;
  LTreeViewDragHandler* pDragHandler = nullptr;
  appkit::IndexSet _selectedIndexes;
};
