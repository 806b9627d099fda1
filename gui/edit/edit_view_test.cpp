/*
 * Exercises the edit view inside a native window: text, key strokes, mouse clicks and pasteboard
 * content go in, and the checks look at the text, the selection, the rendered pixels and the
 * command numbers the window records. A test makes its view through the by-id functions, moves the
 * focus, posts events and runs the main run loop until idle, since posted input takes effect only
 * there. Reading the recorded commands also empties the record, so a checked list holds just what
 * was sent since the last reading, and a bare reading throws away what the set-up steps sent.
 */
#include "gui/edit/edit_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "gui/byid/choice_operations.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/text_editing/text_input_field_editor.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using appkit::TextRange16;
using tarvel::test::RecordingWindow;

// Tests that need several views count up from kEdit, so kOther must stay well clear of those
// numbers.
enum : int { kEdit = 10, kOther = 99 };
// These differ from the control ids, so a recorded number tells whether a stored command or the
// control id was sent.
enum : uint32_t { kLimit = 901, kChanged = 902, kSelection = 903, kClick = 904, kDouble = 905 };

class EditViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.window->MakeKeyAndOrderFront();
    // A second text input gives the focus somewhere to go when a test takes it away from the edit
    // view.
    CreateTextInput(&window_, kOther, LEditFlags{}, 10, 250, 100);
  }
  void TearDown() override {
    window_.Destroy();
    // The main run loop outlives the test, so work still queued is run here and not in the middle
    // of the next test.
    runloop::Main().RunUntilIdle();
  }
  LCocoaEditViewImpl* Make(LEditFlags flags, double height = 100, int id = kEdit) {
    CreateEditView(&window_, id, flags, 20, 20, 300, static_cast<int>(height));
    LCocoaEditViewImpl* edit = GetEditViewOfControl(&window_, id);
    // Every view made here reports a refused input as kLimit, so an unexpected refusal also shows
    // in the lists other tests check.
    SetControlCommandKey(&window_, id, kLimit);
    return edit;
  }
  // A failed ASSERT in this helper leaves only the helper; the calling test carries on with the
  // focus where it was.
  void Focus(appkit::View* view) { ASSERT_TRUE(window_.window->MakeFirstResponder(view)); }
  void Type(std::initializer_list<uint16_t> keys, uint64_t flags = 0) {
    // All strokes are posted before the loop runs once, so commands read afterwards cover the
    // whole sequence.
    for (uint16_t key : keys)
      appkit::PostKeyStroke(window_.window.get(), key, flags);
    runloop::Main().RunUntilIdle();
  }
  // A point of the view (flipped, from its top-left) in window coordinates.
  gfx::Point At(appkit::View* view, gfx::Point local) {
    return view->ConvertPointToView(local, nullptr);
  }
  // The picture pixel of a window point.
  gfx::Rgba8 Pixel(const gfx::Image& picture, gfx::Point windowPoint) {
    // Window points count up from the bottom and picture rows count down from the top. With a
    // content height of 300, a window y of 290 is row 10.
    const double height = window_.window->ContentRect().Height();
    return picture.PixelAt(static_cast<int>(windowPoint.x),
                           static_cast<int>(height - windowPoint.y));
  }
  std::vector<uint32_t> Commands() {
    std::vector<uint32_t> out;
    std::swap(out, window_.commands);
    return out;
  }

  RecordingWindow window_;
};

TEST_F(EditViewTest, TheLimitCountsUnitsAndRefusesWholePastes) {
  LEditFlags flags;
  flags.singleLine = true;
  LCocoaEditViewImpl* edit = Make(flags, 22);
  // A maximum of 5 leaves room for four units: "abcd" goes in, and the fifth key is refused and
  // reported.
  edit->setMaximumTextLength(5);
  Focus(edit);
  Type({appkit::kKeyA, appkit::kKeyB, appkit::kKeyC, appkit::kKeyD});
  Commands();
  Type({appkit::kKeyE});
  EXPECT_EQ(edit->String(), "abcd");
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kLimit});
  // With everything selected the paste would replace the old text, so only the six pasted units
  // count. They are still too many, and the paste is refused whole instead of being cut to fit.
  edit->SelectAll();
  Commands();
  appkit::Pasteboard::General().ClearContents();
  appkit::Pasteboard::General().SetString("123456");
  edit->Paste();
  EXPECT_EQ(edit->String(), "abcd");
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kLimit});
  // Return and Tab insert nothing in a single-line view; set text loses its line feeds.
  Type({appkit::kKeyReturn, appkit::kKeyTab});
  EXPECT_EQ(edit->String(), "abcd");
  // The seven units exceed the maximum of 5 and are taken all the same: the maximum binds typing
  // and pasting, not setText.
  edit->setText("one\ntwo");
  EXPECT_EQ(edit->String(), "one two");
}

