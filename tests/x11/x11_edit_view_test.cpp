/*
 * Drives a rich-text edit view through a real X server: it types, selects, moves the focus away
 * and clicks back, then checks text, selection and drawn pixels. BuildNotes fills the window, and
 * the test's lambdas turn a character index into a view point and then into root pixels for
 * xdotool and the screenshot. Input arrives asynchronously from another process, so each typing,
 * selecting or focus step waits in RunLoopUntil for its effect before the next one starts. The
 * character positions all depend on the 26-character text set in BuildNotes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/edit/edit_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using appkit::TextRange16;
using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

enum : int { kNotes = 1, kSummary, kName };

void BuildNotes(RecordingWindow& window) {
  LEditFlags rich;
  rich.richText = rich.border = rich.vertScroll = true;
  CreateEditView(&window, kNotes, rich, 16, 16, 320, 110);
  CreateEditView(&window, kSummary, rich, 16, 140, 320, 40);
  GetEditViewOfControl(&window, kSummary)->setPrompt("Summary of the dictation");
  CreateTextInput(&window, kName, LEditFlags{}, 16, 196, 200);
  LCocoaEditViewImpl* notes = GetEditViewOfControl(&window, kNotes);
  // The text is set before the formatting because the ranges are start and length within it:
  // "Bold" is {0, 4}, "italic" {5, 6}, "red" {12, 3} and "underlined" {16, 10}. The size range {0,
  // 26} covers the whole text. A change of wording moves these ranges and the indices used in the
  // test.
  notes->setText("Bold italic red underlined");
  LEditFormatting& f = notes->formatting();
  f.setBold(true, TextRange16{0, 4});
  f.setItalic(true, TextRange16{5, 6});
  f.setFontColor(gfx::Color::FromRgba8(0xD0, 0x10, 0x10), TextRange16{12, 3});
  f.setUnderline(true, TextRange16{16, 10});
  f.setFontSize(16, TextRange16{0, 26});
}

TEST(X11EditViewTest, TypingSelectingLeavingAndClickingBackKeepTheSelection) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  RecordingWindow window;
  // Set before the window is created, so that the controls exist when the test looks them up by
  // id.
  window.onInit = BuildNotes;
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };
  window.CreateNativeWindow(static_cast<int>(352 * s), static_cast<int>(232 * s),
                            appkit::kWindowStyleTitled, false, nullptr);
  window.SetTitle("Notes");
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  // xdotool sends its keys to whichever window has the focus, so nothing is typed until the
  // presenter holds it.
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  LCocoaEditViewImpl* notes = GetEditViewOfControl(&window, kNotes);
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // Root pixels of a point of a view (points from its top-left corner).
  auto rootIn = [&](const appkit::View* view, gfx::Point local) {
    // Window coordinates grow upwards from the bottom edge while root pixels grow downwards, so y
    // is subtracted from the content height before scaling. In a content 232 points high, a point
    // at y = 200 lies 32 points, or 32 * s pixels, below the content's top.
    const gfx::Point inWindow = view->ConvertPointToView(local, nullptr);
    const double height = window.window->ContentRect().Height();
    return std::vector<int>{static_cast<int>(content.X() + inWindow.x * s),
                            static_cast<int>(content.Y() + (height - inWindow.y) * s)};
  };
  auto rootOf = [&](gfx::Point local) {
    const std::vector<int> p = rootIn(notes, local);
    return std::vector<std::string>{std::to_string(p[0]), std::to_string(p[1])};
  };
  // A failed ASSERT leaves only this lambda, not the test; the focus waits after the calls are
  // what stop the test when a click went wrong.
  auto clickAt = [&](gfx::Point local) {
    const std::vector<std::string> p = rootOf(local);
    ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", p[0], p[1]}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  };
  auto pointOf = [&](size_t index) {
    // The caret rectangle is relative to the text container, so the container's origin is added to
    // get a point of the view. One point to the right of the caret puts the click just inside the
    // character at `index`.
    const gfx::Rect caret = notes->GetLayoutManager().CaretRect(index);
    const gfx::Point origin = notes->TextContainerOrigin();
    return gfx::Point{caret.X() + origin.x + 1, caret.MidY() + origin.y};
  };

  // Index 26 is the end of the text, so the typed words are appended: 26 characters plus the 10 of
  // " and typed" make 36.
  clickAt(pointOf(26));
  ASSERT_TRUE(RunLoopUntil([&] { return window.window->FirstResponder() == notes; }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", " and typed"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return notes->String().size() == 36; }));
  EXPECT_EQ(notes->String(), "Bold italic red underlined and typed");
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "30", "shift+Left", "shift+Left",
                           "shift+Left", "shift+Left", "shift+Left"})
                   .exitStatus);
  // Five steps left from the end at 36 select 31 to 36, the word "typed".
  ASSERT_TRUE(RunLoopUntil([&] { return notes->SelectedRange() == TextRange16{31, 5}; }));
  // Control-Tab leaves the view (Tab itself is text in a multi-line view).
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+Tab"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return window.window->FirstResponder() != notes; }));
  EXPECT_EQ(notes->SelectedRange(), (TextRange16{31, 5}));
  // Index 33 lies inside the selection 31 to 36. The click that brings the focus back must neither
  // collapse the selection nor move it.
  clickAt(pointOf(33));
  ASSERT_TRUE(RunLoopUntil([&] { return window.window->FirstResponder() == notes; }));
  tarvel::test::RunLoopFor(600);  // past the double-click interval, and drawn
  EXPECT_EQ(notes->SelectedRange(), (TextRange16{31, 5}));

  const std::string png = std::getenv("TARVEL_EDIT_SCREENSHOT")
                              ? std::getenv("TARVEL_EDIT_SCREENSHOT")
                              : tarvel::test::TempPath("edit-view.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  // The red run shows red, and the focus ring is drawn just left of the notes' scroll view.
  const std::vector<std::string> red = rootOf(pointOf(13));
  bool sawRed = false;
  for (int dx = -3; dx <= 3 && !sawRed; ++dx) {
    for (int dy = -6; dy <= 6 && !sawRed; ++dy) {
      const std::vector<int> p = shot.At(std::stoi(red[0]) + dx, std::stoi(red[1]) + dy);
      // The font colour 0xD0, 0x10, 0x10 is 208, 16, 16 and passes; the limits leave room for
      // blended glyph edges, while white and black both fail.
      sawRed = p[0] > 150 && p[1] < 100 && p[2] < 100;
    }
  }
  EXPECT_TRUE(sawRed);
  const appkit::View* scroll = window.GetControlView(kNotes);
  // A negative x lies outside the scroll view: 1.5 points left of its edge, halfway down.
  const std::vector<int> left = rootIn(scroll, {-1.5, scroll->Bounds().Height() / 2});
  const std::vector<int> ring = shot.At(left[0], left[1]);
  // A grey or white pixel has equal red and blue, so a margin of more than 30 shows that a bluish
  // ring was drawn there.
  EXPECT_GT(ring[2], ring[0] + 30) << "the focus-indicator blue";
  window.Destroy();
}

}  // namespace
