/*
 * Lets the user pair one hot-key with one command and stores the pair in HotKeyStore. A key is
 * checked when it is pressed and again on OK, then together with the command; a refusal names the
 * control to point at and the text for its bubble. `previousKey_` is the entry's stored key, or 0
 * for a new one, and exempts an edited entry from clashing with itself. Nothing is stored before
 * CanOK has accepted both.
 */
#include "app/controllers/hot_key_dialog.h"

#include "core/settings/hot_key_store.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/hotkeypage/hot_key_list_page.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"

namespace {

// Keys with a modifier or a virtual key code (function keys and the like); a plain character is
// not one.
constexpr uint32_t kModifierOrVirtualKeyMask = 0x3FFF0000;

constexpr uint32_t kCommand = kKeyCommandBit;
constexpr uint32_t kShiftCommand = kKeyCommandBit | kKeyShiftBit;
constexpr uint32_t kOptionCommand = kKeyCommandBit | kKeyOptionBit;

// The keys the program keeps for itself (its menus' and windows' shortcuts).
constexpr uint32_t kProgramKeys[] = {
    kCommand | ',',      kCommand | 'A',       kCommand | 'C',       kCommand | 'F',
    kCommand | 'G',      kCommand | 'H',       kCommand | 'M',       kCommand | 'N',
    kCommand | 'O',      kCommand | 'P',       kCommand | 'Q',       kCommand | 'R',
    kCommand | 'S',      kCommand | 'V',       kCommand | 'W',       kCommand | 'X',
    kCommand | 'Z',      kShiftCommand | '/',  kShiftCommand | 'G',  kShiftCommand | 'S',
    kShiftCommand | 'Z', kOptionCommand | 'H', kOptionCommand | 'M', kKeyCommandDelete,
    kKeyEscape,          0x78000000,  // F2
};

constexpr char kNoKeyText[] = "Please click here to assign the hot-key.";
constexpr char kKeyInUseText[] =
    "Sorry, the key you have chosen is already in use as a hot-key. Please choose another key.";
// The modifier keys as the menus name them on this keyboard.
constexpr char kNeedsModifierText[] =
    "Please add one or more modifier keys (Ctrl, Alt, Shift, and Super) or you can use "
    "function keys e.g. F3, F4, F5 etc.";
constexpr char kProgramKeyText[] =
    "Sorry, the key you have chosen can't be used as a hot-key. Please choose another key.";
constexpr char kCommandTakenText[] =
    "Sorry, the command you have chosen already has a hot-key associated with it. Please choose "
    "another command.";

// The list ends with a 0 entry, and a null list counts as empty. 0 can therefore never be found in
// it, but CheckKey has refused that value before.
bool IsListed(uint32_t key, const uint32_t* keys) {
  for (; keys && *keys; ++keys) {
    if (*keys == key)
      return true;
  }
  return false;
}

bool IsProgramKey(uint32_t key) {
  for (uint32_t programKey : kProgramKeys) {
    if (programKey == key)
      return true;
  }
  return false;
}

}  // namespace

// `x` and `y` shift the whole layout, so it can be placed inside a larger window. A `withHelp` of
// 0 leaves out just the Help button, and the others keep their places.
void HotKeyDialog::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateGroupBox(window, kKeyGroupId, "Hot-Key", 0, left + 18, top + 14, 484, 62);
  CreateStaticText(window, kKeyTextId, "", LStaticTextFormat{}, left + 30, top + 40, 320, 21);
  CreatePushButton(window, kChangeKeyId, "Change...", left + 356, top + 40, 132, 21);
  CreateGroupBox(window, kCommandGroupId, "Command", 0, left + 18, top + 86, 484, 60);
  CreatePullDownList(window, kCommandListId, left + 30, top + 112, 458, 21);
  if (withHelp)
    CreateHelpButton(window, left + 18, top + 156);
  CreateCancelButton(window, left + 288, top + 156, 100);
  CreateOkButtonDefault(window, left + 402, top + 156, 100);
}

// The names and the reserved keys are kept as pointers, not copied. The caller's arrays must live
// as long as the dialog.
HotKeyDialog::HotKeyDialog(int entry,
                           const char* const* names,
                           int count,
                           const uint32_t* reservedKeys)
    : entry_(entry), names_(names), count_(count), reservedKeys_(reservedKeys) {}

