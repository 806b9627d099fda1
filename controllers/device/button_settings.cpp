/*
 * Keeps a controller's button masks and button actions in the current user's settings and reads
 * them back. Saving drops the configured device's whole tree and writes it anew, one numbered key
 * per button. Loading sizes both tables from the device's button count, then fills the entries
 * whose key names parse as an index in range. Key paths are built with a closing "/", which is cut
 * off before a tree is deleted.
 */
#include "controllers/device/button_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controllers/device/inp_dev_device.h"
#include "core/settings/settings_registry.h"

namespace {

constexpr char kButtonMasksKey[] = "ButtonMasks";
constexpr char kCommandMapKey[] = "CommandMap";

// The key below `parent` named by a button index.
std::string ButtonKey(const std::string& parent, uint64_t index) {
  char name[32];
  // Printed without leading zeros, the form ParseButtonKey accepts: index 7 below
  // "InputDevice/1/CommandMap/" gives "InputDevice/1/CommandMap/7/".
  std::snprintf(name, sizeof name, "%lu", static_cast<unsigned long>(index));
  return JoinKeyPath(parent, name);
}

// Removes the children of `parent` one at a time, each with everything below it, walking their
// names in case-insensitive order.
void RemoveChildren(const std::string& parent) {
  char name[SettingsRegistry::kValueSize] = {};
  if (!SettingsRegistry::NextSubName(kSettingsCurrentUser, parent.c_str(), "", name))
    return;
  std::string child = JoinKeyPath(parent, name);
  while (!child.empty()) {
    std::string current = child;
    current.pop_back();
    SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, current.c_str());
    char next[SettingsRegistry::kValueSize] = {};
    // The search resumes from the name just deleted, so it depends on name order and not on that
    // key still being there.
    child = SettingsRegistry::NextSubName(kSettingsCurrentUser, parent.c_str(), name, next)
                ? JoinKeyPath(parent, next)
                : std::string();
    std::memcpy(name, next, sizeof name);
  }
}

// Calls `read` with the index and path of each canonical button key below `parent`.
template <typename Read>
void ReadButtonKeys(const std::string& parent, uint64_t count, Read read) {
  char name[SettingsRegistry::kValueSize] = {};
  char after[SettingsRegistry::kValueSize] = {};
  while (SettingsRegistry::NextSubName(kSettingsCurrentUser, parent.c_str(), after, name)) {
    unsigned long index = 0;
    if (ParseButtonKey(name, count, &index))
      read(index, JoinKeyPath(parent, name));
    // Moves on past refused names too; otherwise the same name would be found again without end.
    std::memcpy(after, name, sizeof after);
  }
}

}  // namespace

std::string JoinKeyPath(const std::string& left, const std::string& child) {
  std::string name = child;
  if (!name.empty() && name.back() == '/')
    name.pop_back();
  if (!left.empty() && left.back() == '/')
    return left + name + "/";
  return left + "/" + name + "/";
}

std::string ConfiguredDeviceKey() {
  return JoinKeyPath(kInputDeviceSection, kConfiguredDeviceKey);
}

bool ParseButtonKey(const char* name, unsigned long count, unsigned long* index) {
  // Refuses an empty name and leading zeros, so "0" passes and "07" does not. Nineteen digits at
  // most stay below 2^64, so strtoul cannot overflow a 64-bit unsigned long.
  if (!name[0] || (name[0] == '0' && name[1]) || std::strlen(name) > 19)
    return false;
  // strtoul alone would take a sign or leading blanks and stop quietly at a letter, so each
  // character is checked first.
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9')
      return false;
  }
  const unsigned long value = std::strtoul(name, nullptr, 10);
  // With a count of 12, "11" passes and "12" fails; `index` is left untouched on failure.
  if (value >= count)
    return false;
  *index = value;
  return true;
}

void LInpDevDevice::SaveButtonSettings() {
  const std::string key = ConfiguredDeviceKey();
  std::string tree = key;
  tree.pop_back();
  // Clearing first keeps entries of an earlier save, perhaps for a device with more buttons, from
  // surviving.
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, tree.c_str());
  (void)SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, key.c_str());
  SettingsRegistry::SetUserString(key.c_str(), "Device", record->key);
  SaveConfig(key.c_str());
  const std::string masks = JoinKeyPath(key, kButtonMasksKey);
  RemoveChildren(masks);
  if (HasCustomMasks()) {
    for (uint64_t i = 0; i < customMasks.size(); ++i) {
      // A zero mask gets no key; loading starts from zeros, so it comes back the same.
      if (!customMasks[i])
        continue;
      const std::string child = ButtonKey(masks, i);
      (void)SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, child.c_str());
      SettingsRegistry::SetUserInt(child.c_str(), "Mask", static_cast<int>(customMasks[i]));
    }
  }
  const std::string actions = JoinKeyPath(key, kCommandMapKey);
  RemoveChildren(actions);
  for (uint64_t i = 0; i < commandMap.size(); ++i) {
    const std::string child = ButtonKey(actions, i);
    (void)SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, child.c_str());
    // Each button gets a key, even one without a command: null data is stored as an empty action.
    SettingsRegistry::SetUserString(child.c_str(), "Action",
                                    commandMap[i].data ? commandMap[i].data : "");
  }
}

void LInpDevDevice::LoadButtonSettings() {
  const std::string key = ConfiguredDeviceKey();
  // When this fails, the masks and commands in memory stay as they were.
  if (!LoadConfig(key.c_str()))
    return;
  const uint64_t count = ButtonCount();
  // Reset to zeros even when the device has no custom masks. The same `count` bounds the parsed
  // indexes, so the writes below stay inside the tables.
  customMasks.assign(count, 0);
  if (HasCustomMasks()) {
    ReadButtonKeys(JoinKeyPath(key, kButtonMasksKey), count,
                   [this](unsigned long index, const std::string& path) {
                     customMasks[index] = static_cast<uint64_t>(
                         SettingsRegistry::GetUserInt(path.c_str(), "Mask", 0));
                   });
  }
  commandMap.assign(count, LLongString());
  ReadButtonKeys(JoinKeyPath(key, kCommandMapKey), count,
                 [this](unsigned long index, const std::string& path) {
                   char action[SettingsRegistry::kValueSize] = {};
                   SettingsRegistry::GetUserString(path.c_str(), "Action", "", action);
                   commandMap[index].AssignCString(action);
                 });
}
