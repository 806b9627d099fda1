#pragma once

#include <gtest/gtest.h>

#include <chrono>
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

inline constexpr char kPreferencesTitle[] = "Tarvel Settings";

// Runs `during` with the preferences sheet once it is the modal window, drawn and focused, or
// with none when that has not come by `deadline`. Until then it looks again every 20 ms from the
// run loop's top: a page may run a progress window of its own while the sheet is being made (the
// speech page lists its engines), which can end only once whatever waits inside it has returned.
inline void WhenPreferencesShown(const std::function<void(LPropertySheet*)>& during,
                                 std::chrono::steady_clock::time_point deadline) {
  runloop::Main().PostDelayed(20, [during, deadline] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    const bool shown = modal && modal->Title() == kPreferencesTitle &&
                       !modal->DisplayedContent().IsEmpty() &&
                       appkit::X11Presenter::Shared()->HoldsFocus();
    if (!shown && std::chrono::steady_clock::now() < deadline)
      WhenPreferencesShown(during, deadline);
    else
      during(shown ? &static_cast<LPropertySheet&>(
                         static_cast<LWindow&>(*WindowOfView(modal->ContentView())))
                   : nullptr);
  });
}

// Runs `during` with the preferences sheet at `startPage` once it is drawn, shown and focused;
// the sheet is cancelled afterwards when `during` left it open. The sheet's result.
inline bool RunShownPreferences(int startPage, const std::function<void(LPropertySheet&)>& during) {
  WhenPreferencesShown(
      [&during](LPropertySheet* sheet) {
        ASSERT_NE(nullptr, sheet) << "the preferences sheet drawn and holding the keyboard; "
                                  << KeyboardFocusReport();
        EXPECT_TRUE(WaitForServerToCatchUp()) << "the preferences sheet shown on the server";
        during(*sheet);
        if (!RunLoopUntil([] { return appkit::Application::Shared().ModalWindow() == nullptr; },
                          3000))
          SendCommandToWindow(sheet, kCommandCancel);
      },
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kX11WaitMs));
  return ShowPreferences(nullptr, nullptr, startPage, false);
}

}  // namespace tarvel::test
