#include "gui/control_stubs/choice_controls.h"

#include <algorithm>
#include <cmath>

#include "gui/commands/command_delivery.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

void LCocoaComboBoxManager::selectItemAtIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items.size()))
    return;
  selected_ = index;
  if (index >= 0)
    text_ = items[static_cast<size_t>(index)];
  SendCommandWithKey(*box_, &kCommandKey, box_->llibWindow());
}
