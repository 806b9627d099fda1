#include "core/settings/settings_key.h"

#include <cstring>

namespace {

constexpr char kHotKeyKey[] = "Hotkey";

}  // namespace

SettingsKey::SettingsKey(SettingsRoot keyRoot, const char* keyPath) : root(keyRoot) {
  path.Copy(keyPath);
  SettingsRegistry::LastKeyComponent(path, name.Data());
}

SettingsKey::SettingsKey(const SettingsKey* parent) : root(parent->root) {
  path.Copy(parent->path);
  // Sub-keys are the next level below "<path>/": a prefix without the "/" would also take in the
  // keys of siblings whose names begin with this one's.
  LShortString prefix(parent->path);
  if (prefix.IsEmpty() || prefix.text[prefix.Length() - 1] != '/')
    prefix.Append("/");
  LShortString child;
  if (!SettingsRegistry::NextSubName(root, prefix, "", child.Data()))
    return;
  name.Copy(child);
  path.Format("%s%s/", prefix.c_str(), child.c_str());
}

bool SettingsKey::HasValuesUnder(const char* valueName) const {
  char found[SettingsRegistry::kValueSize];
  int index = 0;
  return SettingsRegistry::EnumValueNames(root, found, index, path, valueName);
}

SettingsKey HotKeySettingsKey() {
  return SettingsKey(kSettingsCurrentUser, kHotKeyKey);
}

void DeleteSettingsKey(const char* keyPath) {
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, keyPath);
}
