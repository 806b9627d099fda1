/*
 * Checks how a window behaves toward its delegate, the notification centre, the application's
 * window list and the run loop, and which pixels it draws again. Fixture tests drive one titled
 * document window and compare its state with the calls a recording delegate wrote down, in order.
 * Several clear that record after showing the window, so that only the step under test is
 * compared. Key events and the ends of full screen transitions arrive through the main run loop,
 * which must run until idle before their effects are read. The last two tests draw for real and
 * compare pixels and draw counts against a baseline taken after a first full render.
 */
#include "platform/appkit/window.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window_delegate.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// Records the delegate calls it gets, by name.
struct RecordingDelegate : WindowDelegate {
  // Calls in the order they came. Two answers, the full screen options and the field editor, are
  // given without being recorded, so they never show up in a comparison of this list.
  std::vector<std::string> calls;
  bool allowClose = true;
  bool allowZoom = true;
  // Used only when its width is above zero; otherwise a resize keeps the size the window proposed.
  gfx::Size forcedSize;
  // Zero accepts the options the window proposes; any other value replaces them whole and is not
  // merged with them.
  uint64_t fullScreenOptions = 0;
  // While this is null the window falls back on an editor of its own.
  std::shared_ptr<View> fieldEditor;

  bool WindowShouldClose(Window&) override {
    calls.push_back("should-close");
    return allowClose;
  }
  void WindowWillClose(Window&) override { calls.push_back("will-close"); }
  gfx::Size WindowWillResizeToSize(Window&, gfx::Size proposed) override {
    calls.push_back("will-resize");
    return forcedSize.width > 0 ? forcedSize : proposed;
  }
  void WindowDidResize(Window&) override { calls.push_back("did-resize"); }
  bool WindowShouldZoomToFrame(Window&, const gfx::Rect&) override {
    calls.push_back("should-zoom");
    return allowZoom;
  }
  void WindowWillMiniaturize(Window&) override { calls.push_back("will-miniaturize"); }
  void WindowDidDeminiaturize(Window&) override { calls.push_back("did-deminiaturize"); }
  // Reads the state during the call, so the entry proves that the new state was already set when
  // the delegate heard of it.
  void WindowDidChangeOcclusionState(Window& w) override {
    calls.push_back(w.OcclusionState() ? "occlusion-visible" : "occlusion-hidden");
  }
  void WindowWillEnterFullScreen(Window&) override { calls.push_back("will-enter-fs"); }
  void WindowDidEnterFullScreen(Window&) override { calls.push_back("did-enter-fs"); }
  void WindowWillExitFullScreen(Window&) override { calls.push_back("will-exit-fs"); }
  void WindowDidExitFullScreen(Window&) override { calls.push_back("did-exit-fs"); }
  uint64_t WindowWillUseFullScreenPresentationOptions(Window&, uint64_t proposed) override {
    return fullScreenOptions ? fullScreenOptions : proposed;
  }
  View* WindowWillReturnFieldEditor(Window&, View*) override { return fieldEditor.get(); }
  void WindowDidBecomeKey(Window&) override { calls.push_back("did-become-key"); }
  void WindowDidResignKey(Window&) override { calls.push_back("did-resign-key"); }
  void Cancel(Window&) override { calls.push_back("cancel"); }
};

// The window's content starts at (100,100) and measures 400 by 300 in screen coordinates, with y
// growing upward. The expected frames below are worked out from these numbers.
class AppkitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 400, 300), kDocumentStyle);
    window_->SetDelegate(&delegate_);
  }
  // Members are destroyed in reverse order, so the delegate goes before the window. Detaching it
  // here keeps the window from holding a pointer to a delegate that is gone.
  void TearDown() override { window_->SetDelegate(nullptr); }
  std::shared_ptr<Window> window_;
  RecordingDelegate delegate_;
};

