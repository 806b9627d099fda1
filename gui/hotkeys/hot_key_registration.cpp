/*
 * Keeps the system-wide hot keys in a linked list and ties stored entries to the window that
 * handles them. Register walks the store, and RegisterHotKey turns a key code into a platform key
 * and modifiers and adds a node at the front. Register also sets the handler for the id, which
 * RegisterHotKey alone does not do, so direct callers add their own. Nodes belong to the list and
 * are freed in DropRegistration, together with their platform registration.
 */
#include "gui/hotkeys/hot_key_registration.h"

#include "core/settings/hot_key_store.h"
#include "gui/keys/hot_key_dispatch.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/main_thread.h"

namespace {

HotKeyIDList* g_list = nullptr;
uint32_t g_serial = 0;

// Unregisters the key of the registration at `*link` and takes it out of the list.
void DropRegistration(HotKeyIDList** link) {
  // Kept in a local because the next steps overwrite `*link`, which may be the list head itself.
  HotKeyIDList* node = *link;
  (void)hotkeys::UnregisterEventHotKey(node->ref);
  *link = node->next;
  delete node;
}

}  // namespace

hotkeys::OSStatus LHotKeys::RegisterHotKey(const void* owner, uint32_t id, const LKey& key) {
  APPKIT_CHECK_MAIN_THREAD();
  if (key.code == 0)
    return hotkeys::kNoErr;
  // Done before the new key is resolved, so when the steps below fail the owner has no
  // registration left under this id.
  UnregisterHotKey(owner, id);
  int keyCode = static_cast<int>((key.code >> 24) & 0xFF);
  if (keyCode == 0)
    keyCode = appkit::KeyboardLayout::Current().KeyCodeForCharacter(key.code & kKeyCharacterMask);
  // 0 is accepted as a result of the layout lookup; a negative code means that no key was found.
  if (keyCode < 0)
    return hotkeys::kEventHotKeyInvalidErr;
  // The mask drops the neighbours that the shift brings along: 0x61100000 becomes 0x00611000, and
  // 0x1000 remains.
  const uint32_t modifiers = (key.code >> 8) & 0xFF00;
  hotkeys::EventHotKeyRef ref = 0;
  const hotkeys::OSStatus status = hotkeys::RegisterEventHotKey(
      static_cast<uint32_t>(keyCode), modifiers, {kHotKeySignature, id}, &ref);
  if (status != hotkeys::kNoErr)
    return status;
  g_list = new HotKeyIDList{g_list, owner, id, g_serial++, ref, key};
  return hotkeys::kNoErr;
}

bool LHotKeys::UnregisterHotKey(const void* owner, uint32_t id) {
  APPKIT_CHECK_MAIN_THREAD();
  for (HotKeyIDList** link = &g_list; *link; link = &(*link)->next) {
    HotKeyIDList* node = *link;
    if (node->owner != owner || node->id != id)
      continue;
    DropRegistration(link);
    return true;
  }
  return false;
}

const HotKeyIDList* LHotKeys::List() {
  return g_list;
}

void LHotKeys::Register(LHotKeyHandler* window) {
  APPKIT_CHECK_MAIN_THREAD();
  InstallHotKeyEventHandler();
  // One walk over the entries that exist: "MaxID" comes from the settings file and may be huge.
  HotKeyStore::Cursor cursor;
  // The id rises on `continue` too, so an entry with key 0 or a failed registration still uses up
  // its number.
  for (uint32_t id = 0; HotKeyStore::Next(cursor); ++id) {
    LKey key;
    key.code = HotKeyStore::ReadKey(cursor.index);
    if (key.code == 0 || RegisterHotKey(window, id, key) != hotkeys::kNoErr)
      continue;
    // A repeated Register finds its handler from the last time under this id; removing it first
    // leaves one handler.
    RemoveHotKeyHandler(id);
    AddHotKeyHandler(id, window);
  }
}

void LHotKeys::Unregister(LHotKeyHandler* window) {
  APPKIT_CHECK_MAIN_THREAD();
  for (HotKeyIDList** link = &g_list; *link;) {
    HotKeyIDList* node = *link;
    if (node->owner != window) {
      link = &node->next;
      continue;
    }
    // Must precede the drop, which frees the node. The link is not advanced afterwards, as it
    // already points at the following node.
    RemoveHotKeyHandler(node->id);
    DropRegistration(link);
  }
}
