#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_delegate.h"
#include "platform/graphics/image.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/support/testing_views.h"
#include "tests/x11/x11_test_support.h"

#include <X11/Xlib.h>

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;

constexpr uint64_t kDocumentStyle =
    kWindowStyleTitled | kWindowStyleClosable | kWindowStyleMiniaturizable | kWindowStyleResizable;

// A titled window whose content is blue with a red square, on the server.
class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    window_ = std::make_shared<Window>(gfx::Rect(300, 200, 240, 160), kDocumentStyle);
    window_->SetTitle("Red square");
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 240, 160));
    content->fill = gfx::Color{0, 0, 1, 1};
    auto red = std::make_shared<RecordingView>(gfx::Rect(40, 30, 80, 50));  // flipped: from top
    red->fill = gfx::Color{1, 0, 0, 1};
    content->AddSubview(red);
    window_->SetContentView(content);
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override {
    if (window_)
      window_->SetDelegate(nullptr);
  }

  X11Presenter& Presenter() { return *X11Presenter::Shared(); }
  // The content area's top-left corner in root pixels.
  gfx::Point ContentOrigin() {
    gfx::Rect frame = Presenter().Screens().RootPixelsFromScreenRect(window_->Frame());
    gfx::Rect content = Presenter().Screens().RootPixelsFromScreenRect(window_->ContentRect());
    EXPECT_EQ(frame.X(), content.X());
    return gfx::Point{content.X(), content.Y()};
  }
  // The content's pixels on the screen that are not the model's; -1 when either picture is
  // missing.
  int PixelsDifferingFromTheModel(const gfx::Image& model, const tarvel::test::Screenshot& shot) {
    if (model.IsEmpty() || shot.Empty())
      return -1;
    const gfx::Point origin = ContentOrigin();
    const int ox = static_cast<int>(origin.x), oy = static_cast<int>(origin.y);
    int differing = 0;
    for (int y = 0; y < model.Height(); ++y) {
      for (int x = 0; x < model.Width(); ++x) {
        gfx::Rgba8 m = model.PixelAt(x, y);
        if (shot.At(ox + x, oy + y) != std::vector<int>{m.r, m.g, m.b})
          ++differing;
      }
    }
    return differing;
  }
  bool Shown() {
    X11Window* x = Presenter().ForModel(*window_);
    return x && x->IsMappedOnScreen() && !window_->DisplayedContent().IsEmpty();
  }
  // A small titled window in front, the key window when `key`.
  static std::shared_ptr<Window> ShowSmallWindow(const char* title, bool key) {
    auto window = std::make_shared<Window>(gfx::Rect(340, 240, 160, 100), kDocumentStyle);
    window->SetTitle(title);
    window->SetContentView(std::make_shared<RecordingView>(gfx::Rect(0, 0, 160, 100)));
    if (key)
      window->MakeKeyAndOrderFront();
    else
      window->OrderFront();
    return window;
  }
  // Once the focus change's events are handled, the application is still active and the next
  // window that becomes key gets the keyboard.
  void ExpectTheApplicationKeepsTheKeyboard() {
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the focus change's events handled";
    EXPECT_TRUE(Application::Shared().IsActive());
    std::shared_ptr<Window> box = ShowSmallWindow("Box", /*key=*/true);
    EXPECT_TRUE(RunLoopUntil([&] { return HasServerFocus(*box); }))
        << "the next key window gets the keyboard";
    box->Close();
  }
  // Whether the server gives the keyboard to the window (whatever events are still on their way).
  bool HasServerFocus(const Window& window) {
    const ::Window x = Presenter().XWindowOf(window);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Presenter().Connection().XDisplay(), &focus, &revert);
    return x != 0 && focus == x;
  }

  std::shared_ptr<Window> window_;
};

