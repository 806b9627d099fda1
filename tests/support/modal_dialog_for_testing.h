#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "gui/binding/view_binding.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace tarvel::test {

// Runs `action` with the window object of the next modal run, once that run has started (post it
// before the call that runs the dialog). The action ends the run itself (OK or Cancel).
inline void DuringNextModal(std::function<void(LMacWindow&)> action) {
  runloop::Main().Post([action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    ASSERT_NE(modal, nullptr);
    LMacWindow* window = WindowOfView(modal->ContentView());
    ASSERT_NE(window, nullptr);
    action(*window);
  });
}

// Runs `action` with the window object of the first modal dialog that runs from now on,
// passing over message boxes that run before it (they have no window object). Looks every 20 ms
// from now on; the action ends the dialog's run itself.
inline void DuringNextModalDialog(std::function<void(LMacWindow&)> action) {
  runloop::Main().PostDelayed(20, [action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    if (window)
      action(*window);
    else
      DuringNextModalDialog(action);
  });
}

// The scripted answer to a message box that presses its button at `index` (0 the first).
inline appkit::AlertAnswer AlertButtonForTesting(int index) {
  appkit::AlertAnswer answer;
  answer.buttonIndex = index;
  return answer;
}

// The text of a control of a dialog (an edit view or a text field).
inline std::string ControlText(LMacWindow& window, int id) {
  std::string text;
  GetTextInputText(&window, id, &text);
  return text;
}

// The real bubble tips (tooltip panels) while it lives, so that a test can read the tip a dialog
// shows; the run loop's pending work is done before they go.
class ScopedBubbleTipsForTesting {
 public:
  ScopedBubbleTipsForTesting() { InstallTooltipBubbleTips(); }
  ~ScopedBubbleTipsForTesting() {
    runloop::Main().RunUntilIdle();
    LBubbleTipServices::Install(nullptr);
  }
  ScopedBubbleTipsForTesting(const ScopedBubbleTipsForTesting&) = delete;
  ScopedBubbleTipsForTesting& operator=(const ScopedBubbleTipsForTesting&) = delete;
};

}  // namespace tarvel::test