TEST_F(EditViewTest, FiltersConvertInputWithoutReportingIt) {
  struct Case {
    bool digitsOnly, uppercase;
    const char* expected;
  };
  int id = kEdit;
  for (const Case& c : {Case{true, false, "12"}, Case{false, true, "A1B2"}}) {
    LEditFlags flags;
    flags.digitsOnly = c.digitsOnly;
    flags.uppercase = c.uppercase;
    // A fresh id for each case keeps the second view apart from the first, which stays in the
    // window but is hidden at the end of its round.
    LCocoaEditViewImpl* edit = Make(flags, 100, ++id);
    SetControlCommand(&window_, id, kChanged);
    Focus(edit);
    Type({appkit::kKeyA, appkit::kKey1, appkit::kKeyB, appkit::kKey2});
    EXPECT_EQ(edit->String(), c.expected);
    edit->setText("");
    // Drops what typing and setText sent, so the empty list expected below speaks for the paste
    // alone.
    Commands();
    appkit::Pasteboard::General().ClearContents();
    appkit::Pasteboard::General().SetString("a1b2");
    edit->Paste();
    EXPECT_EQ(edit->String(), c.expected) << "pasted";
    EXPECT_EQ(Commands(), std::vector<uint32_t>{}) << "filtered input is no reported change";
    window_.GetControlView(id)->SetHidden(true);
  }
}

TEST_F(EditViewTest, SetTextReportsByKindAndFocus) {
  LCocoaEditViewImpl* plain = Make(LEditFlags{});
  Commands();
  // Neither the command nor the changed mark follows, because the view is plain and has no focus.
  plain->setText("quiet");
  EXPECT_EQ(Commands(), std::vector<uint32_t>{}) << "an unfocused plain view";
  EXPECT_FALSE(plain->isTextChanged());
  Focus(plain);
  plain->setInt(-42);
  EXPECT_EQ(plain->getInt(), -42);
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kEdit}) << "no main command: the control id";
  EXPECT_TRUE(plain->isTextChanged());
  LEditFlags flags;
  flags.richText = true;
  LCocoaEditViewImpl* rich = Make(flags, 100, kEdit + 1);
  SetControlCommand(&window_, kEdit + 1, kChanged);
  Commands();
  // The focus is still on the plain view; a rich view reports a set text without having it.
  rich->setText("loud");
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kChanged});
  // Lines and the reported selection.
  rich->setText("abcdefg\nhij");
  rich->SetSelectedRange(TextRange16{5, 0});
  // A bare caret at 5 is reported as the one character before it, position 4 with length 1.
  EXPECT_EQ(rich->getSelectionRange(), (TextRange16{4, 1}));
  EXPECT_EQ(rich->getCharIndexOfLine(3), 0u);
  EXPECT_EQ(rich->getCharIndexOfLine(1), 8u);
  EXPECT_EQ(rich->getNumberOfLinesBasedOnLineBreaks(), 2u);
  EXPECT_EQ(rich->getNumberOfLinesWrappedText(), 2u);
  // Text out: cut at a character boundary, 0 bytes writes nothing, RTF in and out.
  rich->setText("\xC3\xA9t\xC3\xA9");  // été
  char buffer[4] = {'#', '#', '#', '#'};
  rich->getText(buffer, 0);
  EXPECT_EQ(buffer[0], '#');
  // The text is five bytes, two for each accented letter. Size 2 leaves one byte beside the
  // terminator, too few for the first letter, so the result is empty; size 4 leaves three, enough
  // for that letter and the t.
  rich->getText(buffer, 2);
  EXPECT_STREQ(buffer, "");
  rich->getText(buffer, 4);
  EXPECT_STREQ(buffer, "\xC3\xA9t");
  // Ranges count UTF-16 units, so length 1 covers the whole accented letter although it takes two
  // bytes in UTF-8.
  rich->formatting().setBold(true, TextRange16{0, 1});
  LStringLongTemplate<char> rtf;
  rich->getRTFTextLong(&rtf);
  ASSERT_NE(rtf.data, nullptr);
  EXPECT_GE(rtf.capacity, 260u);
  // Emptying the view first proves that the text and the bold checked below come from the RTF.
  rich->setText("");
  rich->setRTFText(rtf.data, rtf.length);
  EXPECT_EQ(rich->String(), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(rich->formatting().getBoldForRange(TextRange16{0, 1}));
  EXPECT_FALSE(rich->formatting().getBoldForRange(TextRange16{1, 1}));
}