TEST_F(X11WindowTest, ScreenshotShowsWhatTheModelDrew) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  // The server has drawn what it was sent once a round trip came back.
  XSync(Presenter().Connection().XDisplay(), False);

  // With TARVEL_SCALE=2 every point is two pixels; the checks below hold for either scale.
  const int s = static_cast<int>(Presenter().Screens().Scale());
  const std::string png = tarvel::test::TempPath("window.png");
  ASSERT_TRUE(window_->RenderContent().WritePng(png));
  gfx::Image model = gfx::Image::LoadPng(png);
  ASSERT_EQ(240 * s, model.Width());
  ASSERT_EQ(160 * s, model.Height());

  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  const gfx::Point origin = ContentOrigin();
  // The content's top-left corner in root pixels: y counted down from the top.
  EXPECT_EQ(300 * s, origin.x);
  EXPECT_EQ(shot.height - (200 + 160) * s, origin.y);
  const int ox = static_cast<int>(origin.x), oy = static_cast<int>(origin.y);

  // Known points: inside the red square, the blue around it.
  const std::vector<int> red{255, 0, 0}, blue{0, 0, 255};
  EXPECT_EQ(red, shot.At(ox + 40 * s, oy + 30 * s));
  EXPECT_EQ(red, shot.At(ox + 120 * s - 1, oy + 80 * s - 1));
  EXPECT_EQ(blue, shot.At(ox + 40 * s - 1, oy + 30 * s));
  EXPECT_EQ(blue, shot.At(ox + 120 * s, oy + 80 * s));
  EXPECT_EQ(blue, shot.At(ox + 240 * s - 1, oy + 160 * s - 1));
  // Our title bar sits above the content: light grey, neither red nor blue.
  std::vector<int> title = shot.At(ox + 120 * s, oy - 3 * s);
  ASSERT_EQ(3u, title.size());
  EXPECT_GT(title[0], 150);
  EXPECT_EQ(title[0], title[2]);

  // Every pixel of the content is the model's.
  EXPECT_EQ(0, PixelsDifferingFromTheModel(model, shot));
}

TEST_F(X11WindowTest, TheScreenShowsTheModelAfterAResizeAndAfterTheWindowComesBack) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  // Each step ends once the screen shows the model's drawing pixel for pixel: the window's
  // picture is made anew for a new size, and after the window was hidden.
  const auto screenShowsTheModel = [&] {
    XSync(Presenter().Connection().XDisplay(), False);
    const std::string png = tarvel::test::TempPath("window.png");
    return window_->RenderContent().WritePng(png) &&
           PixelsDifferingFromTheModel(gfx::Image::LoadPng(png), tarvel::test::TakeScreenshot()) ==
               0;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"shown", [] {}},
      {"made larger",
       [&] {
         window_->SetContentSize(gfx::Size{360, 230});
       }},
      {"made smaller",
       [&] {
         window_->SetContentSize(gfx::Size{200, 120});
       }},
      {"hidden and shown again",
       [&] {
         window_->OrderOut();
         ASSERT_TRUE(RunLoopUntil([&] {
           return !Presenter().ForModel(*window_)->IsMappedOnScreen();
         })) << "the window was not unmapped";
         window_->MakeKeyAndOrderFront();
         ASSERT_TRUE(RunLoopUntil([&] { return Shown(); })) << "the window did not come back";
       }},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_TRUE(RunLoopUntil(screenShowsTheModel))
        << "the screen never showed the model's drawing once the window was " << step.what;
  }
}

// Says no to the first close request, yes to the next.
struct CloseOnSecondAsk : WindowDelegate {
  int asked = 0;
  int resizes = 0;
  bool WindowShouldClose(Window&) override { return ++asked > 1; }
  gfx::Size WindowWillResizeToSize(Window&, gfx::Size proposed) override {
    ++resizes;
    return proposed;
  }
};