TEST_F(AppkitWindowTest, FrameContentAndStyleConstants) {
  // The rectangle given to the constructor is the content's. The title bar is added above it, so
  // the frame keeps the origin (100,100) and only grows taller.
  EXPECT_EQ(window_->Frame(), gfx::Rect(100, 100, 400, 300 + kTitleBarHeight));
  EXPECT_EQ(window_->ContentRect(), gfx::Rect(100, 100, 400, 300));
  EXPECT_EQ(window_->ContentView()->Frame(), gfx::Rect(0, 0, 400, 300));
  EXPECT_EQ(kDocumentStyle, 15u);
  EXPECT_EQ(WindowLevelForKey(kModalPanelWindowLevelKey), kModalPanelWindowLevel);
  EXPECT_EQ(WindowLevelForKey(kPopUpMenuWindowLevelKey), kPopUpMenuWindowLevel);
  EXPECT_EQ(WindowLevelForKey(kFloatingWindowLevelKey), kFloatingWindowLevel);
  // Both sums pin the numeric values of the flags: 0x186 is 0x100 + 0x80 + 0x4 + 0x2, and 1030
  // below is 1024 + 4 + 2. Renumbering a flag would break them even if the names still matched.
  EXPECT_EQ(kWindowCollectionBehaviorFullScreenPrimary |
                kWindowCollectionBehaviorFullScreenAuxiliary |
                kWindowCollectionBehaviorMoveToActiveSpace | kWindowCollectionBehaviorManaged,
            0x186u);
  EXPECT_EQ(kPresentationOptionFullScreen | kPresentationOptionAutoHideMenuBar |
                kPresentationOptionHideDock,
            1030u);

  // The content shrinks from 300 to 200 in height. With the top edge held and y growing upward,
  // the frame's origin has to rise by 100, from y 100 to y 200.
  window_->SetContentSize({500, 200});
  EXPECT_EQ(window_->ContentRect().size, (gfx::Size{500, 200}));
  EXPECT_EQ(window_->Frame().MaxY(), 100 + 300 + kTitleBarHeight);  // the top stays put
  window_->SetStyleMask(kWindowStyleBorderless);
  EXPECT_EQ(window_->ContentRect(), window_->Frame());
  // A borderless window has no title bar to allow for, so a window point is just offset by the
  // frame's origin: x is 100 + 10 = 110. The y is taken from the frame because the resize above
  // moved it.
  EXPECT_EQ(window_->ConvertPointToScreen({10, 20}), (gfx::Point{110, window_->Frame().Y() + 20}));
}

TEST_F(AppkitWindowTest, KeyAndMainStatusMoveBetweenWindows) {
  auto other = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kDocumentStyle);
  auto borderless = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleBorderless);
  auto panel = std::make_shared<Panel>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  window_->MakeKeyAndOrderFront();
  EXPECT_TRUE(window_->IsKeyWindow());
  EXPECT_TRUE(window_->IsMainWindow());
  other->MakeKeyAndOrderFront();
  EXPECT_FALSE(window_->IsKeyWindow());
  borderless->MakeKeyAndOrderFront();  // cannot become key
  EXPECT_TRUE(other->IsKeyWindow());
  panel->MakeKeyAndOrderFront();  // key but never main
  EXPECT_TRUE(panel->IsKeyWindow());
  EXPECT_TRUE(other->IsMainWindow());
  panel->OrderOut();  // the frontmost window that can takes over
  EXPECT_TRUE(other->IsKeyWindow());
  other->Close();
  EXPECT_TRUE(window_->IsKeyWindow());
  // Only the fixture's window has this delegate. It is shown and becomes key, loses the key status
  // to the second window, and gets it back when that one closes. What the panel and the borderless
  // window do adds nothing here.
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"occlusion-visible", "did-become-key",
                                                       "did-resign-key", "did-become-key"}));
  // Three of the four windows still exist after this, yet two are listed, so the list is not
  // simply one of live window objects.
  borderless.reset();  // a destroyed window leaves the application's list
  EXPECT_EQ(Application::Shared().Windows().size(), 2u);
}

