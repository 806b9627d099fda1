#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/hot_key_dispatch.h"
#include "gui/keys/key.h"
#include "platform/appkit/key_codes.h"

namespace tarvel::test {

// A hot-key handler for tests: records "pressed <id>" and "released <id>" in order.
class RecordingHotKeys : public LHotKeyHandler {
 public:
  void Pressed(uint32_t id) override { calls.push_back("pressed " + std::to_string(id)); }
  void Released(uint32_t id) override { calls.push_back("released " + std::to_string(id)); }
  std::vector<std::string> calls;
};

// Stores control-F6 (command index 2) as the user's one hot key, so that a window's set-up
// registers it under id 0.
inline void StoreOneHotKeyForTesting() {
  const std::string path = HotKeySettingsKey().path.c_str();
  SettingsRegistry::SetUserString(path.c_str(), "MaxID", "1");
  SettingsRegistry::SetUserString((path + "/0/").c_str(), "Command", "2");
  SettingsRegistry::SetUserString((path + "/0/").c_str(), "Key",
                                  std::to_string((appkit::kKeyF6 << 24) | kKeyControlBit).c_str());
}

// The ids of the hot keys registered for the handler, newest first.
inline std::vector<uint32_t> RegisteredHotKeyIds(const LHotKeyHandler* handler) {
  std::vector<uint32_t> ids;
  for (const HotKeyIDList* node = LHotKeys::List(); node; node = node->next) {
    if (node->owner == handler)
      ids.push_back(node->id);
  }
  return ids;
}

}  // namespace tarvel::test
