#pragma once

#include <string>

class LCocoaOutlineViewItemModel;

// What a row model asks of the object that knows its cells (in practice the list view's and tree
// view's row models themselves): the cell of a column, and the column's text.
class LCocoaOutlineViewRowDelegate {
 public:
  virtual ~LCocoaOutlineViewRowDelegate() = default;
  // The cell of the column with this identifier, or null.
  virtual LCocoaOutlineViewItemModel* itemForColumn(const std::string& columnId) = 0;
  virtual std::string textForColumn(const std::string& columnId) = 0;
};
