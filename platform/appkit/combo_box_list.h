#pragma once

#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/view.h"

namespace appkit {

class ComboBox;
class Panel;
class ScrollView;

// The rows of an open combo box list, one below the other in the combo box's font: the text of
// each row (and its image when the data source gives one), the highlighted row in the accent
// colour. The rows are read from the combo box when drawn. Main thread.
class ComboBoxListView : public View {
 public:
  ComboBoxListView(ComboBox& box, int rows, double width);
  const char* ClassName() const override { return "ComboBoxListView"; }
  std::string InspectionText() const override;

  int NumberOfRows() const { return rows_; }
  double RowHeight() const { return rowHeight_; }
  gfx::Rect RectOfRow(int row) const;
  // The row under a point of the view; -1 for none.
  int RowAt(gfx::Point local) const;
  int Highlighted() const { return highlighted_; }
  // -1 for none; other rows out of range are ignored.
  void SetHighlighted(int row);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  ComboBox& box_;
  int rows_;
  double rowHeight_;
  int highlighted_ = -1;
};

// A combo box's drop-down list: a window at the pop-up menu level right below the combo box (above
// it when the screen has no room below), as wide as the combo box, showing at most kVisibleRows
// rows and scrolling the others (the wheel, the scroller, and the keys keep the highlighted row in
// view). The list starts with the combo box's selected row highlighted. The pointer highlights
// rows and a release over a row chooses it (once a press happened in the list); Up, Down, Page Up,
// Page Down, Home and End move the highlight, Return chooses it, Escape or a press outside the
// list closes it. Other keys go on to the combo box, so typing continues while the list is open.
// The tracking runs in a nested run of the main loop with a local monitor that sees mouse and key
// events first; headless it ends once the queued events are used up. One list at a time; main
// thread.
class ComboBoxList {
 public:
  static constexpr int kVisibleRows = 8;

  // Shows the list of the box's rows and returns the chosen row; -1 when closed without a choice
  // or when the box has no rows.
  static int Track(ComboBox& box);
  // The list being shown; null when none.
  static ComboBoxList* Current();

  Panel* GetWindow() const { return window_.get(); }
  ScrollView* GetScrollView() const { return scroll_.get(); }
  ComboBoxListView* ListView() const { return view_.get(); }
  // The row's centre in the list window's base coordinates (scrolled into view first).
  gfx::Point WindowPointOfRow(int row);
  // Ends the tracking without a choice and closes the list at once.
  void Cancel();

 private:
  explicit ComboBoxList(ComboBox& box) : box_(box) {}
  void Open(int rows);
  void Highlight(int row);
  void ScrollRowToVisible(int row);
  // True when the event was taken (it goes no further).
  bool HandleEvent(const Event& event);
  bool HandleKey(const Event& event);
  bool HandleMouse(const Event& event);
  void Finish(int chosen);

  ComboBox& box_;
  std::shared_ptr<Panel> window_;
  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<ComboBoxListView> view_;
  MonitorId monitor_ = 0;
  bool done_ = false;
  bool armed_ = false;         // a press in the list: a release may choose
  bool passingMouse_ = false;  // a press on the scroller: its drag goes to the scroller
  int chosen_ = -1;
};

}  // namespace appkit