TEST_F(AppkitWindowTest, ChildWindowsMoveWithTheirParentAndStayAboveIt) {
  auto child = std::make_shared<Panel>(gfx::Rect(150, 150, 50, 50), kWindowStyleTitled);
  auto unrelated = std::make_shared<Window>(gfx::Rect(0, 0, 50, 50), kDocumentStyle);
  window_->OrderFront();
  window_->AddChildWindow(child.get());
  unrelated->OrderFront();
  window_->OrderFront();
  // The list runs from front to back. Ordering the parent front brings its child along and keeps
  // it on top, which leaves the unrelated window last.
  auto order = Application::Shared().OrderedWindows();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], child.get());
  EXPECT_EQ(order[1], window_.get());

  // The parent moves by (+20, -10), and the child takes the same step, from (150,150) to
  // (170,140).
  window_->SetFrameOrigin({120, 90});
  EXPECT_EQ(child->Frame().origin, (gfx::Point{170, 140}));

  // A floating window stays above normal ones; a child of it stays above it.
  unrelated->SetLevel(kFloatingWindowLevel);
  // The unrelated window was last within the normal level. Raising its level alone puts it first,
  // without ordering it front again.
  order = Application::Shared().OrderedWindows();
  EXPECT_EQ(order[0], unrelated.get());

  // Hidden with its parent, shown again with it.
  window_->OrderOut();
  EXPECT_FALSE(child->IsVisible());
  window_->OrderFront();
  EXPECT_TRUE(child->IsVisible());
  window_->RemoveChildWindow(child.get());
  // Once detached, the child no longer follows: it stays at (170,140) while its former parent goes
  // to the origin.
  window_->SetFrameOrigin({0, 0});
  EXPECT_EQ(child->Frame().origin, (gfx::Point{170, 140}));
  EXPECT_EQ(child->ParentWindow(), nullptr);
  // The roles are now reversed, with the former child as parent, so the next call would make each
  // window the other's parent.
  child->AddChildWindow(window_.get());
  window_->AddChildWindow(child.get());  // would make a cycle: refused
  EXPECT_EQ(child->ParentWindow(), nullptr);
}

TEST_F(AppkitWindowTest, CloseAsksTheDelegateOnlyThroughPerformClose) {
  int willClose = 0;
  // Counts the announcements from this window alone. The handler writes to a local variable by
  // reference, so it has to be removed before the test returns.
  ObserverId id = NotificationCenter::Default().AddObserver(
      kWindowWillCloseNotification, window_.get(), [&](const Notification&) { ++willClose; });
  window_->OrderFront();
  delegate_.allowClose = false;
  window_->PerformClose();
  EXPECT_FALSE(window_->IsClosed());
  delegate_.allowClose = true;
  window_->PerformClose();
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_FALSE(window_->IsVisible());
  EXPECT_EQ(willClose, 1);
  window_->Close();  // a second close does nothing
  EXPECT_EQ(willClose, 1);
  NotificationCenter::Default().RemoveObserver(id);

  // This window has no delegate that could object, so only the missing closable style can make it
  // stay open.
  auto fixed = std::make_shared<Window>(gfx::Rect(0, 0, 10, 10), kWindowStyleTitled);
  fixed->PerformClose();  // not closable
  EXPECT_FALSE(fixed->IsClosed());
}

TEST_F(AppkitWindowTest, MiniaturizeZoomAndOcclusion) {
  window_->OrderFront();
  // Drops what showing the window recorded, so the list compared below starts with the
  // miniaturizing.
  delegate_.calls.clear();
  window_->Miniaturize();
  EXPECT_TRUE(window_->IsMiniaturized());
  EXPECT_EQ(window_->OcclusionState(), 0u);
  window_->Deminiaturize();
  EXPECT_FALSE(window_->IsMiniaturized());
  EXPECT_EQ(window_->OcclusionState(), kWindowOcclusionStateVisible);
  window_->SetOccluded(true);
  window_->SetOccluded(false);
  // The window is reported visible and becomes key before the delegate hears that it was restored.
  // No loss of key status is recorded on the way down, since ordering a window front does not make
  // it key. The last two entries come from the occlusion switched on and off by hand.
  EXPECT_EQ(delegate_.calls,
            (std::vector<std::string>{"will-miniaturize", "occlusion-hidden", "occlusion-visible",
                                      "did-become-key", "did-deminiaturize", "occlusion-hidden",
                                      "occlusion-visible"}));

  const gfx::Rect before = window_->Frame();
  delegate_.calls.clear();
  delegate_.allowZoom = false;
  window_->Zoom();
  EXPECT_EQ(window_->Frame(), before);
  delegate_.allowZoom = true;
  window_->Zoom();
  EXPECT_TRUE(window_->IsZoomed());
  EXPECT_EQ(window_->Frame(), Screen::Primary()->VisibleFrame());
  // Zooming again is a toggle: it returns to the frame the window had before, not to some standard
  // size.
  window_->Zoom();
  EXPECT_FALSE(window_->IsZoomed());
  EXPECT_EQ(window_->Frame(), before);
}