TEST_F(X11WindowTest, WindowManagerCloseRequestAsksTheModelAndMovesFollowTheModel) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  const ::Window xid = Presenter().XWindowOf(*window_);
  CloseOnSecondAsk delegate;
  window_->SetDelegate(&delegate);

  // A model move reaches the server.
  window_->SetFrameOrigin(gfx::Point{200, 100});
  Display* display = Presenter().Connection().XDisplay();
  auto rootPlace = [&] {
    ::Window child;
    int x = -1, y = -1;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return gfx::Point{double(x), double(y)};
  };
  const double s = Presenter().Screens().Scale();
  const gfx::Point expected{200 * s,
                            DisplayHeight(display, 0) - (100 + window_->Frame().Height()) * s};
  EXPECT_TRUE(RunLoopUntil([&] { return rootPlace() == expected; }));

  // A size that a window manager (here another client) gives the window reaches the model, whose
  // delegate has its say; the top-left corner stays where the server put it.
  const gfx::Point topLeft = rootPlace();
  ASSERT_EQ(0, tarvel::test::RunProgram({"xdotool", "windowsize", std::to_string(xid),
                                         std::to_string(static_cast<int>(320 * s)),
                                         std::to_string(static_cast<int>(200 * s))})
                   .exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return window_->Frame().size == gfx::Size{320, 200}; }));
  EXPECT_EQ(1, delegate.resizes);
  EXPECT_EQ(topLeft, rootPlace());
  EXPECT_EQ((gfx::Size{320, 200 - kTitleBarHeight}), window_->ContentView()->Frame().size);

  // What a window manager sends for its close button, from another client.
  ASSERT_TRUE(tarvel::test::SendWindowManagerClose(xid));
  EXPECT_TRUE(RunLoopUntil([&] { return delegate.asked == 1; }));
  EXPECT_FALSE(window_->IsClosed());
  ASSERT_TRUE(tarvel::test::SendWindowManagerClose(xid));
  EXPECT_TRUE(RunLoopUntil([&] { return window_->IsClosed(); }));
  // The closed window's X window is gone from the server.
  EXPECT_TRUE(RunLoopUntil([&] { return Presenter().XWindowOf(*window_) == 0; }));
}

// Without a window manager, focus that another client takes (here to the root window) leaves the
// application inactive; a click in its window takes the keyboard back, so typed keys reach it.
TEST_F(X11WindowTest, AClickTakesBackTheFocusThatAnotherClientTook) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return Presenter().HoldsFocus(); }))
      << tarvel::test::KeyboardFocusReport();
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  XSetInputFocus(other, DefaultRootWindow(other), RevertToParent, CurrentTime);
  XFlush(other);
  EXPECT_TRUE(RunLoopUntil([] { return !Application::Shared().IsActive(); }));
  EXPECT_FALSE(Presenter().HoldsFocus());

  const gfx::Point origin = ContentOrigin();
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(origin.x + 150, origin.y + 100));
  EXPECT_TRUE(RunLoopUntil([&] { return Presenter().HoldsFocus(); }))
      << "the click gives the window the keyboard";
  EXPECT_TRUE(Application::Shared().IsActive());
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(other, &focus, &revert);
  EXPECT_EQ(Presenter().XWindowOf(*window_), focus);
  XCloseDisplay(other);
}

// A dialog ordered out just after it took the focus, before its FocusIn was read (a loaded
// machine): the FocusIn read late must not end the pass-on that the leaving started, or the
// FocusOut that follows makes the application inactive and the next message box gets no keys.
TEST_F(X11WindowTest, AFocusInReadAfterItsWindowLeftTheScreenLeavesTheApplicationActive) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  window_->OrderOut();
  std::shared_ptr<Window> dialog = ShowSmallWindow("Dialog", /*key=*/true);
  ASSERT_TRUE(RunLoopUntil([&] { return HasServerFocus(*dialog); }));
  // The late FocusIn: queued for this process before the dialog leaves, read after.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  XEvent focusIn{};
  focusIn.xfocus.type = FocusIn;
  focusIn.xfocus.window = Presenter().XWindowOf(*dialog);
  focusIn.xfocus.mode = NotifyNormal;
  focusIn.xfocus.detail = NotifyNonlinear;
  ASSERT_NE(0, XSendEvent(other, focusIn.xfocus.window, False, FocusChangeMask, &focusIn));
  XSync(other, False);
  XCloseDisplay(other);
  dialog->OrderOut();
  ASSERT_TRUE(RunLoopUntil([&] { return !Presenter().HoldsFocus(); }));
  ExpectTheApplicationKeepsTheKeyboard();
  dialog->Close();
}

