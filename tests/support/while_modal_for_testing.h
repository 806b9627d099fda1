#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "gui/binding/view_binding.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace tarvel::test {

// Runs `action` on the window of the next modal run once that run has started (a posted block:
// the modal run is the first to take it).
inline void RunWhileModal(std::function<void(LMacWindow&)> action) {
  runloop::Main().Post([action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    ASSERT_NE(modal, nullptr);
    action(*WindowOfView(modal->ContentView()));
  });
}

}  // namespace tarvel::test