TEST_F(AppkitWindowTest, FullScreenTransitionsEndOnALaterPass) {
  window_->OrderFront();
  const gfx::Rect before = window_->Frame();
  delegate_.calls.clear();
  delegate_.fullScreenOptions = kPresentationOptionFullScreen | kPresentationOptionAutoHideDock;
  window_->ToggleFullScreen();
  // Entering takes effect at once in the state, the frame and the presentation options. Only the
  // end of the transition waits for the run loop, so the window counts as toggling and in full
  // screen together.
  EXPECT_TRUE(window_->IsTogglingFullScreen());
  EXPECT_TRUE(window_->IsInFullScreen());
  EXPECT_EQ(window_->Frame(), Screen::Primary()->Frame());
  EXPECT_EQ(Application::Shared().PresentationOptions(), delegate_.fullScreenOptions);
  window_->ToggleFullScreen();  // ignored while toggling
  // Ends the entry. Had the second toggle been queued instead of dropped, the window would start
  // to leave again and the order checked at the end would differ.
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(window_->IsTogglingFullScreen());

  window_->ToggleFullScreen();
  EXPECT_TRUE(window_->IsInFullScreen());  // until the exit ends
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(window_->IsInFullScreen());
  EXPECT_EQ(window_->Frame(), before);
  EXPECT_EQ(Application::Shared().PresentationOptions(), 0u);
  std::vector<std::string> fs;
  // Keeps only the full screen calls, because changes of frame or visibility during the
  // transitions may record others that are not the point here.
  for (const auto& c : delegate_.calls)
    if (c.find("-fs") != std::string::npos)
      fs.push_back(c);
  EXPECT_EQ(fs, (std::vector<std::string>{"will-enter-fs", "did-enter-fs", "will-exit-fs",
                                          "did-exit-fs"}));
}

TEST_F(AppkitWindowTest, UserResizeLetsTheDelegateDecideAndAnnounces) {
  std::vector<std::string> names;
  ObserverId id = NotificationCenter::Default().AddObserver(
      "", window_.get(), [&](const Notification& n) { names.push_back(n.name); });
  window_->SetMinSize({200, 150});
  delegate_.calls.clear();
  delegate_.forcedSize = {333, 222};
  // Asks for less than the minimum of 200 by 150, but the delegate answers 333 by 222 and that
  // becomes the size of the whole frame, title bar included. The top edge stays where it was, as
  // with a content resize.
  window_->UserResize({100, 100});
  EXPECT_EQ(window_->Frame().size, (gfx::Size{333, 222}));
  EXPECT_EQ(window_->Frame().MaxY(), 100 + 300 + kTitleBarHeight);
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"will-resize", "did-resize"}));
  // The handler keeps names in order, so first and last show that the live resize brackets
  // everything else announced during it.
  EXPECT_EQ(names.front(), kWindowWillStartLiveResizeNotification);
  EXPECT_EQ(names.back(), kWindowDidEndLiveResizeNotification);
  window_->SetFrame(gfx::Rect(0, 0, 10, 10));  // below the minimum
  // The result is the minimum, not the delegate's 333 by 222, although that answer is still set. A
  // frame set by the program is held to the minimum without the delegate's size being used.
  EXPECT_EQ(window_->Frame().size, (gfx::Size{200, 150}));
  NotificationCenter::Default().RemoveObserver(id);
}

