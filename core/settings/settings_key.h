#pragma once

#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"

// A level of the settings tree (settings_registry.h), for walking sub-keys and asking what lies
// below. Made from a key path, or as the first sub-key (in case-insensitive order) of a parent.
// Plain data owned by its user; any thread.
struct SettingsKey {
  SettingsRoot root = kSettingsCurrentUser;
  LShortString name;  // the last component of `path`; empty for a parent without sub-keys
  LShortString path;

  // The key at `keyPath`.
  SettingsKey(SettingsRoot keyRoot, const char* keyPath);
  // The first sub-key of `parent`: path "<parent path>/<name>/" (one "/" between them). When the
  // parent has none, `name` stays empty and `path` is the parent's.
  explicit SettingsKey(const SettingsKey* parent);

  // Whether a value lies directly below "<path>/<valueName>" (SettingsRegistry::EnumValueNames
  // from position 0).
  bool HasValuesUnder(const char* valueName) const;
};

// The key "Hotkey" of the current user, under which the hot keys are stored.
SettingsKey HotKeySettingsKey();

// Deletes the current user's key at `keyPath` with every value and key below it.
void DeleteSettingsKey(const char* keyPath);
