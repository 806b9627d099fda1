/*
 * Exercises the life of a window through its public calls: creation, showing, modal runs,
 * placement, child windows, toolbar and dialog templates. A modal call does not return until its
 * dialog ends, so a test posts its actions to the run loop first and they run inside the modal
 * run. The recording window counts the init, ready, can-OK and destroy calls, which the tests
 * compare with the visible state of the native window. Windows that are not ended by a modal run
 * are destroyed by the test itself.
 */
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/settings/settings_registry.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/modal/modal_depth.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDialogStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;

// A text field that commits its edit when it gives up the focus.
class CommittingField : public LCocoaViewBase {
 public:
  explicit CommittingField(LMacWindow* window)
      : LCocoaViewBase(gfx::Rect(10, 10, 80, 20), window) {}
  bool AcceptsFirstResponder() override { return true; }
  // Control views are in the key-view loop (the view base is not).
  bool CanBecomeKeyView() override { return true; }
  // Gives up the focus without objection and notes that it did, which lets a test see whether the
  // edit was committed before a later step.
  bool ResignFirstResponder() override {
    committed = true;
    return true;
  }
  bool committed = false;
};

class WindowTest : public ::testing::Test {
 protected:
  // Runs whatever a test left posted, so it is not carried over into the next test.
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  // Runs `action` inside the next modal run (a block posted now runs there).
  static void DuringModal(std::function<void()> action) { runloop::Main().Post(std::move(action)); }
};

enum class Ending { kOk, kOtherCode, kCloseBox, kEscape, kCancelCommand };

