#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/associated_objects.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/event.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace appkit {

class Menu;
class MenuItem;

// What choosing an item does.
using MenuAction = std::function<void(MenuItem& item)>;

// One entry of a menu: title, tag, key equivalent, state, images, enabled and hidden flags, tool
// tip, an optional submenu and the action run when it is chosen. An item belongs to at most one
// menu (adding it to another takes it out of the first). Main thread.
class MenuItem : public AssociatedObjects, public std::enable_shared_from_this<MenuItem> {
 public:
  MenuItem(std::string title, MenuAction action, std::string keyEquivalent);
  ~MenuItem();
  static std::shared_ptr<MenuItem> Create(std::string title,
                                          MenuAction action = nullptr,
                                          std::string keyEquivalent = std::string());
  static std::shared_ptr<MenuItem> Separator();
  bool IsSeparatorItem() const { return separator_; }

  const std::string& Title() const { return title_; }
  // A plain title: drawn in the menu's font. A new title has no mnemonic.
  void SetTitle(std::string title);
  // The byte index in the title of the letter that picks the item from the keyboard (shown
  // underlined where a window system shows such letters); -1 for none.
  int MnemonicIndex() const { return mnemonicIndex_; }
  // An index outside the title means none.
  void SetMnemonicIndex(int byteIndex);
  // A title drawn in its own font, raised by `baselineOffset` points; Title() is its text.
  void SetAttributedTitle(std::string title, const gfx::Font& font, double baselineOffset);
  // The font of an attributed title; null for the menu's font.
  const gfx::Font* TitleFont() const { return titleFont_ ? &*titleFont_ : nullptr; }
  double TitleBaselineOffset() const { return titleBaselineOffset_; }
  int64_t Tag() const { return tag_; }
  void SetTag(int64_t tag) { tag_ = tag; }
  // One character (UTF-8); an upper-case letter implies Shift. Empty for none.
  const std::string& KeyEquivalent() const { return keyEquivalent_; }
  void SetKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
  // Modifier flags (Command, Shift, Option, Control) that go with the key; Command by default.
  uint64_t KeyEquivalentModifierMask() const { return keyMask_; }
  void SetKeyEquivalentModifierMask(uint64_t mask) { keyMask_ = mask; }
  int State() const { return state_; }
  void SetState(int state) { state_ = state; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  const std::string& ToolTip() const { return toolTip_; }
  void SetToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
  const std::shared_ptr<const gfx::Image>& GetImage() const { return image_; }
  void SetImage(std::shared_ptr<const gfx::Image> image) { image_ = std::move(image); }
  const std::shared_ptr<const gfx::Image>& OnStateImage() const { return onImage_; }
  void SetOnStateImage(std::shared_ptr<const gfx::Image> image) { onImage_ = std::move(image); }
  const std::shared_ptr<const gfx::Image>& OffStateImage() const { return offImage_; }
  void SetOffStateImage(std::shared_ptr<const gfx::Image> image) { offImage_ = std::move(image); }
  // Whether the item can be chosen while a modal run or session is active.
  bool WorksWhenModal() const { return worksWhenModal_; }
  void SetWorksWhenModal(bool works) { worksWhenModal_ = works; }

  bool HasAction() const { return static_cast<bool>(action_); }
  const MenuAction& Action() const { return action_; }
  void SetAction(MenuAction action) { action_ = std::move(action); }
  // Runs the action (nothing without one).
  void Perform();

  Menu* GetSubmenu() const { return submenu_.get(); }
  const std::shared_ptr<Menu>& SubmenuPtr() const { return submenu_; }
  // Gives the item a submenu (taking it from an item that held it before).
  void SetSubmenu(std::shared_ptr<Menu> submenu);
  // Shows another item's submenu here too, leaving it where it belongs: its supermenu stays, so
  // that its items still reach what their own menu tree reaches (the menu bar's overflow menu
  // shows the bar's own menus this way).
  void ShowSubmenuOf(const MenuItem& owner);
  bool HasSubmenu() const { return submenu_ != nullptr; }
  // The menu the item is in.
  Menu* GetMenu() const { return menu_; }

  // A copy with its own copy of the submenu; not in any menu.
  std::shared_ptr<MenuItem> Copy() const;
  // Whether a key-down event is this item's key equivalent.
  bool MatchesKeyEquivalent(const Event& event) const;

 private:
  friend class Menu;
  std::string title_;
  int mnemonicIndex_ = -1;
  MenuAction action_;
  std::string keyEquivalent_;
  uint64_t keyMask_ = kCommandModifier;
  int64_t tag_ = 0;
  int state_ = kOffState;
  bool enabled_ = true;
  bool hidden_ = false;
  bool separator_ = false;
  bool worksWhenModal_ = false;
  std::string toolTip_;
  std::shared_ptr<const gfx::Image> image_;
  std::shared_ptr<const gfx::Image> onImage_;
  std::shared_ptr<const gfx::Image> offImage_;
  std::shared_ptr<Menu> submenu_;
  bool submenuShownOnly_ = false;  // ShowSubmenuOf: the submenu's supermenu is another menu
  Menu* menu_ = nullptr;
  std::optional<gfx::Font> titleFont_;
  double titleBaselineOffset_ = 0;
};

}  // namespace appkit
