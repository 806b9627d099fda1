#pragma once

#include <cstdint>

// What a controller button can do: the action sent when it goes down, the one sent when it comes
// up (0: none), whether tap lock may drop that release, and the name shown to the user. Static
// data; any thread.
struct ControllerAction {
  const char* key;
  uint64_t pressId;
  uint64_t releaseId;
  bool tapLock;
  const char* text;
};

// The action ids the controller manager hands its listener.
enum ControllerActionId : uint64_t {
  kActionPlay = 1,
  kActionPlayReleasedOrStop = 2,
  kActionRewind = 3,
  kActionRewindReleased = 4,
  kActionFastForward = 5,
  kActionFastForwardReleased = 6,
};

// The twelve actions in their fixed order, ended by a row whose key is null.
const ControllerAction* ControllerActions();
// The action whose key equals `key` exactly (case counts); null for an empty or unknown key.
const ControllerAction* FindControllerAction(const char* key);
