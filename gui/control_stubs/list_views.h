#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/views/view_base.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// Stand-ins for the control library's list views (see README.md): the list view (on a stand-in
// of the outline view, whose real class is gui/outline's LCocoaOutlineViewImpl) and the list view
// manager. Main thread only.

class LCocoaListViewManager;

class LCocoaOutlineViewStandIn : public LCocoaViewBase {
 public:
  LCocoaOutlineViewStandIn(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaOutlineViewStandIn"; }
  bool AcceptsFirstResponder() override { return IsEnabled(); }

  void setID(int id) { SetTag(id); }
  // The column header strip along the top (a subview), or null.
  appkit::View* headerView() const { return header_.get(); }
  LCocoaListViewManager* manager() const { return manager_; }
  void setManager(LCocoaListViewManager* manager) { manager_ = manager; }

  // The list's own state that the toolkit sets and reads (through the window's operations).
  std::string defaultText;  // shown while the list is empty
  bool hasCheckboxColumn = false;
  bool editable = false;
  std::shared_ptr<const gfx::Image> backgroundImage;
  std::optional<gfx::Color> backgroundColor;
  int scrolledToRow = -1;               // the last row scrolled into view
  int updatesSuspended = 0;             // beginUpdates minus endUpdates
  int reloads = 0;                      // reloads that kept the selection
  std::pair<int, int> editing{-1, -1};  // row and column being edited

 private:
  std::shared_ptr<appkit::View> header_;
  LCocoaListViewManager* manager_ = nullptr;
};

class LCocoaListViewImpl : public LCocoaOutlineViewStandIn {
 public:
  using LCocoaOutlineViewStandIn::LCocoaOutlineViewStandIn;
  const char* ClassName() const override { return "LCocoaListViewImpl"; }
};

// Whether the view is the outline view stand-in or one of its kinds.
bool IsOutlineView(const appkit::View* view);

class LListViewSorter;

// Keeps a list view's rows (texts per column, an image index and a datum), its selection, sort
// order and sorter, commands and icons.
class LCocoaListViewManager {
 public:
  explicit LCocoaListViewManager(LCocoaListViewImpl* listView) : listView_(listView) {}
  // Appends a row with its first column's text; returns its index.
  int addRow(const std::string& text, int image = -1, uint64_t data = 0);
  void deleteAllRows() {
    rows_.clear();
    selected.clear();
  }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  void setItemText(const std::string& text, int row, int column);
  // Empty for a row or column out of range.
  std::string getItemText(int row, int column) const;
  // 0 for a row out of range.
  uint64_t getItemData(int row) const;
  LCocoaListViewImpl* listView() const { return listView_; }
  // Sorts the rows by the sorter's column with the installed sorter (nothing without one).
  void sortRows();
  void setLvSorter(LListViewSorter* sorter) { sorter_ = sorter; }
  LListViewSorter* lvSorter() const { return sorter_; }
  bool isSortAscending() const { return sortAscending; }
  void setIcons(std::vector<const void*> images) { icons = std::move(images); }

  // What the window's list operations keep with the manager.
  void deleteRow(int row);
  bool isRowChecked(int row) const;
  void setCheckboxState(int row, bool checked);
  void changeCheckState(int row, bool checked) { setCheckboxState(row, checked); }
  std::vector<int> createSelectedRowsArray() const { return selected; }
  const void* images = nullptr;  // the image list
  void* editHandler = nullptr;
  void* extendedColumnsHandler = nullptr;
  std::vector<std::pair<int, int>> extColumns;  // {column, kind}
  void* dropDownColumnsHandler = nullptr;
  std::vector<std::pair<int, bool>> dropDownColumns;                            // {column, flag}
  std::map<std::pair<int, int>, std::shared_ptr<const gfx::Image>> itemImages;  // {row, column}
  std::map<int, std::string> columnTitles;
  std::map<int, bool> editableColumns;
  std::map<int, gfx::Color> rowColours;
  std::string savedColumnWidthsTo;  // the settings the widths were saved under

  bool sortAscending = true;
  std::vector<int> selected;  // selected rows, in order
  uint32_t doubleClickCommand = 0xFFFFFFFF;
  uint32_t selectionChangeCommand = 0xFFFFFFFF;
  bool clickHandlerDestroyed = false;
  std::vector<int> hiddenColumns;
  std::vector<const void*> icons;

 private:
  struct Row {
    std::vector<std::string> texts;
    int image = -1;
    uint64_t data = 0;
    bool checked = false;
  };
  LCocoaListViewImpl* listView_;
  std::vector<Row> rows_;
  LListViewSorter* sorter_ = nullptr;
};
