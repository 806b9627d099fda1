/*
 * Looks up the window level for a level key; kNormalWindowLevelKey has no case and falls through
 * to level 0.
 */
#include "platform/appkit/window_constants.h"

namespace appkit {

int WindowLevelForKey(int key) {
  switch (key) {
    case kFloatingWindowLevelKey:
      return kFloatingWindowLevel;
    case kModalPanelWindowLevelKey:
      return kModalPanelWindowLevel;
    case kPopUpMenuWindowLevelKey:
      return kPopUpMenuWindowLevel;
  }
  return kNormalWindowLevel;
}

}  // namespace appkit
