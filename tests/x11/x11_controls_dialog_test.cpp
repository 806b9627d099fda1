/*
 * Builds one dialog out of the toolkit's controls, shows it on a real X server and works it from
 * outside with xdotool, checking both screen pixels and the commands the dialog records. Layout is
 * in points, and the test multiplies by the screen scale to reach root pixels. Input comes back
 * through the server some time after xdotool exits, so each click or key is followed by a run of
 * the event loop until its effect shows. The steps depend on their order: each starts from the
 * focus, checks and text the previous one left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/image_control.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/text_input.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// These ids are also the values found in dialog.commands, so a click on the check box is recorded
// as kRemember.
enum : int {
  kNameLabel = 1,
  kNameField,
  kRemember,
  kFast,
  kSafe,
  kModeBox,
  kLine,
  kPicture,
  kProgress,
  kPreview,
  kOpen,
};

// One of each control of the dialog toolkit's first share.
void BuildDialog(RecordingWindow& dialog) {
  LMacWindow* w = &dialog;
  CreateStaticText(w, kNameLabel, "Name:", LStaticTextFormat{}, 16, 18, 60, 20);
  CreateTextInput(w, kNameField, LEditFlags{}, 80, 16, 220);
  AsPlainTextInput(dialog.GetControlView(kNameField))->setPrompt("Your name");
  CreateButton(w, kRemember, "Remember me", LButtonStyle{}, 80, 48, 140, 18);
  AsButtonImpl(dialog.GetControlView(kRemember))->setTypeCheckBox();
  // The box spans 16 to 156 across and 80 to 166 down, so both radio buttons (28 to 138, 108 to
  // 154) lie inside it.
  CreateTitledBox(w, kModeBox, "Mode", 16, 80, 140, 86);
  CreateRadioButton(w, kFast, "Fast", 28, 108, 110, 20);
  CreateRadioButton(w, kSafe, "Safe", 28, 134, 110, 20);
  // Safe starts checked so that the later click on Fast has something to clear.
  SetButtonCheck(w, kSafe, true);
  CreatePushButton(w, kOpen, "Open...", 176, 80, 100, 21);

  gfx::Image picture = gfx::Image::Create(48, 48);
  {
    // The inner block ends the canvas before the image it draws on is moved into the shared
    // pointer below.
    gfx::Canvas canvas(picture);
    canvas.SetFillColor(gfx::Color::FromRgba8(0x20, 0xA0, 0x40));
    canvas.FillEllipseInRect(gfx::Rect(0, 0, 48, 48));
  }
  // Unlike its neighbours, this call is given pixels: at a scale of 2 the point (176, 112) is
  // passed as (352, 224).
  CreateImageControl(w, kPicture, static_cast<int>(176 * dialog.BackingScale()),
                     static_cast<int>(112 * dialog.BackingScale()), 0, 0);
  static_cast<LCocoaImageControlImpl*>(dialog.GetControlView(kPicture))
      ->setImageWithResourceImage(std::make_shared<const gfx::Image>(std::move(picture)));

  auto preview = std::make_shared<LCustomCocoaScrollView>(gfx::Rect(240, 112, 120, 80), kPreview);
  // The page is larger than the 120 by 80 view in both directions, so there is content to scroll
  // to.
  auto page = std::make_shared<appkit::View>(gfx::Rect(0, 0, 300, 400));
  page->SetFlipped(true);
  preview->setSubView(page);
  dialog.GetView()->AddSubview(preview);

  CreateProgressBar(w, kProgress, 16, 204, 344);
  static_cast<LCocoaProgressBarImpl*>(dialog.GetControlView(kProgress))->setDoubleValue(60);
  CreateSeparator(w, kLine, 16, 232, 344);
  CreateHelpButton(w, 16, 248);
  CreateCancelButton(w, 180, 248, 84);
  // No id is passed here; the test finds this button under kCommandOk. It ends at 364, leaving 16
  // points to the dialog's right edge at 380.
  CreateOkButtonDefault(w, 280, 248, 84);
}

using tarvel::test::Rgb;

TEST(X11ControlsDialogTest, DialogOfEveryControlRendersAndTakesClicksAndTyping) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow dialog;
  dialog.onInit = BuildDialog;
  dialog.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  dialog.CreateNativeWindow(static_cast<int>(380 * s), static_cast<int>(284 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  dialog.SetTitle("Controls");
  ASSERT_TRUE(dialog.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
  // Drops whatever was recorded while the dialog opened, since the checks below compare the whole
  // list.
  dialog.commands.clear();

  // Read once and used for every click and sample below, so the dialog must stay where it is.
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(dialog.window->ContentRect());
  // The root pixel of a point of the content view (points from its top-left corner).
  auto at = [&](double x, double y) {
    return std::vector<std::string>{std::to_string(static_cast<int>(content.X() + x * s)),
                                    std::to_string(static_cast<int>(content.Y() + y * s))};
  };
  auto clickAt = [&](double x, double y) {
    const std::vector<std::string> p = at(x, y);
    // With --sync the pointer has arrived before the click is sent.
    ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", p[0], p[1]}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  };
  auto centre = [&](int id) {
    const gfx::Rect f = dialog.GetControlView(id)->Frame();
    return gfx::Point{f.MidX(), f.MidY()};
  };

  // The second capture below writes to the same path, so the picture left at the end shows the
  // typed text.
  const std::string png = std::getenv("TARVEL_CONTROLS_SCREENSHOT")
                              ? std::getenv("TARVEL_CONTROLS_SCREENSHOT")
                              : tarvel::test::TempPath("controls-dialog.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
  // The pixel checks read this capture, not the PNG, and it stays as it was at this moment
  // whatever the dialog does later.
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  auto pixel = [&](double x, double y) {
    return shot.At(static_cast<int>(content.X() + x * s), static_cast<int>(content.Y() + y * s));
  };
  // The default button in the accent colour, the field's white inside, the picture's green, the
  // progress bar filled to 60 % and empty beyond.
  const gfx::Rect ok = dialog.GetControlView(static_cast<int>(kCommandOk))->Frame();
  EXPECT_EQ(Rgb(0, 122, 255), pixel(ok.X() + 6, ok.MidY()));
  const gfx::Rect field = dialog.GetControlView(kNameField)->Frame();
  // Sampled near the right end, away from the prompt that the empty field shows.
  EXPECT_EQ(Rgb(255, 255, 255), pixel(field.MaxX() - 6, field.MidY()));
  // The ellipse leaves the picture's corners unpainted, so its centre is the point to sample.
  EXPECT_EQ(Rgb(0x20, 0xA0, 0x40), pixel(centre(kPicture).x, centre(kPicture).y));
  // The fill ends at 16 + 344 * 0.6 = 222.4; the samples at 119.2 and 291.2 fall clearly on either
  // side of it.
  EXPECT_EQ(Rgb(0, 122, 255), pixel(16 + 344 * 0.3, 212));
  EXPECT_NE(Rgb(0, 122, 255), pixel(16 + 344 * 0.8, 212));

  // A click on the check box first ends the edit of the field that holds the focus, then ticks
  // the box and sends its id.
  clickAt(centre(kRemember).x - 40, centre(kRemember).y);
  ASSERT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&dialog, kRemember); }));
  EXPECT_EQ((std::vector<uint32_t>{kNameField, kRemember}), dialog.commands);
  clickAt(centre(kFast).x - 30, centre(kFast).y);
  ASSERT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&dialog, kFast); }));
  EXPECT_FALSE(IsButtonChecked(&dialog, kSafe));

  // A click in the field gives it the editor; typing goes into it.
  clickAt(centre(kNameField).x, centre(kNameField).y);
  ASSERT_TRUE(
      RunLoopUntil([&] { return GetFieldEditorOfControl(&dialog, kNameField) != nullptr; }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", "Ada 42"}).exitStatus);
  auto* editor = static_cast<appkit::FieldEditor*>(GetFieldEditorOfControl(&dialog, kNameField));
  // Keys arrive one at a time, so the wait is for the whole text.
  ASSERT_TRUE(RunLoopUntil([&] { return editor->Text() == "Ada 42"; })) << editor->Text();
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the typed text shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);

  // Return in the field ends its edit and presses the default button; a click on OK sends
  // 'ok  ' too.
  dialog.commands.clear();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.commands.size() >= 2; }));
  EXPECT_EQ((std::vector<uint32_t>{kNameField, kCommandOk}), dialog.commands);  // the end, OK
  // Return has ended the edit, so the text is read from the control and no longer through the
  // editor pointer.
  EXPECT_EQ("Ada 42", AsTextInput(dialog.GetControlView(kNameField))->StringValue());
  // The OK that Return sent must not be taken for the one from the click.
  dialog.commands.clear();
  clickAt(centre(static_cast<int>(kCommandOk)).x, centre(static_cast<int>(kCommandOk)).y);
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.commands.back() == kCommandOk; }));

  dialog.Destroy();
  // Lets the loop handle what closing the window left queued while the dialog object still exists.
  tarvel::test::RunLoopFor(100);
}

}  // namespace
