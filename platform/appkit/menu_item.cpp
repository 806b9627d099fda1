/*
 * Builds, copies and runs menu entries and decides whether a key-down is an entry's shortcut. Menu
 * sets an item's menu_ as it is added or removed, and SetSubmenu carries that into the submenu's
 * supermenu, while ShowSubmenuOf shares a submenu and leaves its link alone. MatchesKeyEquivalent
 * brings item and event to one form, a lower-case key plus four modifiers, before it compares
 * them.
 */
#include "platform/appkit/menu_item.h"

#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/utf8.h"

namespace appkit {
namespace {

constexpr uint64_t kKeyEquivalentModifiers =
    kCommandModifier | kShiftModifier | kOptionModifier | kControlModifier;

bool IsCaseLetter(char32_t c) {
  return ToLowerKey(c) != ToUpperKey(c);
}

// The character a key-down stands for in key equivalents: keys without a printable character
// are named by the control characters menus use for them.
char32_t EventKey(const Event& event) {
  // The key code decides before the characters do, so Return (0x0D) and keypad Enter (0x03) stay
  // distinct shortcuts.
  switch (event.KeyCode()) {
    case kKeyDelete:
      return 0x08;
    case kKeyForwardDelete:
      return 0x7F;
    case kKeyReturn:
      return 0x0D;
    case kKeyKeypadEnter:
      return 0x03;
    case kKeyEscape:
      return 0x1B;
    case kKeyTab:
      return 0x09;
    default:
      return FirstCodePoint(event.CharactersIgnoringModifiers());
  }
}

}  // namespace

MenuItem::MenuItem(std::string title, MenuAction action, std::string keyEquivalent)
    : title_(std::move(title)),
      action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {
  APPKIT_CHECK_MAIN_THREAD();
}

MenuItem::~MenuItem() {
  // A submenu linked to a menu other than this item's is left alone, as after ShowSubmenuOf.
  if (submenu_ && submenu_->supermenu_ == menu_)
    submenu_->supermenu_ = nullptr;
}

std::shared_ptr<MenuItem> MenuItem::Create(std::string title,
                                           MenuAction action,
                                           std::string keyEquivalent) {
  return std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
}

std::shared_ptr<MenuItem> MenuItem::Separator() {
  auto item = Create(std::string());
  item->separator_ = true;
  item->keyMask_ = 0;
  return item;
}

void MenuItem::Perform() {
  if (!action_)
    return;
  // Keeps a shared item alive when its action removes it from the menu.
  std::shared_ptr<MenuItem> keep = weak_from_this().lock();
  MenuAction action = action_;  // the action may replace itself
  action(*this);
}

void MenuItem::SetSubmenu(std::shared_ptr<Menu> submenu) {
  APPKIT_CHECK_MAIN_THREAD();
  if (submenu_ && !submenuShownOnly_)
    submenu_->supermenu_ = nullptr;
  submenu_ = std::move(submenu);
  submenuShownOnly_ = false;
  if (submenu_)
    submenu_->supermenu_ = menu_;
}

void MenuItem::ShowSubmenuOf(const MenuItem& owner) {
  APPKIT_CHECK_MAIN_THREAD();
  // Clears first, so that a submenu this item owned loses its link. The shared one is then stored
  // directly, because SetSubmenu would relink it to this item's menu.
  SetSubmenu(nullptr);
  submenu_ = owner.submenu_;
  submenuShownOnly_ = submenu_ != nullptr;
}

void MenuItem::SetTitle(std::string title) {
  title_ = std::move(title);
  // The index pointed into the old text, so a mnemonic has to be set after the title.
  mnemonicIndex_ = -1;
  titleFont_.reset();
  titleBaselineOffset_ = 0;
}

void MenuItem::SetMnemonicIndex(int byteIndex) {
  // "Open" has 4 bytes, so 0 to 3 are kept and 4 becomes -1.
  mnemonicIndex_ =
      byteIndex >= 0 && static_cast<size_t>(byteIndex) < title_.size() ? byteIndex : -1;
}

void MenuItem::SetAttributedTitle(std::string title, const gfx::Font& font, double baselineOffset) {
  title_ = std::move(title);
  mnemonicIndex_ = -1;
  titleFont_ = font;
  titleBaselineOffset_ = baselineOffset;
}

std::shared_ptr<MenuItem> MenuItem::Copy() const {
  auto copy = std::make_shared<MenuItem>(title_, action_, keyEquivalent_);
  copy->mnemonicIndex_ = mnemonicIndex_;
  copy->keyMask_ = keyMask_;
  copy->tag_ = tag_;
  copy->state_ = state_;
  copy->enabled_ = enabled_;
  copy->hidden_ = hidden_;
  copy->separator_ = separator_;
  copy->worksWhenModal_ = worksWhenModal_;
  copy->toolTip_ = toolTip_;
  copy->image_ = image_;
  copy->onImage_ = onImage_;
  copy->offImage_ = offImage_;
  copy->titleFont_ = titleFont_;
  copy->titleBaselineOffset_ = titleBaselineOffset_;
  // The copy is in no menu yet, so its submenu's supermenu stays null until InsertItem links it.
  if (submenu_)
    copy->SetSubmenu(submenu_->Copy());
  return copy;
}

bool MenuItem::MatchesKeyEquivalent(const Event& event) const {
  if (separator_ || keyEquivalent_.empty() || event.Type() != EventType::kKeyDown)
    return false;
  char32_t itemKey = FirstCodePoint(keyEquivalent_);
  uint64_t itemMods = keyMask_ & kKeyEquivalentModifiers;
  // "Z" with the default mask becomes z with Command and Shift.
  if (IsCaseLetter(itemKey) && ToUpperKey(itemKey) == itemKey) {
    itemMods |= kShiftModifier;  // an upper-case letter means Shift
    itemKey = ToLowerKey(itemKey);
  }
  char32_t eventKey = EventKey(event);
  uint64_t eventMods = event.ModifierFlags() & kKeyEquivalentModifiers;
  // Caps Lock is not among the compared modifiers, so with it on, Command and C still match "c":
  // the letter is lowered and no Shift is added.
  if (IsCaseLetter(eventKey)) {
    eventKey = ToLowerKey(eventKey);
  } else if (!(itemMods & kShiftModifier)) {
    // "?" is typed with Shift; the Shift that made the character is part of the character.
    eventMods &= ~kShiftModifier;
  }
  return itemKey != 0 && itemKey == eventKey && itemMods == eventMods;
}

}  // namespace appkit
