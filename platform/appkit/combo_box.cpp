#include "platform/appkit/combo_box.h"

#include <algorithm>
#include <memory>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {

ComboBox::ComboBox(const gfx::Rect& frame) : TextField(frame) {}

void ComboBox::SetComboDelegate(ComboBoxDelegate* delegate) {
  comboDelegate_ = delegate;
  SetDelegate(delegate);
}

void ComboBox::ReloadData() {
  if (selected_ >= NumberOfItems())
    selected_ = -1;
  SetNeedsDisplay(true);
}

int ComboBox::NumberOfItems() {
  return usesDataSource_ && dataSource_ ? std::max(0, dataSource_->NumberOfItemsInComboBox(*this))
                                        : 0;
}

std::string ComboBox::ItemObjectValueAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems())
    return std::string();
  return dataSource_->ObjectValueForItemAtIndex(*this, index);
}

void ComboBox::SelectItemAtIndex(int index) {
  selected_ = index >= 0 && index < NumberOfItems() ? index : -1;
}

void ComboBox::DeselectItemAtIndex(int index) {
  if (index == selected_)
    selected_ = -1;
}

void ComboBox::PopUp() {
  APPKIT_CHECK_MAIN_THREAD();
  const int count = NumberOfItems();
  if (open_ || count == 0)
    return;
  std::shared_ptr<View> keep = weak_from_this().lock();  // the choice may close its window
  NotificationCenter& center = NotificationCenter::Default();
  open_ = true;
  if (comboDelegate_)
    comboDelegate_->ComboBoxWillPopUp(*this);
  center.Post(kComboBoxWillPopUpNotification, this);
  // The rows as a list below the field, the selected one marked.
  std::shared_ptr<Menu> list = Menu::Create();
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    auto row = MenuItem::Create(ItemObjectValueAtIndex(i), [&chosen, i](MenuItem&) { chosen = i; });
    row->SetState(i == selected_ ? kOnState : kOffState);
    list->AddItem(std::move(row));
  }
  (void)list->PopUpMenuPositioningItem(nullptr, gfx::Point(0, Frame().Height()), this);
  if (chosen >= 0) {
    selected_ = chosen;
    SetStringValue(ItemObjectValueAtIndex(chosen));
    if (comboDelegate_)
      comboDelegate_->ComboBoxSelectionDidChange(*this);
    center.Post(kComboBoxSelectionDidChangeNotification, this);
  }
  open_ = false;
  if (comboDelegate_)
    comboDelegate_->ComboBoxWillDismiss(*this);
  center.Post(kComboBoxWillDismissNotification, this);
}

void ComboBox::MouseDown(const Event& event) {
  const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
  if (IsEnabled() && at.x >= Bounds().MaxX() - kArrowWidth) {
    PopUp();
    return;
  }
  TextField::MouseDown(event);
}

gfx::Rect ComboBox::TextRect() const {
  gfx::Rect text = TextField::TextRect();
  text.size.width = std::max(0.0, text.Width() - kArrowWidth);
  return text;
}

void ComboBox::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  TextField::DrawRect(canvas, dirtyRect);
  // The arrow: a small triangle pointing down, centred in its strip.
  const gfx::Rect b = Bounds();
  const double cx = b.MaxX() - kArrowWidth / 2, cy = b.MidY();
  canvas.SetFillColor(
      GetSystemColor(IsEnabled() ? SystemColor::kControlText : SystemColor::kDisabledControlText));
  canvas.BeginPath();
  canvas.MoveTo(gfx::Point{cx - 4, cy - 2});
  canvas.LineTo(gfx::Point{cx + 4, cy - 2});
  canvas.LineTo(gfx::Point{cx, cy + 3});
  canvas.ClosePath();
  canvas.FillPath();
}

}  // namespace appkit
