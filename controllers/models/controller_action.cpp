/*
 * Keeps the table of actions that a button can be mapped to and finds an entry by its key. The
 * null key in the last row ends the table for every walk over it.
 */
#include "controllers/models/controller_action.h"

#include <cstring>

namespace {

// Play sends 1 when pressed and 2 when released; a second number of 0 means no release action. The
// flag lets tap lock hold back the release.
const ControllerAction kActions[] = {
    {"Play", 1, 2, true, "Play"},
    {"Stop", 2, 0, false, "Stop"},
    {"Rew", 3, 4, true, "Rewind"},
    {"FF", 5, 6, true, "Fast forward"},
    {"JumpBack", 7, 0, false, "Jump five seconds back"},
    {"JumpFwd", 8, 0, false, "Jump five seconds forward"},
    {"JumpStart", 9, 0, false, "Jump to start"},
    {"JumpEnd", 10, 0, false, "Jump to end"},
    {"DictPrev", 11, 0, false, "Previous dictation"},
    {"DictNext", 12, 0, false, "Next dictation"},
    {"WinMin", 13, 0, false, "Minimize Tarvel Transcription"},
    {"WinRest", 14, 0, false, "Open Tarvel Transcription"},
    {nullptr, 0, 0, false, nullptr},
};

}  // namespace

const ControllerAction* ControllerActions() {
  return kActions;
}

// The match is exact, including case. A null, empty or unknown key gives null, which the manager
// treats as a button without an action.
const ControllerAction* FindControllerAction(const char* key) {
  if (!key || !key[0])
    return nullptr;
  for (const ControllerAction* action = kActions; action->key; ++action) {
    if (std::strcmp(action->key, key) == 0)
      return action;
  }
  return nullptr;
}
