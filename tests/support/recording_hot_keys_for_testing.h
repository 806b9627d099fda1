#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/keys/hot_key_dispatch.h"

namespace tarvel::test {

// A hot-key handler for tests: records "pressed <id>" and "released <id>" in order.
class RecordingHotKeys : public LHotKeyHandler {
 public:
  void Pressed(uint32_t id) override { calls.push_back("pressed " + std::to_string(id)); }
  void Released(uint32_t id) override { calls.push_back("released " + std::to_string(id)); }
  std::vector<std::string> calls;
};

}  // namespace tarvel::test