TEST_F(EditViewTest, FilesReplaceTheTextAndAnUnreadableOneChangesNothing) {
  LEditFlags flags;
  flags.richText = true;
  LCocoaEditViewImpl* edit = Make(flags);
  SetControlCommand(&window_, kEdit, kChanged);
  edit->setText("kept");
  Commands();
  edit->setTextFromFile("/nonexistent/notes.txt");
  edit->setRTFTextFromFile("/nonexistent/notes.rtf");
  EXPECT_EQ(edit->String(), "kept");
  EXPECT_EQ(Commands(), std::vector<uint32_t>{});
  const std::string path = std::string(std::getenv("HOME")) + "/notes.rtf";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the view reads it.
  std::ofstream(path) << "{\\rtf1\\ansi {\\i slanted} text}";
  edit->setRTFTextFromFile(path.c_str());
  EXPECT_EQ(edit->String(), "slanted text");
  EXPECT_TRUE(edit->formatting().getItalicForRange(TextRange16{0, 7}));
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kChanged});
  std::remove(path.c_str());
}

TEST_F(EditViewTest, TheSelectionSurvivesLeavingAndIsDrawnWhileUnfocused) {
  LCocoaEditViewImpl* edit = Make(LEditFlags{});
  edit->setText("0123456789 more text");
  Focus(edit);
  edit->SetSelectedRange(TextRange16{3, 5});
  Focus(window_.GetControlView(kOther));
  // The rectangle is relative to the text container. Adding the container origin gives view
  // coordinates, and one point more in each direction steps inside the selection's edge.
  const gfx::Rect selected = edit->GetLayoutManager().EnclosingRects(TextRange16{3, 5})[0];
  const gfx::Point origin = edit->TextContainerOrigin();
  const gfx::Point inside = At(edit, {selected.X() + origin.x + 1, selected.Y() + origin.y + 1});
  const gfx::Color colour = appkit::GetSystemColor(appkit::SystemColor::kSelectedTextBackground);
  const gfx::Rgba8 drawn = Pixel(window_.window->RenderContent(), inside);
  EXPECT_NEAR(drawn.r, colour.red * 255, 1.5);
  EXPECT_NEAR(drawn.g, colour.green * 255, 1.5);
  EXPECT_NEAR(drawn.b, colour.blue * 255, 1.5);
  // A click back inside the selection keeps it.
  const gfx::Rect caret = edit->GetLayoutManager().CaretRect(5);
  appkit::PostMouseClick(*window_.window,
                         At(edit, {caret.X() + origin.x, caret.MidY() + origin.y}));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(window_.window->FirstResponder(), edit);
  EXPECT_EQ(edit->SelectedRange(), (TextRange16{3, 5}));
  // Hidden selection: showSelection(NO) clears the selected-text background.
  edit->showSelection(false, true);
  EXPECT_EQ(edit->SelectedTextAttributes().background->alpha, 0);
}

TEST_F(EditViewTest, ASingleClickIsReportedAfterTheIntervalAndADoubleClickAtOnce) {
  // With the virtual clock, time passes only when the test advances it; the returned guard puts
  // the clock back when the test ends.
  const ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(0);
  LCocoaEditViewImpl* edit = Make(LEditFlags{});
  SetCommandId(*edit, kClick, &kFieldEditorClickCommandKey);
  SetCommandId(*edit, kDouble, &kEditDoubleClickKey);
  edit->setText("some words here");
  const gfx::Point point = At(edit, {40, 8});
  Commands();
  appkit::PostMouseClick(*window_.window, point);
  runloop::Main().RunUntilIdle();
  // The click is held back at first, since a second one within the interval would make it a double
  // click.
  EXPECT_EQ(Commands(), std::vector<uint32_t>{});
  const int64_t interval = appkit::Application::Shared().DoubleClickIntervalMs();
  runloop::Main().AdvanceClockForTesting(interval);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kClick});
  appkit::PostMouseClick(*window_.window, point);
  appkit::PostMouseClick(*window_.window, point, appkit::MouseButton::kLeft, 2);
  runloop::Main().RunUntilIdle();
  // Letting the interval run out shows that the first click of the pair is dropped: a click still
  // pending would add kClick to the list.
  runloop::Main().AdvanceClockForTesting(interval);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kDouble});
}