TEST_F(AppkitWindowTest, EscapeNoViewTakesEndsAsCancelAndFieldEditorsComeFromTheDelegate) {
  auto view = std::make_shared<RecordingView>(gfx::Rect(0, 0, 50, 50));
  view->acceptsFirstResponder = true;
  window_->ContentView()->AddSubview(view);
  window_->MakeKeyAndOrderFront();
  window_->MakeFirstResponder(view.get());
  delegate_.calls.clear();
  // The event names no window, so it relies on this one being key and on the view being its first
  // responder. It is only posted here and gets delivered when the run loop runs.
  PostKeyDown(nullptr, kKeyEscape);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(view->Count(EventType::kKeyDown), 1);  // the view saw it and passed it on
  EXPECT_EQ(delegate_.calls, std::vector<std::string>{"cancel"});
  view->takesKeys = true;
  PostKeyDown(nullptr, kKeyEscape);
  runloop::Main().RunUntilIdle();
  // Still the one cancel from before: a view that takes the key ends its journey, so the window
  // never turns it into a cancel.
  EXPECT_EQ(delegate_.calls.size(), 1u);

  // Without the delegate's editor, the window's own default one, the same each time.
  View* standard = window_->FieldEditor(view.get());
  ASSERT_NE(standard, nullptr);
  EXPECT_STREQ("FieldEditor", standard->ClassName());
  EXPECT_EQ(standard, window_->FieldEditor(view.get()));
  delegate_.fieldEditor = std::make_shared<View>();
  EXPECT_EQ(window_->FieldEditor(view.get()), delegate_.fieldEditor.get());
  // Without a view to edit there is no editor, even though the delegate has one to offer.
  EXPECT_EQ(window_->FieldEditor(nullptr), nullptr);
}

TEST_F(AppkitWindowTest, FirstResponderChangesCanBeRefused) {
  // Takes the focus like any view that accepts it, but refuses to give it up.
  struct Stubborn : RecordingView {
    using RecordingView::RecordingView;
    bool ResignFirstResponder() override { return false; }
  };
  auto stubborn = std::make_shared<Stubborn>(gfx::Rect(0, 0, 10, 10));
  stubborn->acceptsFirstResponder = true;
  auto plain = std::make_shared<RecordingView>(gfx::Rect(0, 0, 10, 10));
  window_->ContentView()->AddSubview(stubborn);
  window_->ContentView()->AddSubview(plain);
  EXPECT_FALSE(window_->MakeFirstResponder(plain.get()));  // does not accept
  // With no view focused, the window itself is the first responder, and the refused request leaves
  // it so.
  EXPECT_EQ(window_->FirstResponder(), window_.get());
  EXPECT_TRUE(window_->MakeFirstResponder(stubborn.get()));
  // Passing null asks only to clear the focus, and even that needs the consent of the view that
  // holds it.
  EXPECT_FALSE(window_->MakeFirstResponder(nullptr));
  EXPECT_EQ(window_->FirstResponder(), stubborn.get());
}

