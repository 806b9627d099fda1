/*
 * Builds one toolbar item as a container view with a button on top and a text field under it, then
 * keeps the three frames in step. The record's type is read once, in the constructor, and turned
 * into two drop-down flags that later pick the minimum width and the way the icon is set. Text
 * goes through setItemString, which resizes view, button and label together and pins the item's
 * minimum and maximum size to the result. The enabled state flows from the base item down to the
 * button.
 */
#include "gui/toolbar/cocoa_toolbar_item_impl.h"

#include <algorithm>

#include "gui/images/resource_image.h"
#include "gui/toolbar/cocoa_drop_down_button.h"
#include "gui/toolbar/cocoa_toolbar_check_item.h"
#include "platform/appkit/button.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/text_layout.h"

// A type can pass more than one of these four tests: 17 is split and checked, 18 is whole and
// checked, 8 is split and selectable. No type is both split and whole.
bool IsSplitDropDownType(uint8_t type) {
  return type == 3 || type == 8 || type == 11 || type == 17;
}

bool IsWholeDropDownType(uint8_t type) {
  return type == 9 || type == 16 || type == 18;
}

bool IsCheckItemType(uint8_t type) {
  return type == 10 || type == 14 || type == 17 || type == 18;
}

bool IsSelectableType(uint8_t type) {
  return type == 7 || type == 8 || type == 9 || type == 14;
}

std::shared_ptr<LCocoaToolbarItemImpl> LCocoaToolbarItemImpl::Make(
    std::shared_ptr<appkit::Button> button,
    const std::string& identifier,
    const LToolBar::ToolBarItem* record,
    LMacWindow* window) {
  // The constructor reads record->type without a check, so a null record has to be stopped here.
  if (!record)
    return nullptr;
  return std::make_shared<LCocoaToolbarItemImpl>(std::move(button), identifier, record, window);
}

LCocoaToolbarItemImpl::LCocoaToolbarItemImpl(std::shared_ptr<appkit::Button> button,
                                             const std::string& identifier,
                                             const LToolBar::ToolBarItem* record,
                                             LMacWindow* /*window*/)
    : appkit::ToolbarItem(identifier),
      pItem(record),
      itemButton(std::move(button)),
      labelFont(gfx::Font::LabelFont(11)) {
  bDropDownWhole = IsWholeDropDownType(record->type);
  // A whole drop-down sets both flags, a split one only bDropDown: type 9 gives true for both,
  // type 3 for bDropDown alone.
  bDropDown = bDropDownWhole || IsSplitDropDownType(record->type);
  // The button must arrive with its final height, since setItemString changes only widths later; a
  // button 42 high gives an item 42 + 14 = 56 high.
  const gfx::Size buttonSize = itemButton->Frame().size;
  const gfx::Size size{buttonSize.width, buttonSize.height + kToolbarLabelHeight};
  if (IsCheckItemType(record->type)) {
    auto check = std::make_shared<LCocoaToolbarCheckItem>(gfx::Rect(gfx::Point(), size));
    check->setBackgroundColor(appkit::GetSystemColor(appkit::SystemColor::kControlHighlight));
    itemView = check;
  } else {
    itemView = std::make_shared<appkit::View>(gfx::Rect(gfx::Point(), size));
    itemView->SetFlipped(true);
  }
  // The image alone on the button; the label is a field of its own under it.
  itemButton->SetBordered(false);
  itemButton->SetImagePosition(appkit::ImagePosition::kImageOnly);
  itemButton->SetButtonType(appkit::ButtonType::kMomentaryChange);
  itemButton->SetFrameOrigin(gfx::Point{0, 0});
  itemView->AddSubview(itemButton);

  itemLabel = std::make_shared<appkit::TextField>(
      gfx::Rect(0, buttonSize.height, buttonSize.width, kToolbarLabelHeight));
  itemLabel->SetFont(labelFont);
  itemLabel->SetTextColor(appkit::GetSystemColor(appkit::SystemColor::kControlText));
  itemLabel->SetAlignment(gfx::TextAlignment::kCenter);
  itemLabel->SetBezeled(false);
  itemLabel->SetDrawsBackground(false);
  itemLabel->SetEditable(false);
  itemLabel->SetSelectable(false);
  // The flipped item view puts the label below the button.
  itemLabel->SetFrameOrigin(gfx::Point{0, buttonSize.height});
  itemView->AddSubview(itemLabel);

  // The item's own label stays empty because itemLabel draws the text.
  SetLabel(std::string());
  SetView(itemView);
  SetMinSize(size);
  SetMaxSize(size);
}

LCocoaToolbarItemImpl::~LCocoaToolbarItemImpl() = default;

void LCocoaToolbarItemImpl::SetEnabled(bool enabled) {
  appkit::ToolbarItem::SetEnabled(enabled);
  itemButton->SetEnabled(enabled);
  itemButton->SetNeedsDisplay(true);
}

void LCocoaToolbarItemImpl::setItemString(const char* text) {
  const std::string label = text ? text : "";
  itemLabel->SetStringValue(label);
  // bDropDownWhole is tested first since bDropDown is true for both kinds. A plain item with text
  // 50 wide stays at 67, because 58 is less; text 80 wide gives 88.
  const double minimum = bDropDownWhole ? kWholeDropDownWidth
                         : bDropDown    ? kSplitDropDownWidth
                                        : kPlainButtonWidth;
  const double width = std::max(minimum, gfx::TextLayout(label, labelFont).Measure().width + 8);
  itemView->SetFrameSize(gfx::Size{width, itemView->Frame().Height()});
  itemButton->SetFrameSize(gfx::Size{width, itemButton->Frame().Height()});
  itemLabel->SetFrameSize(gfx::Size{width, itemLabel->Frame().Height()});
  SetMinSize(itemView->Frame().size);
  SetMaxSize(itemView->Frame().size);
}

std::string LCocoaToolbarItemImpl::itemString() const {
  return itemLabel->StringValue();
}

void LCocoaToolbarItemImpl::setIconID(int icon) {
  // Icon 0 leaves the present image and _iconID as they are.
  if (icon == 0)
    return;
  _iconID = icon;
  // The class name is compared before the cast because itemButton may also be a plain
  // appkit::Button.
  if (bDropDown && std::string_view(itemButton->ClassName()) == "LCocoaDropDownButton")
    static_cast<LCocoaDropDownButton*>(itemButton.get())->setIconID(icon);
  else
    itemButton->SetImage(LoadResourceImageId(icon));
}

void LCocoaToolbarItemImpl::Validate() {
  itemButton->SetEnabled(IsEnabled());
  itemButton->SetNeedsDisplay(true);
  if (itemButton->Superview())
    itemButton->Superview()->SetNeedsDisplay(true);
}