// Without a window manager the server sends the focus of a window that leaves the screen back to
// the root. Nobody else took it, so the application stays active and the window that becomes key
// next gets the keyboard: a message box that follows a closed dialog takes typed keys.
TEST_F(X11WindowTest, TheFocusOfAWindowThatLeavesTheScreenStaysWithTheApplication) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  // No other window of ours is left on the screen to take the key when the dialog goes.
  window_->OrderOut();
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "the dialog closes" : "the dialog is ordered out");
    std::shared_ptr<Window> dialog = ShowSmallWindow("Dialog", /*key=*/true);
    ASSERT_TRUE(RunLoopUntil([&] { return HasServerFocus(*dialog); }));
    if (close)
      dialog->Close();
    else
      dialog->OrderOut();
    ASSERT_TRUE(RunLoopUntil([&] { return !Presenter().HoldsFocus(); }));
    ExpectTheApplicationKeepsTheKeyboard();
    if (!close)
      dialog->Close();
    ASSERT_TRUE(RunLoopUntil([&] { return !Presenter().HoldsFocus(); }));
  }
}

// A progress window that shows, takes the keyboard and goes again before its FocusIn is handled:
// the server sends the focus back to the root, and it passes on to our key window as it would had
// the FocusIn come first.
TEST_F(X11WindowTest, AWindowThatGoesBeforeItsFocusComesLeavesTheFocusWithTheApplication) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  std::shared_ptr<Window> dialog = ShowSmallWindow("Dialog", /*key=*/true);
  ASSERT_TRUE(RunLoopUntil([&] { return HasServerFocus(*dialog); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog's FocusIn handled";

  std::shared_ptr<Window> progress = ShowSmallWindow("Progress", /*key=*/false);
  X11Window* shown = nullptr;
  ASSERT_TRUE(RunLoopUntil([&] {
    shown = Presenter().ForModel(*progress);
    return shown && shown->IsMappedOnScreen();
  }));
  const ::Window progressX = Presenter().XWindowOf(*progress);
  // The request and the window's end leave together: no event comes in between.
  shown->RequestFocus();
  progress->Close();
  progress.reset();
  ASSERT_EQ(Presenter().ForXWindow(progressX), nullptr) << "the X window went at once";

  ExpectTheApplicationKeepsTheKeyboard();
  dialog->Close();
}

// The main window asked for the keyboard, and a dialog became key before that FocusIn came: the
// FocusIn leaves the key with the dialog, which takes the keyboard once it shows.
TEST_F(X11WindowTest, AFocusInThatComesAfterTheKeyMovedOnLeavesTheKeyWhereItIs) {
  ASSERT_TRUE(RunLoopUntil([&] { return Shown(); }));
  std::shared_ptr<Window> other = ShowSmallWindow("Other", /*key=*/true);
  ASSERT_TRUE(RunLoopUntil([&] { return HasServerFocus(*other); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "its FocusIn handled";

  Presenter().ForModel(*window_)->RequestFocus();
  XSync(Presenter().Connection().XDisplay(), False);  // the FocusIn waits, not yet handled
  std::shared_ptr<Window> dialog = ShowSmallWindow("Dialog", /*key=*/true);
  EXPECT_TRUE(RunLoopUntil([&] { return HasServerFocus(*dialog); }))
      << "the dialog takes the keyboard once it shows";
  EXPECT_TRUE(dialog->IsKeyWindow());
  dialog->Close();
  other->Close();
}

}  // namespace
}  // namespace appkit