// A display draws again only what views marked (and where the focus ring moved): every other
// pixel and every other view stays as drawn.
TEST_F(AppkitWindowTest, ADisplayDrawsOnlyWhatTheViewsMarked) {
  const gfx::Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  // With y running down from the top, view rectangles and image rows count the same way, so a
  // place needs only scaling to become a pixel.
  window_->ContentView()->SetFlipped(true);
  auto left = std::make_shared<RecordingView>(gfx::Rect(10, 10, 100, 50));
  auto right = std::make_shared<RecordingView>(gfx::Rect(200, 10, 100, 50));
  left->fill = gfx::Color{1, 0, 0, 1};
  right->fill = gfx::Color{0, 0, 1, 1};
  window_->ContentView()->AddSubview(left);
  window_->ContentView()->AddSubview(right);
  // Places in the content's points (y down) as the backing image's pixels.
  const double scale = window_->BackingScaleFactor();
  // Takes the list by value, so it can scale the rectangles in place and hand them back.
  auto pixels = [scale](std::vector<gfx::Rect> points) {
    for (gfx::Rect& rect : points)
      rect = rect.Scaled(scale);
    return points;
  };
  // The test relies on this being the window's own image, which later displays update, since every
  // pixel read below goes through this one reference.
  const gfx::Image& picture = window_->DisplayedContent();
  auto at = [&](double x, double y) {
    return picture.PixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
  };
  (void)window_->RenderContent();
  // The point (150,150) lies outside both views, which end at y 60, so it shows the bare window.
  const gfx::Rgba8 background = at(150, 150);
  EXPECT_EQ(pixels({gfx::Rect(0, 0, 400, 300)}), window_->LastDisplayedPixels());
  const int rightDraws = right->DrawCountForTesting();
  const int contentDraws = window_->ContentView()->DrawCountForTesting();

  // A view marked whole: its pixels alone; the window behind it is drawn there, nowhere else.
  left->fill = gfx::Color{0, 1, 0, 1};
  left->SetNeedsDisplay(true);
  window_->DisplayIfNeeded();
  EXPECT_EQ(pixels({gfx::Rect(10, 10, 100, 50)}), window_->LastDisplayedPixels());
  EXPECT_EQ(green, at(60, 30));
  EXPECT_EQ(blue, at(250, 30));
  EXPECT_EQ(rightDraws, right->DrawCountForTesting());
  // The content view draws once more because it lies behind the changed view, but its drawing is
  // confined to the changed pixels. The blue view is not touched by them and does not draw at all.
  EXPECT_EQ(contentDraws + 1, window_->ContentView()->DrawCountForTesting());

  // A part of a view: that part alone, the rest keeps what it showed.
  right->fill = gfx::Color{1, 0, 0, 1};
  // The rectangle is in the view's own coordinates, so it lands at (200,10) in the content. The
  // point (250,30) lies outside it and stays blue, though the view's fill is already red.
  right->SetNeedsDisplayInRect(gfx::Rect(0, 0, 10, 10));
  window_->DisplayIfNeeded();
  EXPECT_EQ(pixels({gfx::Rect(200, 10, 10, 10)}), window_->LastDisplayedPixels());
  EXPECT_EQ(red, at(205, 15));
  EXPECT_EQ(blue, at(250, 30));

  // A moved view: where it was shows the window again, where it is shows the view.
  left->SetFrameOrigin(gfx::Point{10, 100});
  window_->DisplayIfNeeded();
  // The old place covers y 10 to 60 and the new one y 100 to 150. They are joined into a single
  // rectangle from 10 to 150, hence the height of 140, gap included.
  EXPECT_EQ(pixels({gfx::Rect(10, 10, 100, 140)}), window_->LastDisplayedPixels());
  EXPECT_EQ(background, at(60, 30));
  EXPECT_EQ(green, at(60, 120));

  // Nothing marked: nothing drawn.
  const int leftDraws = left->DrawCountForTesting();
  window_->DisplayIfNeeded();
  EXPECT_EQ(leftDraws, left->DrawCountForTesting());

  // The focus ring lies round its view: moving it draws where it was and where it goes.
  for (const auto& view : {left, right}) {
    view->acceptsFirstResponder = true;
    view->SetFocusRingType(FocusRingType::kExterior);
  }
  window_->MakeKeyAndOrderFront();
  ASSERT_TRUE(window_->MakeFirstResponder(left.get()));
  window_->DisplayIfNeeded();
  // The moved view starts at x 10 and spans y 100 to 150, so this point is two points outside its
  // left edge at mid height, where only a ring can draw.
  EXPECT_NE(background, at(8, 125));  // the ring, left of the view
  ASSERT_TRUE(window_->MakeFirstResponder(right.get()));
  window_->DisplayIfNeeded();
  EXPECT_EQ(background, at(8, 125));
  EXPECT_NE(background, at(198, 30));
}