TEST_F(WindowTest, AViewsOriginOnTheScreenIsItsTopLeftCornerInDesktopPixels) {
  // The control sits at (30, 40) in the content view, so its top left corner is that point scaled
  // to pixels and then carried to the screen.
  RecordingWindow window;
  window.CreateNativeWindow(300, 200, kDialogStyle, false, nullptr);
  auto control = std::make_shared<appkit::View>(gfx::Rect(30, 40, 50, 20));
  window.GetView()->AddSubview(control);
  int x = -1, y = -1;
  window.ViewOriginToScreenPixels(control.get(), &x, &y);
  // The window's own client point of the corner, on the screen.
  const gfx::Point corner = appkit::ScreenPointToDesktopPixels(window.ClientPointToScreen(
      static_cast<int>(30 * window.BackingScale()), static_cast<int>(40 * window.BackingScale())));
  EXPECT_EQ(x, static_cast<int>(std::lround(corner.x)));
  EXPECT_EQ(y, static_cast<int>(std::lround(corner.y)));
  // A view that is in no window has no place on the screen, and the result is (0, 0) rather than
  // the values left from the call above.
  auto loose = std::make_shared<appkit::View>(gfx::Rect(1, 2, 3, 4));
  window.ViewOriginToScreenPixels(loose.get(), &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  window.Destroy();
}

// Five ways of ending a dialog, of which only the OK command gives true. Whatever the ending, the
// window is destroyed exactly once and its closing and modal flags are clear again.
TEST_F(WindowTest, DoModalIsTrueOnlyForOk) {
  const struct {
    Ending ending;
    bool expected;
  } cases[] = {{Ending::kOk, true},
               {Ending::kOtherCode, false},
               {Ending::kCloseBox, false},
               {Ending::kEscape, false},
               {Ending::kCancelCommand, false}};
  for (const auto& c : cases) {
    RecordingWindow dialog;
    dialog.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
    // Posted before DoModal is called, since nothing after that call runs until the dialog has
    // ended.
    DuringModal([&] {
      EXPECT_TRUE(dialog.runningModal);
      switch (c.ending) {
        case Ending::kOk:
          SendCommandToWindow(&dialog, kCommandOk);
          break;
        case Ending::kOtherCode:
          dialog.EndDialog(1234);
          break;
        case Ending::kCloseBox:
          dialog.window->PerformClose();
          break;
        case Ending::kEscape:
          appkit::PostKeyStroke(dialog.window.get(), appkit::kKeyEscape);
          break;
        case Ending::kCancelCommand:
          SendCommandToWindow(&dialog, kCommandCancel);
          break;
      }
    });
    EXPECT_EQ(c.expected, dialog.DoModal(nullptr, 2)) << static_cast<int>(c.ending);
    EXPECT_EQ(1, dialog.destroyCount);
    EXPECT_EQ(nullptr, dialog.GetView());
    EXPECT_FALSE(dialog.closing);
    EXPECT_FALSE(dialog.runningModal);
  }
}

TEST_F(WindowTest, OkClearsTheFirstResponderBeforeCanOkIsAsked) {
  RecordingWindow dialog;
  dialog.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
  auto field = std::make_shared<CommittingField>(&dialog);
  dialog.GetView()->AddSubview(field);
  bool committedWhenAsked = false;
  int asked = 0;
  // Looks at the field at the moment the question is asked, which is what proves the order: the
  // focus is taken away first, and only then may the dialog decide.
  dialog.canOk = [&] {
    committedWhenAsked = field->committed;
    return ++asked > 1;  // the first OK is refused: the dialog stays open
  };
  DuringModal([&] {
    // No code here sets the focus. The field receives it as the first view in the key-view loop,
    // which is why it declares itself a key view.
    ASSERT_EQ(field.get(), dialog.window->FirstResponder());  // the first key view
    SendCommandToWindow(&dialog, kCommandOk);
    EXPECT_TRUE(dialog.IsAlive());
    // The refused OK left the dialog running, so this second one ends it, and canOkCount comes to
    // 2.
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(dialog.DoModal(nullptr, 2));
  EXPECT_TRUE(committedWhenAsked);
  EXPECT_EQ(2, dialog.canOkCount);
}

// The dialog is ended with the OK code and DoModal still returns false, because no modal run took
// place that could have ended with OK.
TEST_F(WindowTest, AnOnInitThatEndsTheDialogDestroysItWithoutAModalRun) {
  RecordingWindow dialog;
  dialog.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
  dialog.onInit = [](RecordingWindow& w) { w.EndDialog(static_cast<int>(kCommandOk)); };
  bool modalRunEntered = false;
  DuringModal([&] {
    // Only reached if a modal run started after all: end it so the test does not hang.
    modalRunEntered = appkit::Application::Shared().ModalDepth() > 0;
    if (modalRunEntered)
      appkit::Application::Shared().StopModal();
  });
  EXPECT_FALSE(dialog.DoModal(nullptr, 2));
  // Lets the posted block run at last. With no modal run under way it finds a modal depth of zero.
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(modalRunEntered);
  EXPECT_EQ(1, dialog.destroyCount);
  EXPECT_EQ(0, dialog.readyCount);  // its 'wrdy' found the window gone
}

TEST_F(WindowTest, ButtonRowHeightIsMarginPlusRowInCharacterHeights) {
  RecordingWindow window;
  // A character height of 17 pixels gives a margin of 16 and a row of 21, so 37 together; doubling
  // the height to 34 doubles both parts, giving 74.
  window.charHeightPixels = 17;
  EXPECT_EQ(16 + 21, window.GetButtonRowHeight());
  window.charHeightPixels = 34;
  EXPECT_EQ(32 + 42, window.GetButtonRowHeight());
  // Fractions of a dialog unit count: 12.5 units of 8 pixels make 100, where cutting to 12 first
  // would give 96.
  window.charWidthPixels = 8;
  EXPECT_EQ(100, window.DialogUnitsToPixelsX(12.5));
}

TEST_F(WindowTest, NestedModalDialogsDisableTheMainMenuOnce) {
  auto menu = appkit::Menu::Create("main");
  auto file = appkit::MenuItem::Create("File");
  menu->AddItem(file);
  appkit::Application::Shared().SetMainMenu(menu);
  RecordingWindow outer, inner;
  outer.CreateNativeWindow(300, 200, kDialogStyle, false, nullptr);
  int depthInside = 0;
  bool disabledInside = false, disabledBetween = false;
  // The outer block starts the inner dialog from within the outer modal run, and the inner block
  // is posted just before that, so it runs two levels deep.
  DuringModal([&] {
    inner.CreateNativeWindow(100, 80, kDialogStyle, false, outer.GetView());
    DuringModal([&] {
      depthInside = ModalDepth();
      disabledInside = !file->IsEnabled();
      SendCommandToWindow(&inner, kCommandOk);
    });
    EXPECT_TRUE(inner.DoModal(&outer, 1));
    // Ending the inner dialog must not enable the menu yet, since the outer modal run is still
    // going on.
    disabledBetween = !file->IsEnabled();
    SendCommandToWindow(&outer, kCommandCancel);
  });
  EXPECT_FALSE(outer.DoModal(nullptr, 2));
  EXPECT_EQ(2, depthInside);
  EXPECT_TRUE(disabledInside);
  EXPECT_TRUE(disabledBetween);
  EXPECT_EQ(0, ModalDepth());
  EXPECT_TRUE(file->IsEnabled());
  // The main menu belongs to the application and not to the test, so it is taken out again.
  appkit::Application::Shared().SetMainMenu(nullptr);
}

TEST_F(WindowTest, ShowRunsOnReadyLaterAndOnInitPlacementSuppressesCentring) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
  auto field = std::make_shared<CommittingField>(&window);
  window.GetView()->AddSubview(field);
  // Placing the window from its init call counts as an explicit placement, so Show leaves it
  // there. The same call made before Show, as with the second window below, does not keep it from
  // being centred.
  window.onInit = [](RecordingWindow& w) { w.SetWindowFrame(10, 20, 200, 100); };
  window.Show(2, true);
  EXPECT_EQ(1, window.initCount);
  // Init has run by the time Show returns, while the ready call waits for the run loop.
  EXPECT_EQ(0, window.readyCount);  // posted, not yet delivered
  EXPECT_TRUE(window.shown);
  EXPECT_EQ(kPlacedWithFrame, window.placedBy);
  const gfx::Rect content =
      appkit::ScreenRectToDesktopPixels(nullptr, window.window->ContentRect());
  // The frame given to SetWindowFrame is that of the content, without the title bar, measured in
  // desktop pixels.
  EXPECT_EQ(gfx::Rect(10, 20, 200, 100), content);
  EXPECT_EQ(field.get(), window.window->FirstResponder());
  EXPECT_TRUE(window.window->IsVisible());
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1, window.readyCount);

  RecordingWindow centred;
  centred.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
  centred.SetWindowFrame(0, 0, 200, 100);
  centred.Show(2, true);
  EXPECT_EQ(kCentredOnScreen, centred.placedBy);
  const gfx::Rect visible = appkit::Screen::Main()->VisibleFrame();
  // Half of the width of 200 is added to the left edge to get the middle; one point of tolerance
  // allows for rounding.
  EXPECT_NEAR(visible.X() + visible.Width() / 2, centred.window->Frame().X() + 100, 1);
  window.Destroy();
  centred.Destroy();
}

TEST_F(WindowTest, ContentViewKeepsAlreadyDisabledControlsDisabledAndRedrawsOnResize) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
  std::vector<std::shared_ptr<appkit::View>> controls;
  for (int i = 0; i < 4; ++i) {
    controls.push_back(std::make_shared<appkit::View>(gfx::Rect(0, i * 20, 50, 20)));
    window.GetView()->AddSubview(controls.back());
  }
  // A resize marks every control for display.
  runloop::Main().RunUntilIdle();
  // Drawing clears the marks, so the one found after the resize was set by the resize.
  window.window->DisplayIfNeeded();
  ASSERT_FALSE(controls[2]->NeedsDisplay());
  window.window->SetContentSize(gfx::Size{220, 100});
  EXPECT_TRUE(controls[2]->NeedsDisplay());

  // Controls 1 and 3 are disabled before the content view is. Enabling the content view again must
  // bring back 0 and 2 only, so it has to remember which controls were already off.
  controls[1]->SetEnabled(false);
  controls[3]->SetEnabled(false);
  window.GetView()->SetEnabled(false);
  for (const auto& c : controls)
    EXPECT_FALSE(c->IsEnabled());
  window.GetView()->SetEnabled(true);
  EXPECT_TRUE(controls[0]->IsEnabled());
  EXPECT_FALSE(controls[1]->IsEnabled());
  EXPECT_TRUE(controls[2]->IsEnabled());
  EXPECT_FALSE(controls[3]->IsEnabled());
  window.Destroy();
}

