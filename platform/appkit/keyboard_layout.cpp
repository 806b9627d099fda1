/*
 * Answers which character a key position gives, and which position gives a character, from an
 * xkbcommon keymap. Load compiles the keymap from a name and Adopt takes a finished one; both end
 * in Prepare, which must succeed before Translate can run. KeyCodeForCharacter tables the results
 * of Translate. The selected layout is one process-wide slot that Current fills on demand and that
 * Select and Install replace before they notify observers.
 */
#include "platform/appkit/keyboard_layout.h"

#include <xkbcommon/xkbcommon.h>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"

namespace appkit {
namespace {

// XKB numbers keys as the Linux input-event code plus 8.
constexpr int kXkbKeycodeOffset = 8;

// The slot is allocated once and never deleted, so the selected layout is not destroyed by static
// destruction at exit.
std::unique_ptr<KeyboardLayout>& Selected() {
  static std::unique_ptr<KeyboardLayout>* const selected = new std::unique_ptr<KeyboardLayout>();
  return *selected;
}

// Turns a modifier's index into its bit: index 2 gives 1 << 2 = 4. A modifier that the keymap
// lacks gives 0, so its flag changes nothing in Translate.
uint32_t MaskOf(xkb_keymap* keymap, const char* name) {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

}  // namespace

KeyboardLayout::~KeyboardLayout() {
  if (state_)
    xkb_state_unref(state_);
  if (keymap_)
    xkb_keymap_unref(keymap_);
  if (context_)
    xkb_context_unref(context_);
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::Load(const std::string& name) {
  if (name.empty())
    return nullptr;
  std::string layout = name, variant;
  size_t open = name.find('(');
  // "de(nodeadkeys)" has 14 characters with the parenthesis at 2: the layout is the first 2, the
  // variant the 14 - 2 - 2 = 10 from index 3. Without a closing parenthesis at the end, the whole
  // name goes in as the layout.
  if (open != std::string::npos && name.back() == ')') {
    layout = name.substr(0, open);
    variant = name.substr(open + 1, name.size() - open - 2);
  }
  std::unique_ptr<KeyboardLayout> result(new KeyboardLayout());
  result->name_ = name;
  // Only the names given here count: no environment variable may change what a test sees.
  result->context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!result->context_)
    return nullptr;
  // An unknown name is an answer (null), not something to report on stderr.
  xkb_context_set_log_level(result->context_, XKB_LOG_LEVEL_CRITICAL);
  xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
  result->keymap_ =
      xkb_keymap_new_from_names(result->context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!result->keymap_ || !result->Prepare())
    return nullptr;
  return result;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::Adopt(const std::string& name,
                                                      xkb_context* context,
                                                      xkb_keymap* keymap,
                                                      uint32_t group) {
  std::unique_ptr<KeyboardLayout> result(new KeyboardLayout());
  result->name_ = name;
  // The references are stored before the check, so the destructor releases them on failure, even
  // when just one of the two is null.
  result->context_ = context;
  result->keymap_ = keymap;
  result->group_ = group;
  if (!context || !keymap || !result->Prepare())
    return nullptr;
  return result;
}

bool KeyboardLayout::Prepare() {
  if (group_ >= xkb_keymap_num_layouts(keymap_))
    return false;
  state_ = xkb_state_new(keymap_);
  if (!state_)
    return false;
  shift_ = MaskOf(keymap_, XKB_MOD_NAME_SHIFT);
  lock_ = MaskOf(keymap_, XKB_MOD_NAME_CAPS);
  control_ = MaskOf(keymap_, XKB_MOD_NAME_CTRL);
  levelThree_ = MaskOf(keymap_, "Mod5");
  super_ = MaskOf(keymap_, XKB_MOD_NAME_LOGO);
  return true;
}

void KeyboardLayout::Install(std::unique_ptr<KeyboardLayout> layout) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!layout)
    return;
  // The new layout is in place before the post, so an observer that calls Current sees it. The old
  // one is destroyed here, which ends references that Current returned earlier.
  Selected() = std::move(layout);
  NotificationCenter::Default().Post(kInputSourceChangedNotification, nullptr);
}

KeyboardLayout& KeyboardLayout::Current() {
  APPKIT_CHECK_MAIN_THREAD();
  std::unique_ptr<KeyboardLayout>& selected = Selected();
  if (!selected)
    selected = Load(kDefaultKeyboardLayout);
  return *selected;
}

bool KeyboardLayout::Select(const std::string& name) {
  APPKIT_CHECK_MAIN_THREAD();
  // Loading first keeps the selected layout when the name is unknown. Selecting the same name
  // again reloads it and posts too.
  std::unique_ptr<KeyboardLayout> layout = Load(name);
  if (!layout)
    return false;
  Selected() = std::move(layout);
  NotificationCenter::Default().Post(kInputSourceChangedNotification, nullptr);
  return true;
}

char32_t KeyboardLayout::Translate(uint16_t keyCode, uint64_t modifierFlags) const {
  int evdev = EvdevCodeForKeyCode(keyCode);
  if (evdev < 0)
    return 0;
  uint32_t depressed = 0;
  if (modifierFlags & kShiftModifier)
    depressed |= shift_;
  if (modifierFlags & kControlModifier)
    depressed |= control_;
  if (modifierFlags & kOptionModifier)
    depressed |= levelThree_;
  if (modifierFlags & kCommandModifier)
    depressed |= super_;
  uint32_t locked = (modifierFlags & kCapsLockModifier) ? lock_ : 0;
  // Replaces the modifiers and group of the object's one XKB state, so nothing remains from the
  // previous call; this is also why const lookups on one object must not overlap.
  xkb_state_update_mask(state_, depressed, 0, locked, 0, 0, group_);
  // The A key has input-event code 30, so XKB is asked for key 38.
  return xkb_state_key_get_utf32(state_, static_cast<xkb_keycode_t>(evdev + kXkbKeycodeOffset));
}

int KeyboardLayout::KeyCodeForCharacter(char32_t character) const {
  if (character == 0)
    return -1;
  if (keyCodes_.empty()) {
    static constexpr uint64_t kStates[] = {0, kShiftModifier, kCapsLockModifier, kOptionModifier,
                                           kOptionModifier | kShiftModifier};
    // Keys are the outer loop, so key order comes before state order: a character that a low key
    // code gives only with Option beats a later key that gives it plain.
    for (int keyCode = 0; keyCode < kKeyCodeCount; ++keyCode) {
      for (uint64_t state : kStates) {
        const char32_t given = Translate(static_cast<uint16_t>(keyCode), state);
        if (given != 0)
          keyCodes_.emplace(given, keyCode);  // an earlier key keeps the character
      }
    }
  }
  const auto found = keyCodes_.find(character);
  return found == keyCodes_.end() ? -1 : found->second;
}

bool KeyboardLayout::CommandChangesLayout() const {
  return Translate(kKeyA, 0) != Translate(kKeyA, kCommandModifier);
}

}  // namespace appkit
