#include "core/settings/hot_key_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"

namespace {

// The decimal value, or `fallback` when it is missing.
long ReadNumber(const char* key, const char* name, long fallback) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetString(kSettingsCurrentUser, key, name, "", value) || !value[0])
    return fallback;
  return std::strtol(value, nullptr, 10);
}

// The key path of entry `index`: the base, the index and a closing "/".
LShortString EntryPath(const SettingsKey& base, int index) {
  const size_t length = std::strlen(base.path.c_str());
  const bool slash = length > 0 && base.path.c_str()[length - 1] == '/';
  LShortString path;
  path.Format(slash ? "%s%d/" : "%s/%d/", base.path.c_str(), index);
  return path;
}

// Entry names have at most nine digits (ExistingEntries skips longer ones), so every entry index
// is below this.
constexpr long kEntryIndexEnd = 1000000000;

// "MaxID" as the walks use it: a stored value below 0 counts as 0, one above the last possible
// entry as that entry's end, so that it fits an int with room to grow by one.
long StoredMaxId() {
  return std::clamp(ReadNumber(HotKeySettingsKey().path, "MaxID", 0), 0L, kEntryIndexEnd);
}

// The indexes below `maxId` of the existing entries, ascending: the sub-keys of the base named by
// a number in the form EntryPath writes.
std::vector<int> ExistingEntries(const SettingsKey& base, long maxId) {
  std::string prefix = base.path.c_str();
  if (prefix.empty() || prefix.back() != '/')
    prefix += '/';
  std::vector<int> indexes;
  for (const std::string& name : SettingsRegistry::SubKeyNames(base.root, prefix.c_str())) {
    const size_t digits = std::strspn(name.c_str(), "0123456789");
    if (digits == 0 || digits > 9 || digits != name.size() || (name[0] == '0' && digits > 1))
      continue;
    const int index = std::atoi(name.c_str());
    if (index < maxId)
      indexes.push_back(index);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// Calls `visit` with the key path of each existing entry, in index order, until it answers true.
template <typename Visit>
void ForEachEntry(Visit visit) {
  HotKeyStore::Cursor cursor;
  while (HotKeyStore::Next(cursor)) {
    if (visit(cursor.path))
      return;
  }
}

// The value `name` (0 when missing) of the n-th existing entry, counting from 0; `none` when there
// is no n-th entry.
uint32_t NumberOfEntryAt(int n, const char* name, uint32_t none) {
  uint32_t number = none;
  int ordinal = 0;
  ForEachEntry([&](const LShortString& entry) {
    if (ordinal++ != n)
      return false;
    number = static_cast<uint32_t>(ReadNumber(entry, name, 0));
    return true;
  });
  return number;
}

}  // namespace

bool HotKeyStore::Next(Cursor& cursor) {
  const SettingsKey base = HotKeySettingsKey();
  if (cursor.maxId < 0) {
    cursor.maxId = StoredMaxId();
    cursor.entries = ExistingEntries(base, cursor.maxId);
  }
  if (cursor.next >= cursor.entries.size())
    return false;
  cursor.index = cursor.entries[cursor.next++];
  cursor.path = EntryPath(base, cursor.index);
  return true;
}

bool HotKeyStore::IsKeyUsed(uint32_t key) {
  bool used = false;
  ForEachEntry([&](const LShortString& entry) {
    used = static_cast<uint32_t>(ReadNumber(entry, "Key", 0)) == key;
    return used;
  });
  return used;
}

bool HotKeyStore::HasCommand(int command) {
  bool has = false;
  ForEachEntry([&](const LShortString& entry) {
    has = ReadNumber(entry, "Command", 0) == command && ReadNumber(entry, "Key", 0) != 0;
    return has;
  });
  return has;
}

uint32_t HotKeyStore::FindByCommand(int command) {
  uint32_t key = 0;
  ForEachEntry([&](const LShortString& entry) {
    if (ReadNumber(entry, "Command", -1) != command)
      return false;
    key = static_cast<uint32_t>(ReadNumber(entry, "Key", 0));
    return true;
  });
  return key;
}

int HotKeyStore::MaxId() {
  return static_cast<int>(StoredMaxId());
}

uint32_t HotKeyStore::GetKeyAt(int n) {
  return NumberOfEntryAt(n, "Key", 0);
}

uint32_t HotKeyStore::GetCommandAt(int n) {
  return NumberOfEntryAt(n, "Command", 0xFFFFFFFF);
}

uint32_t HotKeyStore::ReadKey(int entry) {
  return static_cast<uint32_t>(ReadNumber(EntryPath(HotKeySettingsKey(), entry), "Key", 0));
}

int HotKeyStore::ReadCommand(int entry) {
  return static_cast<int>(ReadNumber(EntryPath(HotKeySettingsKey(), entry), "Command", 0));
}

int HotKeyStore::NewEntryIndex() {
  const SettingsKey base = HotKeySettingsKey();
  const int maxId = MaxId();
  // Entries come in index order: the first gap is the first index the walk skips.
  int expected = 0;
  Cursor cursor;
  while (Next(cursor) && cursor.index == expected)
    ++expected;
  // "MaxID" is at most kEntryIndexEnd, so the new one fits an int.
  if (expected < maxId)
    return expected;
  SettingsRegistry::SetString(base.root, base.path, "MaxID", std::to_string(maxId + 1).c_str());
  return maxId;
}

void HotKeyStore::Write(int entry, int command, uint32_t key) {
  const SettingsKey base = HotKeySettingsKey();
  const LShortString path = EntryPath(base, entry);
  SettingsRegistry::SetString(base.root, path, "Command", std::to_string(command).c_str());
  SettingsRegistry::SetString(base.root, path, "Key", std::to_string(key).c_str());
}

void HotKeyStore::Delete(int entry) {
  const SettingsKey base = HotKeySettingsKey();
  SettingsRegistry::DeleteKeyTree(base.root, EntryPath(base, entry));
}
