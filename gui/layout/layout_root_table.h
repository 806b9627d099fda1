#pragma once

#include <memory>
#include <vector>

// The root layout table that every window embeds: rows of cells that place the window's
// controls in dialog units. This is its least form: it knows its owner and holds rows, and
// arranging and measuring do nothing until the layout tables are built.
class LGUILayoutRow {
 public:
  virtual ~LGUILayoutRow() = default;
};

template <typename Owner>
class LGUILayoutRootTableTemplate {
 public:
  explicit LGUILayoutRootTableTemplate(Owner* owner) : owner_(owner) {}
  LGUILayoutRootTableTemplate(const LGUILayoutRootTableTemplate&) = delete;
  LGUILayoutRootTableTemplate& operator=(const LGUILayoutRootTableTemplate&) = delete;

  Owner* owner() const { return owner_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void AddRow(std::unique_ptr<LGUILayoutRow> row) { rows_.push_back(std::move(row)); }
  // Deletes every row, so that a window shown again starts with a fresh layout.
  void DeleteRows() { rows_.clear(); }
  // Places the rows' controls in the rectangle (pixels).
  void Arrange(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  // The smallest size (pixels) the rows need.
  void MeasureMinimum(int* width, int* height) const {
    *width = 0;
    *height = 0;
  }

 private:
  Owner* owner_;
  std::vector<std::unique_ptr<LGUILayoutRow>> rows_;
};
