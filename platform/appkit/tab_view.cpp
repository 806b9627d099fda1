/*
 * Shows one page at a time out of a list of items, with a strip of tabs to choose from. Clicks,
 * keys, insertions, removals and RevealInTabViews all change the page through SelectTabViewItem,
 * which asks the delegate, hides the old page and shows the new one. The pages are subviews of the
 * tab view, and PlaceItemView gives each its frame and visibility. Items are shared and may
 * outlive the tab view, so each has a back pointer that is set on insertion and cleared on removal
 * or destruction. A registry of existing tab views lets code that holds a plain view find the ones
 * around it.
 */
#include "platform/appkit/tab_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

namespace appkit {

namespace {

// The tab views that exist, so that the tab views among a view's ancestors can be found.
std::vector<TabView*>& LiveTabViews() {
  // Holds plain pointers: the constructor adds and the destructor erases, so an entry never
  // outlasts its tab view.
  static std::vector<TabView*> views;
  return views;
}

TabView* LiveTabView(View* view) {
  const std::vector<TabView*>& live = LiveTabViews();
  // Compares addresses only, so a view of any class may be asked about. A match yields the pointer
  // with its TabView type, without a cast.
  const auto found = std::find(live.begin(), live.end(), view);
  return found != live.end() ? *found : nullptr;
}

}  // namespace

TabViewItem::TabViewItem(std::string identifier) : identifier_(std::move(identifier)) {}

void TabViewItem::SetLabel(std::string label) {
  label_ = std::move(label);
  if (tabView_)
    tabView_->SetNeedsDisplay(true);
}

void TabViewItem::SetView(std::shared_ptr<View> view) {
  if (view_ == view)
    return;
  // The old page is taken out only while it is still a child here; if it was moved under another
  // view, it stays there.
  if (view_ && tabView_ && view_->Superview() == tabView_)
    view_->RemoveFromSuperview();
  view_ = std::move(view);
  if (tabView_)
    tabView_->PlaceItemView(*this);
}

double TabViewItem::SizeOfLabel() const {
  // An item outside a tab view is measured in the default font, so its width may change once it is
  // inserted.
  const gfx::Font font = tabView_ ? tabView_->Font() : gfx::Font();
  return gfx::TextLayout(label_, font).Measure().width;
}

TabView::TabView(const gfx::Rect& frame) : View(frame) {
  SetFlipped(true);
  LiveTabViews().push_back(this);
}

TabView::~TabView() {
  std::erase(LiveTabViews(), this);
  // Items held elsewhere live on, and their setters would otherwise call into the destroyed tab
  // view.
  for (const std::shared_ptr<TabViewItem>& item : items_)
    item->tabView_ = nullptr;
}

std::string TabView::InspectionText() const {
  return selected_ ? selected_->Label() : std::string();
}

void TabView::PlaceItemView(TabViewItem& item) {
  View* view = item.GetView();
  if (!view)
    return;
  // Also run for pages that are not selected: they stay in the view tree, hidden but correctly
  // sized, so selecting one only has to reveal it.
  view->SetHidden(&item != selected_);
  view->SetFrame(ContentRect());
  view->SetAutoresizingMask(kViewWidthSizable | kViewHeightSizable);
  if (view->Superview() != this)
    AddSubview(view->shared_from_this());
}

void TabView::AddTabViewItem(std::shared_ptr<TabViewItem> item) {
  InsertTabViewItem(std::move(item), NumberOfTabViewItems());
}

void TabView::InsertTabViewItem(std::shared_ptr<TabViewItem> item, int index) {
  APPKIT_CHECK_MAIN_THREAD();
  // An item belongs to one tab view at a time. One that already has an owner, this one included,
  // is ignored until it is removed there.
  if (!item || item->tabView_)
    return;
  // With three items, an index of 10 becomes 3 and appends, and -1 becomes 0.
  index = std::clamp(index, 0, NumberOfTabViewItems());
  item->tabView_ = this;
  // Taken before the move below leaves the shared pointer empty.
  TabViewItem* added = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  PlaceItemView(*added);
  SetNeedsDisplay(true);
  // The first item selects itself. If the delegate refuses, nothing is selected and the next
  // insertion tries again with its own item.
  if (!selected_)
    SelectTabViewItem(added);
}

void TabView::RemoveTabViewItem(TabViewItem* item) {
  APPKIT_CHECK_MAIN_THREAD();
  const int index = IndexOfTabViewItem(item);
  if (index < 0)
    return;
  // Kept alive until the view is out and the delegate heard of the new selection.
  std::shared_ptr<TabViewItem> keep = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  if (View* view = keep->GetView(); view && view->Superview() == this)
    view->RemoveFromSuperview();
  keep->tabView_ = nullptr;
  SetNeedsDisplay(true);
  if (selected_ == keep.get()) {
    // Cleared first so that the selection below does not treat the removed item as the old page.
    // The item that moved into its place is chosen, or the new last one: removing index 2 of 3
    // gives min(2, 1) = 1. Removing the only item gives -1, which finds no item and leaves the
    // selection empty.
    selected_ = nullptr;
    SelectTabViewItemAtIndex(std::min(index, NumberOfTabViewItems() - 1));
  }
}

TabViewItem* TabView::TabViewItemAtIndex(int index) const {
  return index >= 0 && index < NumberOfTabViewItems() ? items_[static_cast<size_t>(index)].get()
                                                      : nullptr;
}

int TabView::IndexOfTabViewItem(const TabViewItem* item) const {
  for (int i = 0; i < NumberOfTabViewItems(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item)
      return i;
  // Null also ends here, because insertion refuses null items.
  return -1;
}

int TabView::IndexOfTabViewItemWithIdentifier(const std::string& identifier) const {
  for (int i = 0; i < NumberOfTabViewItems(); ++i)
    if (items_[static_cast<size_t>(i)]->Identifier() == identifier)
      return i;
  return -1;
}

void TabView::SelectTabViewItem(TabViewItem* item) {
  APPKIT_CHECK_MAIN_THREAD();
  // Selecting the current item again is silent: the delegate is neither asked nor told.
  if (!item || item == selected_ || item->tabView_ != this)
    return;
  if (delegate_ && !delegate_->TabViewShouldSelectItem(*this, item))
    return;
  // The delegate may add, remove or select items while it is told; the item is kept meanwhile.
  std::shared_ptr<TabViewItem> keep = item->shared_from_this();
  if (delegate_)
    delegate_->TabViewWillSelectItem(*this, item);
  // The delegate may have removed the item in the call above; the selection then stays as the
  // delegate left it.
  if (item->tabView_ != this)
    return;
  // Read after the delegate ran, so the page hidden is the one selected now, not the one selected
  // on entry.
  if (selected_ && selected_->GetView())
    selected_->GetView()->SetHidden(true);
  selected_ = item;
  PlaceItemView(*item);
  SetNeedsDisplay(true);
  if (delegate_)
    delegate_->TabViewDidSelectItem(*this, item);
}

void TabView::SelectTabViewItemAtIndex(int index) {
  SelectTabViewItem(TabViewItemAtIndex(index));
}

void TabView::SelectTabViewItemWithIdentifier(const std::string& identifier) {
  SelectTabViewItemAtIndex(IndexOfTabViewItemWithIdentifier(identifier));
}

void TabView::SelectFirstTabViewItem() {
  SelectTabViewItemAtIndex(0);
}

void TabView::SelectLastTabViewItem() {
  SelectTabViewItemAtIndex(NumberOfTabViewItems() - 1);
}

void TabView::SelectNextTabViewItem() {
  // No wrapping: past the last item the index finds nothing and the selection stays.
  if (selected_)
    SelectTabViewItemAtIndex(IndexOfTabViewItem(selected_) + 1);
}

void TabView::SelectPreviousTabViewItem() {
  if (selected_)
    SelectTabViewItemAtIndex(IndexOfTabViewItem(selected_) - 1);
}

void TabView::SetTabViewType(TabViewType type) {
  type_ = type;
  // The type decides the content rectangle, so every page needs a new frame, the hidden ones too.
  for (const std::shared_ptr<TabViewItem>& item : items_)
    PlaceItemView(*item);
  SetNeedsDisplay(true);
}

void TabView::SetFont(const gfx::Font& font) {
  font_ = font;
  SetNeedsDisplay(true);
}

gfx::Rect TabView::ContentRect() const {
  const gfx::Rect b = Bounds();
  if (type_ == TabViewType::kNoTabsNoBorder)
    return b;
  const double top = kTopInset + kTabHeight;
  // The sizes stop at zero when the view is smaller than its insets and tab strip.
  return gfx::Rect(b.X() + kSideInset, b.Y() + top, std::max(0.0, b.Width() - 2 * kSideInset),
                   std::max(0.0, b.Height() - top - kBottomInset));
}

gfx::Rect TabView::TabRect(int index) const {
  if (type_ == TabViewType::kNoTabsNoBorder || !TabViewItemAtIndex(index))
    return gfx::Rect();
  // The tabs sit side by side, centred over the bezel, each its label plus padding wide.
  double total = 0, before = 0;
  // In a view 300 wide with tabs 60, 80 and 40 wide, the total is 180 and the strip starts at 60,
  // so tab 1 starts at 60 + 60 = 120. Widths are measured afresh on each call, so a new label or
  // font needs only a redraw.
  for (int i = 0; i < NumberOfTabViewItems(); ++i) {
    const double w = items_[static_cast<size_t>(i)]->SizeOfLabel() + 2 * kTabLabelPadding;
    if (i < index)
      before += w;
    total += w;
  }
  const gfx::Rect b = Bounds();
  const double width = TabViewItemAtIndex(index)->SizeOfLabel() + 2 * kTabLabelPadding;
  return gfx::Rect(b.X() + (b.Width() - total) / 2 + before, b.Y() + kTopInset, width, kTabHeight);
}

void TabView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  if (type_ == TabViewType::kNoTabsNoBorder)
    return;
  const gfx::Rect b = Bounds();
  // The bezel: from the middle of the tab strip down to the bottom inset.
  const double bezelTop = b.Y() + kTopInset + kTabHeight / 2;
  // One point larger than the content rectangle at the left, right and bottom, so that the border
  // is drawn around the page and not under it.
  const gfx::Rect bezel(b.X() + kSideInset - 1, bezelTop, b.Width() - 2 * kSideInset + 2,
                        b.MaxY() - kBottomInset + 1 - bezelTop);
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  canvas.BeginPath();
  canvas.AddRoundedRect(bezel, 4, 4);
  canvas.FillPath();
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  canvas.BeginPath();
  canvas.AddRoundedRect(bezel.Inset(0.5, 0.5), 4, 4);
  canvas.StrokePath();

  // Painted after the bezel, whose top edge runs through the middle of the strip, so that the tabs
  // cover that edge.
  for (int i = 0; i < NumberOfTabViewItems(); ++i) {
    const TabViewItem& item = *items_[static_cast<size_t>(i)];
    const gfx::Rect tab = TabRect(i);
    const bool isSelected = &item == selected_;
    canvas.SetFillColor(isSelected ? GetSystemColor(SystemColor::kControlAccent)
                                   : GetSystemColor(SystemColor::kControlBackground));
    canvas.BeginPath();
    canvas.AddRoundedRect(tab.Inset(0.5, 0.5), 5, 5);
    canvas.FillPath();
    canvas.BeginPath();
    canvas.AddRoundedRect(tab.Inset(0.5, 0.5), 5, 5);
    // Uses the stroke colour and line width still set from the bezel.
    canvas.StrokePath();
    const gfx::TextLayout label(item.Label(), font_);
    const gfx::Size size = label.Measure();
    canvas.DrawText(label,
                    gfx::Point{tab.X() + (tab.Width() - size.width) / 2,
                               tab.Y() + (tab.Height() - size.height) / 2},
                    isSelected ? gfx::Color::FromRgba8(255, 255, 255)
                               : GetSystemColor(SystemColor::kControlText));
  }
}

void TabView::MouseDown(const Event& event) {
  const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
  for (int i = 0; i < NumberOfTabViewItems(); ++i) {
    if (TabRect(i).Contains(at)) {
      SelectTabViewItemAtIndex(i);
      return;
    }
  }
  // Presses beside the tabs go to the base class, as do all presses when the type shows no tabs
  // and each tab rectangle is empty.
  View::MouseDown(event);
}

bool TabView::AcceptsFirstResponder() {
  return IsEnabled() && type_ == TabViewType::kTopTabsBezelBorder && NumberOfTabViewItems() > 0;
}

gfx::Rect TabView::FocusRingBounds() const {
  // With nothing selected the index is -1 and the rectangle is empty, so the ring goes round the
  // whole view.
  const gfx::Rect tab = TabRect(IndexOfTabViewItem(selected_));
  return tab.IsEmpty() ? Bounds() : tab;
}

void TabView::SelectItemFromKeyboard(int step, bool wrap) {
  const int count = NumberOfTabViewItems();
  const int index = IndexOfTabViewItem(selected_);
  if (count == 0 || index < 0)
    return;
  int target = index + step;
  if (wrap)
    target = (target + count) % count;
  SelectTabViewItemAtIndex(target);
  Window* window = GetWindow();
  // Read after the selection, which may have hidden the page with the focus or let the delegate
  // move it. The window itself can be the first responder and must be ruled out before the cast to
  // View below.
  Responder* focus = window ? window->FirstResponder() : nullptr;
  // The focus stays where it is unless the page that held it went out of sight.
  if (window &&
      (!focus || focus == window || static_cast<View*>(focus)->IsHiddenOrHasHiddenAncestor()))
    (void)window->MakeFirstResponderFromKeyboard(this);
}

void TabView::KeyDown(const Event& event) {
  // Other modifier bits are dropped so that the exact comparisons below see only these four.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const uint16_t key = event.KeyCode();
  Window* window = GetWindow();
  // Only the plain arrows depend on this. The Command shortcuts work for any key event that
  // arrives here.
  const bool focused = window && window->FirstResponder() == this;
  if (held == kCommandModifier && (key == kKeyTab || key == kKeyPageDown)) {
    SelectItemFromKeyboard(1, /*wrap=*/true);
  } else if ((held == (kCommandModifier | kShiftModifier) && key == kKeyTab) ||
             (held == kCommandModifier && key == kKeyPageUp)) {
    SelectItemFromKeyboard(-1, /*wrap=*/true);
  } else if (focused && held == 0 && (key == kKeyLeftArrow || key == kKeyRightArrow)) {
    SelectItemFromKeyboard(key == kKeyLeftArrow ? -1 : 1, /*wrap=*/false);
  } else {
    View::KeyDown(event);
  }
}

void TabView::ResizeSubviewsWithOldSize(gfx::Size oldSize) {
  // The base class goes first, so the exact content rectangle set below has the last word over its
  // resizing.
  View::ResizeSubviewsWithOldSize(oldSize);
  for (const std::shared_ptr<TabViewItem>& item : items_)
    if (View* view = item->GetView(); view && view->Superview() == this)
      view->SetFrame(ContentRect());
}

void RevealInTabViews(View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  std::vector<std::pair<TabView*, View*>>
      holders;  // a tab view and its item's view, innermost first
  for (View* child = view; child && child->Superview(); child = child->Superview()) {
    // Only the direct child of a tab view is recorded, since that is the view an item can own;
    // deeper views are passed over.
    if (TabView* tabs = LiveTabView(child->Superview()))
      holders.emplace_back(tabs, child);
  }
  // Walks the list backwards, so an outer tab view switches before those nested in its page.
  for (auto held = holders.rbegin(); held != holders.rend(); ++held) {
    TabView& tabs = *held->first;
    for (int i = 0; i < tabs.NumberOfTabViewItems(); ++i) {
      TabViewItem* item = tabs.TabViewItemAtIndex(i);
      // A child that is no item's page matches nothing. Selection goes through the delegate, so a
      // refusal leaves that page hidden.
      if (item->GetView() == held->second)
        tabs.SelectTabViewItem(item);
    }
  }
}

}  // namespace appkit
