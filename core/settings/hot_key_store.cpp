#include "core/settings/hot_key_store.h"

#include <cstdlib>

#include "core/settings/settings_key.h"
#include "core/text/short_string.h"

namespace {

// The decimal value, or `fallback` when it is missing.
long ReadNumber(const char* key, const char* name, long fallback) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetString(kSettingsCurrentUser, key, name, "", value) || !value[0])
    return fallback;
  return std::strtol(value, nullptr, 10);
}

// Calls `visit` with the key path of each existing entry below "MaxID", in index order, until it
// answers true.
template <typename Visit>
void ForEachEntry(Visit visit) {
  const SettingsKey base = HotKeySettingsKey();
  const long maxId = ReadNumber(base.path, "MaxID", 0);
  for (int index = 0; index < maxId; ++index) {
    LShortString entry;
    entry.Format("%s/%d", base.path.c_str(), index);
    if (!SettingsRegistry::KeyExists(kSettingsCurrentUser, entry))
      continue;  // deleted
    if (visit(entry))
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
  return static_cast<int>(ReadNumber(HotKeySettingsKey().path, "MaxID", 0));
}

uint32_t HotKeyStore::GetKeyAt(int n) {
  return NumberOfEntryAt(n, "Key", 0);
}

uint32_t HotKeyStore::GetCommandAt(int n) {
  return NumberOfEntryAt(n, "Command", 0xFFFFFFFF);
}

uint32_t HotKeyStore::ReadKey(int entry) {
  LShortString key;
  key.Format("%s/%d", HotKeySettingsKey().path.c_str(), entry);
  return static_cast<uint32_t>(ReadNumber(key, "Key", 0));
}
