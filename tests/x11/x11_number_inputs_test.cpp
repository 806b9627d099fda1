/*
 * Drives a dialog of text inputs and an up-down on a real X server with xdotool's clicks and keys.
 * It checks that a number input refuses a letter and shows a bubble tip, and that a click on the
 * stepper raises the value and reports commands in a fixed order. BuildNumberDialog fills the
 * window through its onInit hook, and RecordingWindow collects the commands that are compared at
 * the end. Input is sent only after the dialog is drawn, focused and shown by the server.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/controls/input_up_down.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The up-down takes two ids: its own, 20, and the next one, 21, under which its text input
// reports. Keep kRepeat + 1 free.
enum : int {
  kCountLabel = 1,
  kCount,
  kUserNameLabel,
  kUserName,
  kSecretLabel,
  kSecret,
  kRepeat = 20
};

void BuildNumberDialog(RecordingWindow& dialog) {
  LMacWindow* w = &dialog;
  CreateStaticText(w, kCountLabel, "Copies:", LStaticTextFormat{}, 16, 20, 70, 20);
  CreateTextInput(w, kCount, LEditFlags::TextInput(false, true, false), 90, 16, 120);
  CreateStaticText(w, kUserNameLabel, "Name:", LStaticTextFormat{}, 16, 76, 70, 20);
  CreateTextInput(w, kUserName, LEditFlags{}, 90, 72, 200);
  AsPlainTextInput(dialog.GetControlView(kUserName))->setPrompt("Your name");
  CreateStaticText(w, kSecretLabel, "Password:", LStaticTextFormat{}, 16, 112, 70, 20);
  CreateTextInput(w, kSecret, LEditFlags::TextInput(true, false, false), 90, 108, 200);
  SetInputText(w, kSecret, "secret");
  CreateUpDownInput(w, kRepeat, LEditFlags{}, 90, 144, 80);
  SetUpDownRange(w, kRepeat, 1, 10, 1);
  // Starting at 3 in a range of 1 to 10 leaves room for the step up to 4 that the test expects.
  SetUpDownValue(w, kRepeat, 3);
}

TEST(X11NumberInputsTest, TypedLettersAreRefusedWithABubbleAndTheStepperSteps) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallTooltipBubbleTips();
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow dialog;
  dialog.onInit = BuildNumberDialog;
  dialog.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  // The native size is in pixels while the controls are laid out in points: at scale 1.5 the
  // dialog is 480 by 285.
  dialog.CreateNativeWindow(static_cast<int>(320 * s), static_cast<int>(190 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  dialog.SetTitle("Number inputs");
  ASSERT_TRUE(dialog.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(dialog.window->ContentRect());
  // The offsets dx and dy are points from the origin of the view's own bounds. At scale 2, an
  // offset of (60, 10) in the input placed at (90, 16) is the dialog point (150, 26), 300 and 52
  // pixels from the content's corner.
  auto clickAt = [&](appkit::View* view, double dx, double dy) {
    const gfx::Rect b = view->Bounds();
    // Points of the dialog's view count from the content's top-left corner.
    const gfx::Point p =
        view->ConvertPointToView(gfx::Point{b.X() + dx, b.Y() + dy}, dialog.GetView());
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(content.X() + p.x * s, content.Y() + p.y * s));
  };

  // "12a" in the number input: the letter is refused and the bubble tells why.
  appkit::View* count = dialog.GetControlView(kCount);
  clickAt(count, count->Bounds().Width() / 2, count->Bounds().Height() / 2);
  // The field editor exists once the click has started the edit; keys typed earlier could miss the
  // input.
  ASSERT_TRUE(RunLoopUntil([&] { return GetFieldEditorOfControl(&dialog, kCount) != nullptr; }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "12a"}).exitStatus);
  auto* editor = static_cast<appkit::FieldEditor*>(GetFieldEditorOfControl(&dialog, kCount));
  // The bubble answers the third key, so once it belongs to this input the two digits have been
  // handled too and the text can be compared.
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.bubbleTip.ownerView == count; }));
  EXPECT_EQ("12", editor->Text());
  const auto* panel = static_cast<LBubbleTipPanel*>(dialog.bubbleTip.tooltip);
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(const_cast<LBubbleTipPanel*>(panel)->NativeWindow()->IsVisible());
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the tip shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i47-inputs.png")})
                   .exitStatus);

  // A click on the upper half of the stepper ends the edit of the number input (its id), then
  // reports the up-down's input and the up-down.
  auto* upDown = static_cast<LCocoaInputUpDownImpl*>(dialog.GetControlView(kRepeat));
  // Commands recorded so far are dropped, because the whole list is compared below.
  dialog.commands.clear();
  clickAt(upDown->stepper(), upDown->stepper()->Bounds().Width() / 2, 3);
  // Waiting for at least three lets a surplus command show up as a mismatch. The expected ids are
  // 2, 21 and 20, in that order.
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.commands.size() >= 3; }));
  EXPECT_EQ((std::vector<uint32_t>{kCount, kRepeat + 1, kRepeat}), dialog.commands);
  EXPECT_EQ("4", upDown->textField()->StringValue());

  dialog.Destroy();
  // The loop runs on briefly so that work left by the closing dialog is done while the bubble tip
  // service is still installed; the service is shared and is removed last.
  tarvel::test::RunLoopFor(100);
  LBubbleTipServices::Install(nullptr);
}

}  // namespace
