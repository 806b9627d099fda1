#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/outline/outline_view_impl.h"
#include "platform/appkit/notification_center.h"
#include "platform/graphics/image.h"

namespace appkit {
class ImageView;
}
struct LListFlags;
class LCocoaListViewManager;

// A rectangle of a list's row or cell: right = left + width, bottom = top + height.
struct LRectangle {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const LRectangle&) const = default;
};

// The multi-column list control: one flat level of rows of the outline view in several columns,
// with a text shown while it has no rows and an optional picture kept in the lower right corner of
// what is visible, drawn over the rows at 60 % opacity. Clicks post the manager's click and
// double-click commands to the window, a right click sends the view's secondary-click command
// (the platform's context menu only when none was sent). The view keeps its manager
// (LCocoaListViewManager, its delegate and data source) alive until the manager is detached
// (setManager(nullptr)) or the view goes. Main thread only.
class LCocoaListViewImpl : public LCocoaOutlineViewImpl {
 public:
  LCocoaListViewImpl(const gfx::Rect& frame, LMacWindow* llibWindow);
  ~LCocoaListViewImpl() override;
  const char* ClassName() const override { return "LCocoaListViewImpl"; }

  // The fixed settings of every list and the caller's flags: byte 0 a sortable header, byte 3
  // editable, byte 4 single selection, byte 5 a selection that cannot become empty.
  void setDefaultSettingsAndFlags(const LListFlags& flags);

  // Starts editing the text of the cell (display row and column) when it has a text field.
  void editItem(int row, int column);
  // The column's editable flag, and that of its text field in every row.
  void setColumnEditable(int column, bool isEditable);
  // The row's frame in backing-store pixels; all zero for row -1 or without a row view.
  LRectangle getRowBounds(int row);
  // The cell's frame in the view's points; zero parts where the row or cell view is missing.
  LRectangle getCellBounds(int row, int column);

  // The corner picture (null removes it). It follows the view's frame and bounds, the window's
  // size and the scrolling.
  void setBackgroundImage(std::shared_ptr<const gfx::Image> image);
  void layoutBackgroundImage();
  // The picture's view; null when there is none.
  appkit::ImageView* backgroundImageView() const { return backgroundImage.get(); }

  // The manager the view keeps (null when detached). Setting it keeps the new one alive and lets
  // the old one go.
  LCocoaListViewManager* manager() const { return _manager.get(); }
  void setManager(std::shared_ptr<LCocoaListViewManager> manager);
  // The text drawn while the list has no rows; none by default.
  const std::optional<std::string>& defaultText() const { return _defaultText; }
  void setDefaultText(std::optional<std::string> text);

  void textFieldReceivedFocus(LCocoaOutlineViewTextField* textField) override;
  // A list's rows are never nested: no cell, not even the first column's (the check boxes when
  // there are any), gives room to a disclosure triangle.
  double CellIndentForRow(int /*column*/, int /*row*/) const override { return 0; }
  void DrawBackgroundInClipRect(gfx::Canvas& canvas, const gfx::Rect& clipRect) override;
  // A press ends editing elsewhere in the window; the click's command goes when the button is up.
  void MouseDown(const appkit::Event& event) override;
  void MouseUp(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;

 private:
  void observeForBackgroundImage();
  void stopObserving();
  // The picture stays the last subview, so that no row covers it.
  void keepBackgroundImageInFront();

  std::shared_ptr<appkit::ImageView> backgroundImage;
  std::shared_ptr<LCocoaListViewManager> _manager;
  std::optional<std::string> _defaultText;
  std::vector<appkit::ObserverId> observations_;
  int pressClickCount_ = 0;  // the click count of the press the list is tracking
};