TEST_F(WindowTest, RestorePlacementClampsIntoTheScreenAndMaximizedZoomsWithoutXY) {
  const gfx::Rect visible = appkit::ScreenRectToDesktopPixels(
      appkit::Screen::Main(), appkit::Screen::Main()->VisibleFrame());
  const char* section = "PlacementTest";
  // The last three sizes passed to RestorePlacement begin with the defaults 300 by 200, followed
  // by the minimum of 250 by 120. The stored width of 100 is therefore raised to 250, while the
  // height of 150 is above its minimum and stays.
  SettingsRegistry::SetUserString(section, "Width", "100");  // below the minimum: raised
  SettingsRegistry::SetUserString(section, "Height", "150");
  SettingsRegistry::SetUserString(section, "X", "-5000");
  SettingsRegistry::SetUserString(section, "Y", "99999");
  SettingsRegistry::SetUserString(section, "Maximized", "0");
  RecordingWindow window;
  window.CreateNativeWindow(300, 200, kDialogStyle | appkit::kWindowStyleResizable, false, nullptr);
  // The saved "0" wins over the default of true, so the window is not zoomed.
  window.RestorePlacement(section, 300, 200, 250, 120, /*defaultMaximized=*/true);
  // The stored size is the frame's, title bar included.
  gfx::Rect frame = appkit::ScreenRectToDesktopPixels(nullptr, window.window->Frame());
  // X = -5000 is brought to the left edge of the visible area. Y grows downwards in desktop
  // pixels, so 99999 ends as the bottom edge less the frame's height of 150, which keeps the whole
  // window on the screen.
  EXPECT_EQ(visible.X(), frame.X());
  EXPECT_EQ(visible.MaxY() - 150, frame.Y());
  EXPECT_EQ(250, frame.Width());
  EXPECT_EQ(150, frame.Height());
  EXPECT_EQ(kPlacedWithFrame, window.placedBy);
  EXPECT_FALSE(window.window->IsZoomed());

  SettingsRegistry::SetUserString(section, "Maximized", "1");
  SettingsRegistry::SetUserString(section, "X", "300");
  window.RestorePlacement(section, 300, 200, 250, 120, false);
  EXPECT_TRUE(window.window->IsZoomed());
  // A maximised window is zoomed and the stored X of 300 is not applied.
  EXPECT_NE(300, appkit::ScreenRectToDesktopPixels(nullptr, window.window->Frame()).X());

  // No saved value: the caller's default decides.
  RecordingWindow fresh;
  fresh.CreateNativeWindow(300, 200, kDialogStyle, false, nullptr);
  fresh.RestorePlacement("NoSuchSection", 300, 200, 100, 100, /*defaultMaximized=*/true);
  EXPECT_TRUE(fresh.window->IsZoomed());
  window.Destroy();
  fresh.Destroy();
}