TEST_F(EditViewTest, TheFocusRingShowsRoundAnEnabledFocusedView) {
  LCocoaEditViewImpl* edit = Make(LEditFlags{});
  appkit::View* scroll = window_.GetControlView(kEdit);
  // Just outside the scroll view's left edge, half-way down.
  const gfx::Rect frame = scroll->ConvertRectToView(scroll->Bounds(), nullptr);
  // For a left edge at 20 this is x 18.5, which the picture lookup cuts to column 18.
  const gfx::Point ring{frame.MinX() - 1.5, frame.MidY()};
  const gfx::Rgba8 background = Pixel(window_.window->RenderContent(), ring);
  Focus(edit);
  EXPECT_NE(Pixel(window_.window->RenderContent(), ring), background) << "focused";
  edit->SetEnabled(false);
  EXPECT_EQ(Pixel(window_.window->RenderContent(), ring), background) << "disabled";
  // Enabled again before the focus moves, so the last check shows that losing the focus alone
  // removes the ring.
  edit->SetEnabled(true);
  Focus(window_.GetControlView(kOther));
  EXPECT_EQ(Pixel(window_.window->RenderContent(), ring), background) << "unfocused";
}

TEST_F(EditViewTest, TheBorderFlagGivesABezelAndRichViewsDetectLinks) {
  // The last case asks for links in a plain view and gets none: detection needs both flags.
  struct Case {
    bool border, richText, autoLinks;
    appkit::BorderType type;
    bool linked;
  } cases[] = {{true, true, true, appkit::BorderType::kBezelBorder, true},
               {false, true, false, appkit::BorderType::kNoBorder, false},
               {false, false, true, appkit::BorderType::kNoBorder, false}};
  int id = kEdit;
  for (const Case& c : cases) {
    LEditFlags flags;
    flags.border = c.border;
    flags.richText = c.richText;
    flags.autoLinks = c.autoLinks;
    LCocoaEditViewImpl* edit = Make(flags, 100, id++);
    // The view's parent is the clip view, and the scroll view is the parent of that.
    auto* scroll = AsCustomScrollView(edit->Superview()->Superview());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetBorderType(), c.type);
    EXPECT_EQ(edit->Frame().Width(), 300 - 2 * scroll->BorderWidth()) << c.border;
    edit->setText("read www.example.org");
    // Index 8 is the first dot of the address, which starts at 5. The stored link has the scheme
    // added in front.
    EXPECT_EQ(edit->Storage().AttributesAt(8).link, c.linked ? "http://www.example.org" : "");
  }
}

TEST_F(EditViewTest, ThePromptShowsOnlyInAnEmptyView) {
  LCocoaEditViewImpl* edit = Make(LEditFlags{});
  edit->setPrompt("Notes for the typist");
  auto greys = [&] {  // right of the one character typed below
    const gfx::Image picture = window_.window->RenderContent();
    int count = 0;
    for (double y = 2; y < 18; ++y) {
      for (double x = 30; x < 100; ++x) {
        const gfx::Rgba8 p = Pixel(picture, At(edit, {x, y}));
        // Counts mid-grey pixels with three equal channels, from 141 to 214, which leaves out a
        // white background and black letters. The bounds of 20 and 5 allow for smoothed edges.
        count += p.r > 140 && p.r < 215 && p.r == p.g && p.g == p.b;
      }
    }
    return count;
  };
  EXPECT_GT(greys(), 20);
  edit->setText("x");
  EXPECT_LT(greys(), 5);
  edit->setText("");
  EXPECT_GT(greys(), 20);
}

TEST_F(EditViewTest, FormattingUndoesThroughTheViewsOwnUndoManager) {
  LEditFlags flags;
  flags.richText = true;
  LCocoaEditViewImpl* edit = Make(flags);
  edit->setText("0123456789");
  edit->formatting().setBold(true, TextRange16{0, 5});
  edit->formatting().setBold(true, TextRange16{0, 10});
  EXPECT_TRUE(edit->formatting().getBoldForRange(TextRange16{0, 10}));
  ASSERT_TRUE(edit->undoManager()->Undo());
  // The first character was already bold before the second call, so finding it plain shows that
  // one Undo took back both calls.
  EXPECT_FALSE(edit->formatting().getBoldForRange(TextRange16{0, 1}));
  EXPECT_NE(edit->undoManager(), window_.window->GetUndoManager());
  EXPECT_TRUE(edit->isSelectionSameCharProperties());
}

}  // namespace