// A view that paints every pixel it changed is drawn over nothing: neither the window's
// background nor the views beneath it are drawn there first, and the window says the pixels are
// opaque unless something was drawn over the view.
TEST_F(AppkitWindowTest, AViewThatPaintsEveryPixelIsDrawnAloneWhereItChanged) {
  const gfx::Rgba8 green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  window_->ContentView()->SetFlipped(true);
  auto panel = std::make_shared<RecordingView>(gfx::Rect(10, 10, 200, 120));
  // Placed within the panel, so in the content it covers x 30 to 130 and y 30 to 90. The point
  // (70,50) read below lies inside it.
  auto picture = std::make_shared<RecordingView>(gfx::Rect(20, 20, 100, 60));
  auto badge = std::make_shared<RecordingView>(gfx::Rect(0, 0, 100, 60));
  panel->fill = gfx::Color{0.5, 0.5, 0.5, 1};
  picture->fill = gfx::Color{1, 0, 0, 1};
  picture->drawsEveryPixel = true;
  badge->fill = gfx::Color{0, 0, 1, 1};
  window_->ContentView()->AddSubview(panel);
  panel->AddSubview(picture);
  const double scale = window_->BackingScaleFactor();
  auto at = [&](double x, double y) {
    return window_->DisplayedContent().PixelAt(static_cast<int>(x * scale),
                                               static_cast<int>(y * scale));
  };
  (void)window_->RenderContent();
  // The picture's promise covers only its own area, so a display of the whole window cannot be
  // called opaque.
  EXPECT_FALSE(window_->LastDisplayOpaque());  // the whole window: the background beneath all
  const int panelDraws = panel->DrawCountForTesting();
  const int contentDraws = window_->ContentView()->DrawCountForTesting();

  picture->fill = gfx::Color{0, 1, 0, 1};
  picture->SetNeedsDisplay(true);
  window_->DisplayIfNeeded();
  EXPECT_EQ(green, at(70, 50));
  // Neither view beneath has drawn again, since the changed area is wholly covered by a view that
  // promises to fill it.
  EXPECT_EQ(panelDraws, panel->DrawCountForTesting());
  EXPECT_EQ(contentDraws, window_->ContentView()->DrawCountForTesting());
  EXPECT_TRUE(window_->LastDisplayOpaque());

  // A view drawn over it may leave see-through pixels; what lies beneath is still not drawn.
  picture->AddSubview(badge);
  picture->SetNeedsDisplay(true);
  window_->DisplayIfNeeded();
  EXPECT_EQ(blue, at(70, 50));
  EXPECT_EQ(panelDraws, panel->DrawCountForTesting());
  // The badge's fill is fully opaque, yet the answer is no: the window goes by the fact that
  // something was drawn on top, not by the colours used.
  EXPECT_FALSE(window_->LastDisplayOpaque());
  badge->RemoveFromSuperview();

  // More changed than the view covers: drawn as before, the views beneath first.
  picture->SetNeedsDisplay(true);
  // In the content this is x 160 to 180, right of the picture's edge at 130. The changed area is
  // now more than the picture covers, so the promise no longer spares the panel a draw.
  panel->SetNeedsDisplayInRect(gfx::Rect(150, 10, 20, 20));
  window_->DisplayIfNeeded();
  EXPECT_EQ(panelDraws + 1, panel->DrawCountForTesting());
  EXPECT_FALSE(window_->LastDisplayOpaque());

  // A view that makes no such promise has the window drawn beneath it.
  picture->drawsEveryPixel = false;
  picture->SetNeedsDisplay(true);
  window_->DisplayIfNeeded();
  // The same area changed as in the first step, where the panel was spared. Only the withdrawn
  // promise makes it draw this time, which shows that the shortcut depends on the flag and not on
  // the fill.
  EXPECT_EQ(panelDraws + 2, panel->DrawCountForTesting());
  EXPECT_FALSE(window_->LastDisplayOpaque());
  EXPECT_EQ(green, at(70, 50));
}

}  // namespace
}  // namespace appkit