void HotKeyDialog::OnInit() {
  int command = 0;
  if (entry_ >= 0) {
    previousKey_ = HotKeyStore::ReadKey(entry_);
    command = HotKeyStore::ReadCommand(entry_);
  }
  for (int index = 0; index < count_; ++index) {
    // Empty names get no item, so an item's position can differ from its command number. With
    // names "A", "" and "B", "B" is item 1 but carries 2 as its data, which is why commands are
    // looked up by data.
    if (names_[index] && names_[index][0])
      ::AddPullDownItem(this, kCommandListId, names_[index], static_cast<uint64_t>(index));
  }
  // Covers a new entry and also an existing one whose stored key is 0: both are shown as new, with
  // the first command selected.
  if (previousKey_ == 0) {
    SetTitle("Add New Hot-Key");
    ::SetStaticText(this, kKeyTextId, "Click \"Change...\" to assign key");
    ::SelectPullDownItem(this, kCommandListId, 0);
    return;
  }
  SetKey(ReadHotKey(entry_));
  // A stored command may have no item, for instance because its name is empty now. The first item
  // is selected then.
  const int item = ::FindPullDownItemByData(this, kCommandListId, static_cast<uint64_t>(command));
  ::SelectPullDownItem(this, kCommandListId, item < 0 ? 0 : item);
}

void HotKeyDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kChangeKeyId) {
    LKey key;
    if (!RunPressKeyDialog(GetView(), key))
      return;
    // A key that is taken (by another entry, the menus or the program) is told at once and not
    // taken here.
    const Refusal refusal = CheckKey(key.code);
    if (refusal.text)
      ::ShowBubbleTip(this, &bubbleTip, refusal.control, refusal.text);
    else
      SetKey(key);
    return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

bool HotKeyDialog::CanOK() {
  return Validate();
}

void HotKeyDialog::SetKey(const LKey& key) {
  key_ = key;
  char name[LKey::kTextSize];
  LKey::GetText(key_, name);
  ::SetStaticText(this, kKeyTextId, name);
}

// Tests in a fixed order, and the first refusal wins. No key at all comes first, then a key in
// use, then one without a modifier, then the program's own keys.
HotKeyDialog::Refusal HotKeyDialog::CheckKey(uint32_t key) const {
  if (key == 0)
    return {kChangeKeyId, kNoKeyText};
  // The entry's own key is in the store as well, so without the comparison to `previousKey_` an
  // edited entry could not keep its key.
  if (key != previousKey_ && (HotKeyStore::IsKeyUsed(key) || IsListed(key, reservedKeys_)))
    return {kChangeKeyId, kKeyInUseText};
  // A plain 'A' is 0x41 and has no bit in the mask, so it is refused. F2, 0x78000000, leaves
  // 0x38000000 and passes here, to be refused as a program key below.
  if ((key & kModifierOrVirtualKeyMask) == 0)
    return {kKeyTextId, kNeedsModifierText};
  if (IsProgramKey(key))
    return {kKeyTextId, kProgramKeyText};
  return {};
}

HotKeyDialog::Refusal HotKeyDialog::Check(uint32_t key, int command) const {
  if (const Refusal refusal = CheckKey(key); refusal.text)
    return refusal;
  // The command's stored key is compared with this entry's former key, so an unchanged command
  // passes. For a new entry `previousKey_` is 0, and a command that already has a key is refused.
  if (HotKeyStore::HasCommand(command) && HotKeyStore::FindByCommand(command) != previousKey_)
    return {kCommandListId, kCommandTakenText};
  return {};
}

// Also does the storing: when it returns true the pair has been written and the dialog may close.
bool HotKeyDialog::Validate() {
  const int item = ::GetPullDownSelection(this, kCommandListId);
  // Without a selection command 0 is used, and it goes through the same checks as a chosen one.
  const int command =
      item < 0 ? 0 : static_cast<int>(::GetPullDownItemData(this, kCommandListId, item));
  const Refusal refusal = Check(key_.code, command);
  if (refusal.text) {
    ::ShowBubbleTip(this, &bubbleTip, refusal.control, refusal.text);
    return false;
  }
  // An edited entry is written over in its place. A new index is asked for only once the input has
  // passed, so a refused new hot-key takes none.
  const int entry = entry_ >= 0 ? entry_ : HotKeyStore::NewEntryIndex();
  HotKeyStore::Write(entry, command, key_.code);
  return true;
}

bool RunHotKeyDialog(appkit::View* parentView,
                     int entry,
                     const char* const* names,
                     int count,
                     const uint32_t* reservedKeys) {
  HotKeyDialog dialog(entry, names, count, reservedKeys);
  LDialogGenData data;
  // This title stays when an existing hot-key is edited; OnInit replaces it for a new one. The
  // final 0 reaches CreateControls as `withHelp`, so no Help button is made.
  data.Set("Change Hot-Key Command", HotKeyDialog::kWidthDlu, HotKeyDialog::kHeightDlu,
           &HotKeyDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(parentView, data);
}
