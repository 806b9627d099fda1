#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

namespace appkit {

class TabView;
class TabViewItem;

// Tab view types, numbered as the platform numbers them: tabs on top with a bezel around the
// content, or no tabs and no border (only the selected item's view shows).
enum class TabViewType : int { kTopTabsBezelBorder = 0, kNoTabsNoBorder = 6 };

// Asked before the selection changes and told around the change. A refusal keeps the selection.
class TabViewDelegate {
 public:
  virtual bool TabViewShouldSelectItem(TabView& /*tabView*/, TabViewItem* /*item*/) { return true; }
  virtual void TabViewWillSelectItem(TabView& /*tabView*/, TabViewItem* /*item*/) {}
  virtual void TabViewDidSelectItem(TabView& /*tabView*/, TabViewItem* /*item*/) {}

 protected:
  ~TabViewDelegate() = default;
};

// One page of a tab view: a label drawn on its tab, an identifier and the view shown while the
// item is selected. The tab view owns its items; an item owns its view.
class TabViewItem : public std::enable_shared_from_this<TabViewItem> {
 public:
  explicit TabViewItem(std::string identifier = std::string());
  virtual ~TabViewItem() = default;

  const std::string& Identifier() const { return identifier_; }
  const std::string& Label() const { return label_; }
  void SetLabel(std::string label);
  View* GetView() const { return view_.get(); }
  // The view shown in the tab view's content rectangle while the item is selected.
  void SetView(std::shared_ptr<View> view);
  // The tab view holding the item; null before it is added and after it is removed.
  TabView* GetTabView() const { return tabView_; }
  // The width of the label drawn in the tab view's font (the system font without a tab view),
  // in points.
  double SizeOfLabel() const;

 private:
  friend class TabView;
  std::string identifier_;
  std::string label_;
  std::shared_ptr<View> view_;
  TabView* tabView_ = nullptr;
};

// A view showing one of several items at a time. Every item's view is a subview placed in the
// content rectangle and hidden unless its item is selected. Items are selected by index, item,
// identifier, first, last, next or previous; every change of selection asks the delegate first
// and tells it before and after. Type 0 draws the tabs (labels in the view's font) above a
// bezel; a click on a tab selects it. Type 6 draws nothing of its own. Flipped. Main thread only.
class TabView : public View {
 public:
  // Height of the tab strip and the space around the bezel, in points.
  static constexpr double kTabHeight = 24;
  static constexpr double kTabLabelPadding = 12;
  static constexpr double kSideInset = 7;
  static constexpr double kTopInset = 6;
  static constexpr double kBottomInset = 10;

  explicit TabView(const gfx::Rect& frame = gfx::Rect());
  ~TabView() override;
  const char* ClassName() const override { return "TabView"; }
  std::string InspectionText() const override;

  // --- Items. The first item added to a tab view without a selection is selected.
  void AddTabViewItem(std::shared_ptr<TabViewItem> item);
  void InsertTabViewItem(std::shared_ptr<TabViewItem> item, int index);
  // Removes the item and its view; a removed selected item passes the selection to the item now
  // at its index (or the last).
  void RemoveTabViewItem(TabViewItem* item);
  int NumberOfTabViewItems() const { return static_cast<int>(items_.size()); }
  // Null for an index out of range.
  TabViewItem* TabViewItemAtIndex(int index) const;
  // -1 when the item is not here.
  int IndexOfTabViewItem(const TabViewItem* item) const;
  int IndexOfTabViewItemWithIdentifier(const std::string& identifier) const;

  // --- Selection. Each does nothing when there is no such item, the item is already selected
  // or the delegate refuses.
  void SelectTabViewItem(TabViewItem* item);
  void SelectTabViewItemAtIndex(int index);
  void SelectTabViewItemWithIdentifier(const std::string& identifier);
  void SelectFirstTabViewItem();
  void SelectLastTabViewItem();
  // The item after (before) the selected one; nothing at the end (start).
  void SelectNextTabViewItem();
  void SelectPreviousTabViewItem();
  // Null when nothing is selected.
  TabViewItem* SelectedTabViewItem() const { return selected_; }

  TabViewDelegate* Delegate() const { return delegate_; }
  void SetDelegate(TabViewDelegate* delegate) { delegate_ = delegate; }

  // --- Appearance.
  TabViewType GetTabViewType() const { return type_; }
  void SetTabViewType(TabViewType type);
  // The font of the labels (the system font unless set).
  const gfx::Font& Font() const { return font_; }
  void SetFont(const gfx::Font& font);
  // Where the selected item's view goes, in the view's coordinates.
  virtual gfx::Rect ContentRect() const;
  // The tab of the item at the index, in the view's coordinates; empty for type 6.
  gfx::Rect TabRect(int index) const;

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const Event& event) override;
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;

  // The keyboard, as on the Linux desktops: a tab view that draws its tabs takes the focus (from
  // Tab or a click on a tab), shows it round the selected tab, and the left and right arrows
  // select the tab beside. Ctrl+Tab and Ctrl+Page Down select the next tab, round at the end,
  // Ctrl+Shift+Tab and Ctrl+Page Up the previous one, while the focus is in the tab view (the
  // innermost one that holds it); a focus the change hid comes to the tab view.
  bool AcceptsFirstResponder() override;
  gfx::Rect FocusRingBounds() const override;
  void KeyDown(const Event& event) override;

 private:
  friend class TabViewItem;
  void PlaceItemView(TabViewItem& item);
  // Selects the item `step` places from the selected one, round at the ends, from the keyboard.
  void SelectItemFromKeyboard(int step, bool wrap);

  std::vector<std::shared_ptr<TabViewItem>> items_;
  TabViewItem* selected_ = nullptr;
  TabViewDelegate* delegate_ = nullptr;
  TabViewType type_ = TabViewType::kTopTabsBezelBorder;
  gfx::Font font_;
};

// Selects, in every tab view that holds `view`, the item whose view holds it (the outermost tab
// view first), so that the view and what is shown beside it can be seen. A delegate may refuse.
void RevealInTabViews(View* view);

}  // namespace appkit
