/*
 * Runs the modal sign-in with a URL opener that only records, and ends it by a pointer click sent
 * through the X server. GoogleSignIn returns only when its window's modal run ends, so the lambda
 * for DuringNextModal has to be handed over before that call. The lambda does the work inside the
 * run, and the checks after the call read what it and the opener left in the local variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/transfer/oauth_sign_in.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/x11/x11_test_support.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/token_cache.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The Google sign-in window shows its "Cancel" button, and a real click on it ends the sign-in as
// cancelled. The browser is a recording opener: nothing comes back to the listener.
TEST(X11OAuthSignInTest, ARealClickOnCancelEndsTheGoogleSignIn) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  std::vector<std::string> opened;
  // The opener writes into "opened" by reference. Declared after it, the restore object is
  // destroyed first, so the opener is put back while the vector still exists.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.emplace_back(url);
    return true;
  });
  bool clicked = false;
  tarvel::test::DuringNextModal([&](LMacWindow& window) {
    appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
    const double s = presenter.Screens().Scale();
    EXPECT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the sign-in window shown on the server";
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("oauth-google-sign-in.png")})
                     .exitStatus);
    appkit::View* cancel = window.GetControlView(static_cast<int32_t>(kCommandCancel));
    ASSERT_NE(cancel, nullptr);
    const gfx::Rect content =
        presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
    const gfx::Rect b = cancel->Bounds();
    // The button's middle is taken into the content view's coordinates, which are in points, and
    // only then scaled to pixels and added to the content's root corner. At scale 2 a middle at
    // (100, 50) lies 200 and 100 pixels from that corner.
    const gfx::Point p =
        cancel->ConvertPointToView(gfx::Point{b.MidX(), b.MidY()}, window.GetView());
    clicked = tarvel::test::ClickAtRootPixel(content.X() + p.x * s, content.Y() + p.y * s);
    // A click that missed leaves the window running: end it so that the test reports instead.
    if (!RunLoopUntil([] { return appkit::Application::Shared().ModalWindow() == nullptr; }, 3000))
      SendCommandToWindow(&window, kCommandOk);
  });
  EXPECT_EQ(
      GoogleSignIn(nullptr, kGmailAuthCacheKey, kGmailSendScope, kGoogleEmailAuthorizationTitle),
      kResultCancelled);
  EXPECT_TRUE(clicked);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/o/oauth2/v2/auth?client_id="), std::string::npos);
}

}  // namespace
