#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/notification_center.h"
#include "platform/appkit/outline_view.h"
#include "platform/graphics/image.h"

class LCocoaListControlClickHandler;
class LCocoaOutlineViewImpl;
class LCocoaOutlineViewRowModel;
class LCocoaOutlineViewTextField;
class LDragSource;
class LDropTarget;
class LMacWindow;
class LOutlineViewLabelEditHandler;

// An image record of an image list: the image first, then a word of its owner's.
struct LOutlineViewImageRecord {
  std::shared_ptr<const gfx::Image> image;
  uintptr_t word = 0;
};
// One entry of a singly linked image list.
struct LOutlineViewImageListEntry {
  const LOutlineViewImageListEntry* next = nullptr;
  std::shared_ptr<const gfx::Image> image;
};

// The data source and delegate of an outline view: it keeps the rows as a tree of tree nodes
// whose represented objects are row models (LCocoaOutlineViewRowModel, every node of its tree),
// numbers the visible rows, builds the cell and row views, keeps the selection across reloads
// and sorts, queues reloads to the run loop so that many row changes in one event cost one,
// carries drags between the view and the toolkit's drag source and drop target, and reports to
// its window by command ids. The list and tree view managers derive from it (they add the
// columns, row models and sort descriptor). Made with std::make_shared; the view, the window, the
// drag source, drop target and edit handler are not owned. Main thread only.
//
// Row numbers: row n is the n-th node of a depth-first walk over the root's children that enters
// a node only when it has children and its row model is expanded (the view's own numbering while
// the expanded flags follow the view, which the expansion notifications ensure).
class LCocoaOutlineViewManager : public appkit::OutlineViewDataSource,
                                 public appkit::OutlineViewDelegate,
                                 public std::enable_shared_from_this<LCocoaOutlineViewManager> {
 public:
  using NodeArray = std::vector<std::shared_ptr<appkit::TreeNode>>;

  // Becomes the view's manager, delegate and data source.
  LCocoaOutlineViewManager(LCocoaOutlineViewImpl* outlineView, LMacWindow* llibWindow);
  ~LCocoaOutlineViewManager() override;
  LCocoaOutlineViewManager(const LCocoaOutlineViewManager&) = delete;
  LCocoaOutlineViewManager& operator=(const LCocoaOutlineViewManager&) = delete;

  LCocoaOutlineViewImpl* outlineView() const { return outlineView_; }
  LMacWindow* llibWindow() const { return pWindow; }
  appkit::TreeNode* root() const { return rootNode.get(); }
  // The row model of a node of the tree; null for null.
  static LCocoaOutlineViewRowModel* rowModelOf(const appkit::TreeNode* node);
  // The view is going away: nothing touches it any more.
  void outlineViewWillGo();

  // --- Rows.
  // Top-level rows of a flat view; every node of a hierarchical one.
  uint64_t rowCount() const;
  // The node's children and, for each child with children, its own count (expanded or not).
  static uint64_t rowCountOfTree(const appkit::TreeNode* node);
  bool isRowValid(int row) const;
  // The node at the row of the numbering within the parent's subtree (null: the root); null
  // past the end or for a negative row.
  appkit::TreeNode* treeNodeOfRow(int row, appkit::TreeNode* parent) const;
  // The first node of the parent's subtree, depth-first whatever the expansion, whose text in
  // the column is `text`; the parent itself when none is.
  appkit::TreeNode* treeNodeOfRow(const std::string& text,
                                  const std::string& columnId,
                                  appkit::TreeNode* parent) const;
  // The first row >= fromRow, numbered over the start node's children, whose node satisfies the
  // predicate; -1 when none.
  int searchForTreeNode(appkit::TreeNode* start,
                        int fromRow,
                        const std::function<bool(appkit::TreeNode*)>& predicate) const;
  // The row of the node; -1 when it does not show.
  int indexOfNode(const appkit::TreeNode* node) const;
  // The index path of the row's node; empty when there is none.
  appkit::IndexPath indexPathOfRow(int row) const;
  // Wraps the row in a new node (stored as its treeNode) under the node whose first-column text
  // is `parentText` (the root when empty or unmatched): appended when index < 0 or past the end,
  // else inserted at index.
  void assignRow(std::shared_ptr<LCocoaOutlineViewRowModel> row, const char* parentText, int index);
  // Removes the row's node and reloads keeping the other selected rows; a negative row or one
  // past the end changes nothing.
  void deleteRow(int row);
  void deleteAllRows();

  // --- Data source.
  int NumberOfChildrenOfItem(appkit::OutlineView& view, appkit::TreeNode* item) override;
  appkit::TreeNode* ChildOfItem(appkit::OutlineView& view,
                                int index,
                                appkit::TreeNode* item) override;
  bool IsItemExpandable(appkit::OutlineView& view, appkit::TreeNode* item) override;

  // --- Images (the list items refer to by index).
  // Resource images by decimal id, the array ended by 0; those that do not load are left out.
  void setImages(const uint32_t* imageIds);
  // Empties the list, then appends the images in list order.
  void setImageList(const LOutlineViewImageListEntry* list);
  // Appends each image not yet in the list; nothing for a null array or a count of 0.
  void setIcons(const LOutlineViewImageRecord* icons, int nIcons);
  // Appends the image and returns its index; 0xFFFFFFFF for a null record.
  uint32_t setIcon(const LOutlineViewImageRecord* icon);
  const std::vector<std::shared_ptr<const gfx::Image>>& images() const { return arrImages; }

  // --- Editing.
  // Ends the edit in progress in an editable view (the window's first responder goes).
  void endRowEditing();
  // The same, only when the edit is inside that row's view.
  void endRowEditing(int row);
  // Reloads a cell; a cell text field of that row that had the focus gets it back.
  void reloadCellPreservingFocusAtRow(int row, int column);
  virtual void handleBeginEditing(LCocoaOutlineViewTextField* /*field*/) {}
  virtual void handleEndEditing(LCocoaOutlineViewTextField* /*field*/) {}
  virtual void handleEditChanging(LCocoaOutlineViewTextField* /*field*/) {}
  virtual void textFieldReceivedFocus(LCocoaOutlineViewTextField* /*field*/) {}
  LOutlineViewLabelEditHandler* editHandler() const { return _editHandler; }
  void setEditHandler(LOutlineViewLabelEditHandler* handler) { _editHandler = handler; }

  // --- Sorting.
  // Applies the stored sort descriptor again (through the view's descriptors).
  void sortRows();
  void SortDescriptorsDidChange(appkit::OutlineView& view,
                                const appkit::SortDescriptors& oldDescriptors) override;
  const appkit::SortDescriptors& sortDescriptors() const { return arrSortDesc; }
  void setSortDescriptor(const appkit::SortDescriptor& descriptor) { arrSortDesc = {descriptor}; }

  // --- Reloading with the selection kept (by node). No selection command is sent for the
  // selection changes a reload makes.
  void reloadAndRestoreSelections();
  // nullopt: the nodes selected now.
  void reloadAndRestoreGivenSelections(const std::optional<NodeArray>& nodes);
  // One reload after the current event, with the last node array given before it runs.
  void queueReloadAndRestoreSelections(const std::optional<NodeArray>& nodes);
  // The queued reload at once (with onlyIfQueued, only when one is pending).
  void ReloadAndRestoreSelectionsNow(bool onlyIfQueued = false);
  bool asyncValid() const { return bAsyncValid; }
  // NO turns a pending deferred reload into nothing (while the owner is torn down).
  void setAsyncValid(bool valid) { bAsyncValid = valid; }
  bool reloadQueued() const { return bReloadQueued; }
  bool receivedSelectionChangeNotification() const { return bReceivedSelectionChangeNotification; }
  void setReceivedSelectionChangeNotification(bool received) {
    bReceivedSelectionChangeNotification = received;
  }

  // --- Commands. Click commands live on a click handler made on first use (only with a
  // window); the getters answer -1 without one.
  void setClickCommand(int command);
  void setDoubleClickCommand(int command);
  void setRightClickCommand(int command);
  int clickCommand() const;
  int doubleClickCommand() const;
  int rightClickCommand() const;
  void createClickHandler();
  void destroyClickHandler();
  LCocoaListControlClickHandler* clickHandler() const { return clickHandler_.get(); }
  int selectionChangeCommand() const { return _selectionChangeCommand; }
  void setSelectionChangeCommand(int command) { _selectionChangeCommand = command; }
  int checkStateChangeCommand() const { return _checkStateChangeCommand; }
  void setCheckStateChangeCommand(int command) { _checkStateChangeCommand = command; }
  int dragStartCommand() const { return _dragStartCommand; }
  void setDragStartCommand(int command) { _dragStartCommand = command; }

  // --- Drag and drop.
  // The outline view the last drag started from; null when it is gone.
  static LCocoaOutlineViewImpl* draggedView();
  LDragSource* dragSource() const { return pDragSource; }
  void setDragSource(LDragSource* source) { pDragSource = source; }
  LDropTarget* dropTarget() const { return pDropTarget; }
  void setDropTarget(LDropTarget* target) { pDropTarget = target; }
  appkit::DraggingSession* dragSession() const { return draggingSession; }
  const NodeArray& draggedItems() const { return draggedNodes; }
  void resetDraggingSession();
  std::shared_ptr<appkit::PasteboardItem> PasteboardWriterForItem(appkit::OutlineView& view,
                                                                  appkit::TreeNode* item) override;
  void DraggingSessionWillBegin(appkit::OutlineView& view,
                                appkit::DraggingSession& session,
                                gfx::Point screenPoint,
                                const std::vector<appkit::TreeNode*>& items) override;
  void DraggingSessionEnded(appkit::OutlineView& view,
                            appkit::DraggingSession& session,
                            gfx::Point screenPoint,
                            appkit::DragOperation operation) override;
  appkit::DragOperation DraggingEntered(appkit::OutlineView& view,
                                        appkit::DraggingInfo& info) override;
  appkit::DragOperation DraggingUpdated(appkit::OutlineView& view,
                                        appkit::DraggingInfo& info) override;
  void DraggingExited(appkit::OutlineView& view, appkit::DraggingInfo& info) override;
  void DraggingEnded(appkit::OutlineView& view, appkit::DraggingInfo& info) override;
  bool PrepareForDragOperation(appkit::OutlineView& view, appkit::DraggingInfo& info) override;
  bool PerformDragOperation(appkit::OutlineView& view, appkit::DraggingInfo& info) override;

  // --- Views and notifications.
  std::shared_ptr<appkit::View> ViewForTableColumn(appkit::OutlineView& view,
                                                   appkit::TableColumn* column,
                                                   appkit::TreeNode* item) override;
  std::shared_ptr<appkit::TableRowView> RowViewForItem(appkit::OutlineView& view,
                                                       appkit::TreeNode* item) override;
  void DidAddRowView(appkit::OutlineView& view, appkit::TableRowView& rowView, int row) override;
  void ItemDidExpand(appkit::OutlineView& view, appkit::TreeNode* item) override;
  void ItemDidCollapse(appkit::OutlineView& view, appkit::TreeNode* item) override;
  void SelectionDidChange(appkit::OutlineView& view) override;
  // A screen point in the window view's coordinates, in device pixels (rounded); (0, 0)
  // without a window.
  gfx::Point screenPointsToWindowPixels(gfx::Point screenPoint) const;

  // --- What the subclasses fill.
  std::vector<std::string> arrColumnIDs;
  // The first column's identifier: parents are found by their text in it.
  std::string nszColumn0ID;
  // Text alignment of a column's cells (0 left, 1 right, 2 centre).
  std::map<std::string, int> dictAlign;

 protected:
  // The nodes of the selected rows, in row order.
  NodeArray selectedNodes() const;
  // Observes a new cell text field's editing notifications.
  void observeEditing(LCocoaOutlineViewTextField& field);

  LMacWindow* pWindow;
  LCocoaOutlineViewImpl* outlineView_;
  std::shared_ptr<appkit::TreeNode> rootNode;
  std::vector<std::shared_ptr<const gfx::Image>> arrImages;
  appkit::SortDescriptors arrSortDesc;
  NodeArray draggedNodes;
  appkit::DraggingSession* draggingSession = nullptr;
  bool bIgnoreSelectionChangeNotification = false;
  bool bReceivedSelectionChangeNotification = false;
  std::unique_ptr<LCocoaListControlClickHandler> clickHandler_;
  LDragSource* pDragSource = nullptr;
  LDropTarget* pDropTarget = nullptr;
  bool bReloadQueued = false;
  std::optional<NodeArray> arrSelectedRowsQueued;
  bool bAsyncValid = true;
  int _selectionChangeCommand = -1;
  int _checkStateChangeCommand = -1;
  int _dragStartCommand = -1;
  LOutlineViewLabelEditHandler* _editHandler = nullptr;

 private:
  bool rowsBelowRows_ = false;  // assignRow put a row below another since the last deleteAllRows
  // Whether no top-level node can have children: row n is then the root's n-th child. A list
  // view (not hierarchical) holds its rows at the top level unless one was assigned below
  // another; a tree view may add children through the nodes themselves, so it always walks.
  bool isFlat() const;
  // The drop target takes the drag: one from this program, or files.
  bool dropTargetTakes(const appkit::DraggingInfo& info) const;
};