TEST_F(WindowTest, AHiddenChildWindowComesBackAsAChildOfTheSameParent) {
  RecordingWindow parent, child;
  parent.CreateNativeWindow(400, 300, kDialogStyle, false, nullptr);
  parent.Show(2, true);
  child.CreateNativeWindow(100, 80, kDialogStyle, false, parent.GetView());
  ASSERT_TRUE(child.ShowAsChild(&parent, 1, true));
  ASSERT_EQ(parent.window.get(), child.window->ParentWindow());
  // Hiding goes through the toolkit's own call, and showing again with the same call is what has
  // to restore the link to the parent.
  child.ShowWindow(false);
  EXPECT_FALSE(child.window->IsVisible());
  // Window systems drop the parent link of a window that left the screen; the toolkit remembers
  // the parent itself.
  parent.window->RemoveChildWindow(child.window.get());
  child.ShowWindow(true);
  EXPECT_TRUE(child.window->IsVisible());
  EXPECT_EQ(parent.window.get(), child.window->ParentWindow());
  child.Destroy();
  parent.Destroy();
}

// The zoom button is hidden for both styles and the close button for neither; the miniaturise
// button follows the style.
TEST_F(WindowTest, ShowAsChildHidesZoomAndTheMiniaturiseButtonOfANonMiniaturisableWindow) {
  const struct {
    uint64_t style;
    bool miniaturizeHidden;
  } cases[] = {{kDialogStyle, true}, {kDialogStyle | appkit::kWindowStyleMiniaturizable, false}};
  for (const auto& c : cases) {
    RecordingWindow window;
    window.CreateNativeWindow(100, 80, c.style, false, nullptr);
    window.ShowAsChild(nullptr, 2, true);
    EXPECT_EQ(c.miniaturizeHidden,
              window.window->IsStandardButtonHidden(appkit::WindowButton::kMiniaturize));
    EXPECT_TRUE(window.window->IsStandardButtonHidden(appkit::WindowButton::kZoom));
    EXPECT_FALSE(window.window->IsStandardButtonHidden(appkit::WindowButton::kClose));
    window.Destroy();
  }
}

