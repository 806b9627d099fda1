#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {

// One row of a file list: a name in the shown folder and whether it is a folder.
struct FileListEntry {
  std::string name;
  bool isFolder = false;
};

// The list of a file panel: one row per entry, folders marked, drawn by the view itself. A click
// selects a row (shift or command adds to the selection when several rows may be chosen), the
// up and down arrows move the selection, a double-click opens the row (OnOpen), the scroll wheel
// moves the rows. Main thread only.
class FileListView : public View {
 public:
  static constexpr double kRowHeight = 20;

  explicit FileListView(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "FileListView"; }

  // Replaces the rows; the selection is cleared and the list shows its top.
  void SetEntries(std::vector<FileListEntry> entries);
  const std::vector<FileListEntry>& Entries() const { return entries_; }
  bool AllowsMultipleSelection() const { return allowsMultiple_; }
  void SetAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }
  // The selected rows in ascending order.
  const std::vector<int>& SelectedRows() const { return selected_; }
  // Selects one row (out of range: none), or adds it to the selection when `extend` is set and
  // several rows may be chosen.
  void SelectRow(int row, bool extend = false);
  // The row under a point of the view's coordinates; -1 below the last row.
  int RowAtPoint(gfx::Point point) const;
  // The top of a row in the view's coordinates.
  double RowTop(int row) const { return (row - firstRow_) * kRowHeight; }

  // Called when the selection changed by the user's hand, and when a row is double-clicked.
  void SetOnSelectionChange(std::function<void()> handler) { onSelection_ = std::move(handler); }
  void SetOnOpen(std::function<void(int row)> handler) { onOpen_ = std::move(handler); }

  bool IsFlipped() const override { return true; }
  bool IsOpaque() const override { return true; }
  bool AcceptsFirstResponder() override { return true; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const Event& event) override;
  void KeyDown(const Event& event) override;
  void ScrollWheel(const Event& event) override;

 private:
  int VisibleRows() const;
  // Moves the first shown row so that `row` is in view.
  void ScrollToRow(int row);
  void SetFirstRow(int row);

  std::vector<FileListEntry> entries_;
  std::vector<int> selected_;
  bool allowsMultiple_ = false;
  int firstRow_ = 0;
  std::function<void()> onSelection_;
  std::function<void(int)> onOpen_;
};

}  // namespace appkit
