#pragma once

#include <memory>
#include <string>

#include "gui/toolbar/tool_bar.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/graphics/font.h"

class LMacWindow;
namespace appkit {
class Button;
class TextField;
class View;
}  // namespace appkit

// The minimum item widths, in points, by kind of button.
constexpr double kSplitDropDownWidth = 84;
constexpr double kWholeDropDownWidth = 77;
constexpr double kPlainButtonWidth = 67;
constexpr double kToolbarButtonHeight = 42;
constexpr double kToolbarLabelHeight = 14;

// One native toolbar item made from a record: a container view holding the button (an
// appkit::Button or an LCocoaDropDownButton) with the label field below it. Its width follows the
// label. Made by LCocoaToolbarImpl, kept by it and by the toolbar; main thread only.
class LCocoaToolbarItemImpl : public appkit::ToolbarItem {
 public:
  LCocoaToolbarItemImpl(std::shared_ptr<appkit::Button> button,
                        const std::string& identifier,
                        const LToolBar::ToolBarItem* record,
                        LMacWindow* window);
  ~LCocoaToolbarItemImpl() override;
  const char* ClassName() const override { return "LCocoaToolbarItemImpl"; }

  // initWithButton:itemIdentifier:forItem:window:; null without a record.
  static std::shared_ptr<LCocoaToolbarItemImpl> Make(std::shared_ptr<appkit::Button> button,
                                                     const std::string& identifier,
                                                     const LToolBar::ToolBarItem* record,
                                                     LMacWindow* window);

  appkit::Button* button() const { return itemButton.get(); }
  // Also enables the button and redraws it.
  void SetEnabled(bool enabled) override;
  bool isDropDown() const { return bDropDown; }
  bool isDropDownWhole() const { return bDropDownWhole; }
  // The label text; the item is as wide as the text + 8, at least its kind's minimum.
  void setItemString(const char* text);
  std::string itemString() const;
  void setIconID(int icon);
  int iconID() const { return _iconID; }
  int commandID() const { return _commandID; }
  void setCommandID(int command) { _commandID = command; }
  // Re-applies the enabled state to the button and redraws it and the item view.
  void Validate() override;
  bool AllowsDuplicatesInToolbar() const override { return false; }
  appkit::TextField* labelField() const { return itemLabel.get(); }

  const LToolBar::ToolBarItem* pItem;
  std::shared_ptr<appkit::Button> itemButton;
  std::shared_ptr<appkit::View> itemView;
  std::shared_ptr<appkit::TextField> itemLabel;
  gfx::Font labelFont;
  int _commandID = -1;
  int _iconID = -1;
  bool bDropDown = false;
  bool bDropDownWhole = false;
};

// The record types with these looks.
bool IsSplitDropDownType(uint8_t type);
bool IsWholeDropDownType(uint8_t type);
bool IsCheckItemType(uint8_t type);
bool IsSelectableType(uint8_t type);