TEST_F(WindowTest, ToggleToolbarCommandHidesAndShowsTheStrip) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 150, kDialogStyle, false, nullptr);
  window.window->SetToolbar(std::make_shared<appkit::Toolbar>("dialog"));
  window.Show(2, true);
  EXPECT_EQ(static_cast<int>(appkit::kToolbarHeight), window.GetToolbarHeight());
  int w = 0, h = 0;
  window.GetClientSizePixels(&w, &h);
  // The toolbar takes its height out of the client area: of 150 pixels, what the strip leaves
  // remains. Once it is hidden the client area is the full 150 again.
  EXPECT_EQ(150 - static_cast<int>(appkit::kToolbarHeight), h);
  SendCommandToWindow(&window, kCommandToggleToolbar);
  EXPECT_EQ(0, window.GetToolbarHeight());
  window.GetClientSizePixels(&w, &h);
  EXPECT_EQ(150, h);
  SendCommandToWindow(&window, kCommandToggleToolbar);
  EXPECT_EQ(static_cast<int>(appkit::kToolbarHeight), window.GetToolbarHeight());
  window.Destroy();
}

TEST_F(WindowTest, DialogTemplateTitleIsCutAtAWholeCharacter) {
  LDialogGenData data;
  // 258 ASCII bytes then a two-byte character that would end at byte 260.
  std::string title(258, 'a');
  title += "\xC3\xA9";
  data.Set(title.c_str(), 300, 200, nullptr, 1);
  // Both bytes of the last character are dropped. Keeping the first would fit the length better,
  // but would leave half a UTF-8 character at the end.
  EXPECT_EQ(258u, std::strlen(data.title));
  EXPECT_EQ(300u, data.width);
  EXPECT_EQ(1, data.closable);
  // A shorter title written over a longer one must end where it should, with nothing of the old
  // text behind it.
  data.Set("Short", 1, 2, nullptr, 0);
  EXPECT_STREQ("Short", data.title);
}

TEST_F(WindowTest, DoModalFromTemplateMakesTheWindowRunsInitAndSetsTheTitle) {
  // The init callback captures nothing, so it can reach these variables only because they are
  // static. They keep their values between runs of the test, hence the reset of the counter below.
  static int initCalls;
  static intptr_t lastArg;
  initCalls = 0;
  LDialogGenData data;
  data.Set(
      "Export", 240, 120,
      [](LWindow* w, intptr_t, intptr_t, intptr_t last) {
        ++initCalls;
        lastArg = last;
        EXPECT_TRUE(w->GetView() != nullptr);
      },
      0);
  RecordingWindow dialog;
  std::string title;
  uint64_t style = 0;
  DuringModal([&] {
    // Title and style are read during the modal run, because the native window is there only while
    // the dialog runs.
    title = dialog.window->Title();
    style = dialog.window->StyleMask();
    SendCommandToWindow(&dialog, kCommandOk);
  });
  // No window was created beforehand: the template supplies title, size and init callback, and its
  // closing 0 leaves the closable bit out of the style.
  EXPECT_TRUE(dialog.DoModalFromTemplate(nullptr, data));
  EXPECT_EQ(1, initCalls);
  EXPECT_EQ(1, lastArg);
  EXPECT_EQ("Export", title);
  EXPECT_FALSE(style & appkit::kWindowStyleClosable);
  EXPECT_TRUE(dialog.created);
}

}  // namespace
