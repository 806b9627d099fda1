#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "app/preferences/preferences_window.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace tarvel::test {

// Runs `during` with the preferences sheet at `startPage` once it is drawn, shown and focused;
// the sheet is cancelled afterwards when `during` left it open. The sheet's result.
inline bool RunShownPreferences(int startPage, const std::function<void(LPropertySheet&)>& during) {
  runloop::Main().Post([&during] {
    appkit::Window* modal = nullptr;
    EXPECT_TRUE(RunLoopUntil([&] {
      modal = appkit::Application::Shared().ModalWindow();
      return modal && !modal->DisplayedContent().IsEmpty() &&
             appkit::X11Presenter::Shared()->HoldsFocus();
    })) << "the preferences sheet drawn and holding the keyboard; "
        << KeyboardFocusReport();
    ASSERT_NE(nullptr, modal);
    RunLoopFor(300);  // let the server draw
    auto& sheet =
        static_cast<LPropertySheet&>(static_cast<LWindow&>(*WindowOfView(modal->ContentView())));
    during(sheet);
    if (!RunLoopUntil([] { return appkit::Application::Shared().ModalWindow() == nullptr; }, 3000))
      SendCommandToWindow(&sheet, kCommandCancel);
  });
  return ShowPreferences(nullptr, nullptr, startPage, false);
}

}  // namespace tarvel::test
