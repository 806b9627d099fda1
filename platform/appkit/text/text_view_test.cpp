/*
 * Exercises a text view inside a window, mostly by posting key and mouse events and then running
 * the main run loop until it is idle, after which the view's string, selection, storage and layout
 * are read back. A fixture builds a fresh window, view and undo manager for most of the view
 * tests. Some tests call the view directly or put a recording delegate, scripted menu answers, a
 * virtual clock or a replaced URL opener in the path. The last group needs no view: it checks the
 * RTF reader and writer against each other, against literal input and against external tools.
 */
#include "platform/appkit/text/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text/rtf.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace appkit {
namespace {

// The size matches the 13 point base font of the RTF tests, so a run made here differs from the
// base by its bold trait alone.
gfx::TextAttributes BoldRun() {
  gfx::TextAttributes a;
  a.font = gfx::Font::SystemFont(13).WithTraits(gfx::kBoldFontTrait);
  return a;
}

class TextViewTest : public ::testing::Test {
 protected:
  // The view has to be in the window before it can become first responder. That step is asserted
  // because the key events are posted to the window, not to the view, and would otherwise end up
  // elsewhere.
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(0, 0, 400, 300), kWindowStyleTitled);
    view_ = std::make_shared<TextView>(gfx::Rect(0, 0, 300, 200));
    view_->SetUndoManager(std::make_shared<UndoManager>());
    window_->ContentView()->AddSubview(view_);
    window_->MakeKeyAndOrderFront();
    ASSERT_TRUE(window_->MakeFirstResponder(view_.get()));
  }
  // Closing may leave work queued on the main loop, so the loop is drained before the fixture's
  // pointers go. The scripted answers are reached through a global accessor and are cleared so
  // that no menu answer or recorded menu carries over into the next test.
  void TearDown() override {
    window_->Close();
    runloop::Main().RunUntilIdle();
    ScriptedAnswers::Get().Clear();
  }
  // Takes pairs of key code and modifier flags, where 0 means no modifier. All the keys are posted
  // first and the loop runs once afterwards, so expectations can be checked as soon as this
  // returns.
  void Keys(std::initializer_list<std::pair<uint16_t, uint64_t>> keys) {
    for (const auto& [code, flags] : keys)
      PostKeyDown(window_.get(), code, flags);
    runloop::Main().RunUntilIdle();
  }
  // The window point of a character's middle.
  gfx::Point PointOf(size_t index) {
    // The horizontal middle is taken between the caret before the character and the caret after
    // it. Both must lie on the same line, so the index of a line break, or of the last character
    // before a wrap, gives no useful point.
    const gfx::Rect caret = view_->GetLayoutManager().CaretRect(index);
    const gfx::Rect next = view_->GetLayoutManager().CaretRect(index + 1);
    const gfx::Point local{(caret.X() + next.X()) / 2, caret.MidY()};
    // A null target view converts to window coordinates, which the mouse posting functions are
    // given.
    return view_->ConvertPointToView(local, nullptr);
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<TextView> view_;
};

TEST_F(TextViewTest, UndoTakesBackTypedRunsOfAWordOrUpToAPauseAndCtrlYRedoes) {
  // With a virtual clock the pauses below are exact and cost no real time. The returned object
  // must stay in scope for the whole test, as it puts the former clock back when destroyed.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  UndoManager& undo = *view_->GetUndoManager();
  // "ab cd": the word begun after the space is a step of its own.
  Keys({{kKeyA, 0}, {kKeyB, 0}, {kKeySpace, 0}, {kKeyC, 0}, {kKeyD, 0}});
  ASSERT_EQ(view_->String(), "ab cd");
  // A pause ends a run inside a word too.
  runloop::Main().AdvanceClockForTesting(999);
  // After 999 units the "e" still joins the run "cd". After the full 1000 that follow, "f" opens a
  // new run, so the two calls pin the limit from both sides.
  Keys({{kKeyE, 0}});
  runloop::Main().AdvanceClockForTesting(1000);
  Keys({{kKeyF, 0}, {kKeyG, 0}});
  ASSERT_EQ(view_->String(), "ab cdefg");
  // Three steps cover eight characters: "fg" goes first, then "cde", then "ab " with its space,
  // which belongs to the word before it.
  const std::vector<std::string> undone = {"ab cde", "ab ", ""};
  for (const std::string& text : undone) {
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(text, view_->String());
  }
  // Ctrl+Y and Ctrl+Shift+Z redo a run at a time.
  Keys({{kKeyY, kCommandModifier}});
  EXPECT_EQ("ab ", view_->String());
  Keys({{kKeyZ, kCommandModifier | kShiftModifier}});
  EXPECT_EQ("ab cde", view_->String());
  Keys({{kKeyZ, kCommandModifier}});
  EXPECT_EQ("ab ", view_->String());
  // Typing after a caret move starts a new run.
  Keys({{kKeyY, kCommandModifier}});
  // The "x" goes in at the front and makes the text 7 long, so location 7 is its end, where "h" is
  // typed. No clock time passes between the two keys, so only the caret move can separate them,
  // and each undo takes back one letter.
  view_->SetSelectedRange(TextRange16{0, 0});
  Keys({{kKeyX, 0}});
  view_->SetSelectedRange(TextRange16{7, 0});
  Keys({{kKeyH, 0}});
  EXPECT_EQ("xab cdeh", view_->String());
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ("xab cde", view_->String());
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ("ab cde", view_->String());
}

TEST_F(TextViewTest, LineFragmentsRectanglesAndHitsFollowTheLayout) {
  LayoutManager& layout = view_->GetLayoutManager();
  EXPECT_EQ(layout.NumberOfLineFragments(), 0u);  // no text
  view_->SetString("one\ntwo\n");
  EXPECT_EQ(layout.NumberOfLineFragments(), 2u) << "a final break starts no counted line";
  // The second fragment is "two" plus its break: it starts at 4 and has 4 characters, so a
  // fragment's range includes the break that ends it.
  EXPECT_EQ(layout.LineFragments()[1].characters, (TextRange16{4, 4}));
  // Index 8 is the length of the text. It still has a caret position on the empty last line,
  // although that line is not counted as a fragment.
  EXPECT_GT(layout.CaretRect(8).Y(), layout.CaretRect(4).Y()) << "the caret after the break";
  // A narrow container wraps one paragraph into several fragments.
  view_->SetFrameSize({60, 200});
  // The frame is made narrow before the new text is set. The test asks for at least 3 fragments
  // rather than an exact number, because where lines wrap depends on the font's metrics.
  view_->SetString("alpha beta gamma delta");
  const size_t wrapped = layout.NumberOfLineFragments();
  EXPECT_GE(wrapped, 3u);
  // A range over two lines is enclosed by two rectangles; every character is hit at its middle.
  const TextRange16 second = layout.LineFragments()[1].characters;
  // Starting 2 characters before the second fragment with length 4 takes 2 characters from each
  // line, hence one rectangle per line. An empty range yields no rectangle at all.
  EXPECT_EQ(layout.EnclosingRects(TextRange16{second.location - 2, 4}).size(), 2u);
  EXPECT_TRUE(layout.EnclosingRects(TextRange16{3, 0}).empty());
  for (size_t i = 0; i < view_->Storage().Length(); ++i) {
    const gfx::Rect caret = layout.CaretRect(i);
    // The probe sits 1 unit to the right of the character's leading edge at half the caret's
    // height, so it stays inside the character and off the border with the one before.
    EXPECT_EQ(layout.CharacterIndexAtPoint({caret.X() + 1, caret.MidY()}), i) << i;
  }
  // Temporary attributes are removed by range, keeping what lies outside.
  layout.AddTemporaryAttributes({gfx::Color{1, 0, 0, 1}, std::nullopt}, TextRange16{0, 10});
  layout.RemoveTemporaryAttributes(TextRange16{0, 10});
  EXPECT_FALSE(layout.HasTemporaryAttributes());
  layout.AddTemporaryAttributes({gfx::Color{1, 0, 0, 1}, std::nullopt}, TextRange16{0, 10});
  // Removing 2 to 4 out of the marked 0 to 9 splits the marking, and 0 to 1 and 5 to 9 keep
  // theirs.
  layout.RemoveTemporaryAttributes(TextRange16{2, 3});
  EXPECT_TRUE(layout.HasTemporaryAttributes());
}

TEST_F(TextViewTest, KeysEditSelectAndUndo) {
  Keys({{kKeyA, 0}, {kKeyB, 0}, {kKeyC, 0}, {kKeyReturn, 0}, {kKeyD, 0}});
  EXPECT_EQ(view_->String(), "abc\nd");
  // The caret stands after "d", in column 1 of the second line, so Up takes it to index 1.
  // Shift+Left then fixes the anchor at 1 and moves the other end to 0.
  Keys({{kKeyUpArrow, 0}, {kKeyLeftArrow, kShiftModifier}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{0, 1}));
  // The moving end goes from 0 to 1, where the selection is empty, and on to 2. The anchor stays
  // at 1, so "b" is now selected and the next key deletes it.
  Keys({{kKeyRightArrow, kShiftModifier}, {kKeyRightArrow, kShiftModifier}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{1, 1})) << "the moving end passes the anchor";
  Keys({{kKeyDelete, 0}});
  EXPECT_EQ(view_->String(), "ac\nd");
  // After the deletion the caret is at 1, and End takes it to 2, before the break and not to the
  // end of the text.
  Keys({{kKeyEnd, 0}, {kKeyX, 0}});
  EXPECT_EQ(view_->String(), "acx\nd");
  // The first undo removes the typed "x", the second brings back the deleted "b". The single redo
  // then repeats only the deletion.
  ASSERT_TRUE(view_->GetUndoManager()->Undo());
  ASSERT_TRUE(view_->GetUndoManager()->Undo());
  EXPECT_EQ(view_->String(), "abc\nd");
  ASSERT_TRUE(view_->GetUndoManager()->Redo());
  EXPECT_EQ(view_->String(), "ac\nd");
  Keys({{kKeyA, kCommandModifier}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{0, 4}));
  // A view that is not editable must ignore both a typed letter and a delete, even though the
  // whole text is still selected at this point.
  view_->SetEditable(false);
  Keys({{kKeyZ, 0}, {kKeyDelete, 0}});
  EXPECT_EQ(view_->String(), "ac\nd");
}

// The Linux editing keys, Ctrl being the Command flag: Ctrl+Home/End for the text's ends, Ctrl+Left
// and Ctrl+Right by word, Ctrl+Backspace a word back, Shift+Delete and Shift+Insert.
TEST_F(TextViewTest, CtrlKeysMoveByWordAndToTheEndsAsOnLinux) {
  const uint64_t ctrl = kCommandModifier;
  view_->SetString("one two\nthree");
  Keys({{kKeyEnd, ctrl}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{13, 0}));
  // From 0 the first word move stops at 3, after "one", and the second at 7, after "two": moving
  // right lands on the end of a word, not on the start of the next.
  Keys({{kKeyHome, ctrl}, {kKeyRightArrow, ctrl}, {kKeyRightArrow, ctrl}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{7, 0}));
  // Moving left lands on the start of a word, so the selection runs from 4 to 7 and holds "two".
  Keys({{kKeyLeftArrow, ctrl | kShiftModifier}});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{4, 3}));
  Keys({{kKeyForwardDelete, kShiftModifier}});
  EXPECT_EQ(view_->String(), "one \nthree");
  // The Help key code plays the part of Insert here. It pastes the "two" that Shift+Delete has
  // just cut, so this step also proves that the cut reached the pasteboard.
  Keys({{kKeyEnd, ctrl}, {kKeyHelp, kShiftModifier}});
  EXPECT_EQ(view_->String(), "one \nthreetwo");
  // "threetwo" has become one word, so a single Ctrl+Backspace removes all of it and stops at the
  // line break.
  Keys({{kKeyDelete, ctrl}});
  EXPECT_EQ(view_->String(), "one \n");
}

// In a scroll view the text view is at least as tall as the visible area, also after the scroll
// view grew, so a click below the last line reaches it and puts the caret at the end.
TEST(TextViewInScrollViewTest, TheViewFillsTheVisibleAreaAndAClickBelowTheTextTakesTheCaret) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 400, 400), kWindowStyleTitled);
  auto scroll = std::make_shared<ScrollView>(gfx::Rect(0, 0, 300, 120));
  scroll->SetHasVerticalScroller(true);
  // The view starts 10 high, with a minimum height of 10, and holds one line. Any greater height
  // found below therefore comes from the scroll view and not from the text.
  auto view = std::make_shared<TextView>(gfx::Rect(0, 0, 280, 10));
  view->SetMinSize(gfx::Size{0, 10});
  view->SetString("one line");
  scroll->SetDocumentView(view);
  window->ContentView()->AddSubview(scroll);
  window->MakeKeyAndOrderFront();
  EXPECT_GE(view->Frame().Height(), scroll->ContentSize().height);
  scroll->SetFrameSize(gfx::Size{300, 300});
  EXPECT_GE(view->Frame().Height(), scroll->ContentSize().height);
  EXPECT_GT(view->Frame().Height(), 250);

  // Height 240 is far below the single line but inside the view, which was just checked to be
  // taller than 250. Without that growth the click would miss the view.
  const gfx::Point below = view->ConvertPointToView(gfx::Point{100, 240}, nullptr);
  PostMouseClick(*window, below);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(view.get(), window->FirstResponder());
  // "one line" has 8 characters, so the caret is at the end of the text.
  EXPECT_EQ(view->SelectedRange(), (TextRange16{8, 0}));
  window->Close();
  runloop::Main().RunUntilIdle();
}

// Records what the view asks of its delegate and answers by fixed rules, so a test can compare
// both the questions and their effect on the text.
class RecordingTextViewDelegate : public TextViewDelegate {
 public:
  // Each request is kept as location, plus sign, length, colon and new text: typing "a" into an
  // empty view gives "0+0:a". Only an insertion of exactly "!" is refused.
  bool ShouldChangeText(TextView&, TextRange16 range, const std::string& text) override {
    asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" +
                    text);
    return text != "!";
  }
  void DidChangeText(TextView&) override { ++changes; }
  // While a range is pinned it replaces whatever selection was proposed. Otherwise the proposal
  // passes through unchanged.
  TextRange16 WillChangeSelection(TextView&, TextRange16, TextRange16 proposed) override {
    return pinned ? *pinned : proposed;
  }
  // Returning true tells the view that the command has been dealt with. That holds for the newline
  // command alone, so for others, such as the tab, the view goes on with its own action.
  bool DoCommand(TextView&, std::string_view command) override {
    commands.emplace_back(command);
    return command == "insertNewline:";
  }
  std::vector<std::string> asked;
  std::vector<std::string> commands;
  int changes = 0;
  std::optional<TextRange16> pinned;
};

TEST_F(TextViewTest, TheDelegateDecidesOnEditsSelectionsAndCommands) {
  RecordingTextViewDelegate delegate;
  view_->SetDelegate(&delegate);
  // Shift+1 types "!", which is asked about and refused. Return is consumed as a command, so no
  // newline is ever proposed as text. Tab is declined as a command and then arrives as an ordinary
  // insertion at 1, which leaves two real changes, "a" and the tab.
  Keys({{kKeyA, 0}, {kKey1, kShiftModifier}, {kKeyReturn, 0}, {kKeyTab, 0}});
  EXPECT_EQ(view_->String(), "a\t");
  EXPECT_EQ(delegate.asked, (std::vector<std::string>{"0+0:a", "1+0:!", "1+0:\t"}));
  EXPECT_EQ(delegate.changes, 2);
  EXPECT_EQ(delegate.commands, (std::vector<std::string>{"insertNewline:", "insertTab:"}));
  delegate.pinned = TextRange16{0, 1};
  view_->SetSelectedRange(TextRange16{2, 0});
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{0, 1}));
  // The delegate is a local object that dies at the end of this body, while the view lives on into
  // TearDown, so the view must let go of its pointer first.
  view_->SetDelegate(nullptr);
}

TEST_F(TextViewTest, ClicksPlaceTheCaretAndSelectWordsAndParagraphs) {
  view_->SetString("hello big world\nnext line");
  PostMouseClick(*window_, PointOf(7));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(view_->SelectedRange().length, 0u);
  // A click on the exact middle of character 7 may round to either side, so both 7 and 8 are
  // accepted.
  EXPECT_NEAR(static_cast<double>(view_->SelectedRange().location), 7.5, 0.5);
  PostMouseClick(*window_, PointOf(7), MouseButton::kLeft, 2);
  runloop::Main().RunUntilIdle();
  // Index 7 lies in "big", which covers 6 to 8.
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{6, 3}));
  PostMouseClick(*window_, PointOf(2), MouseButton::kLeft, 3);
  runloop::Main().RunUntilIdle();
  // A triple click takes the paragraph with its break: 15 characters and the newline make 16.
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{0, 16}));
  // A drag from a double click extends by words.
  PostMouseDown(*window_, PointOf(1), MouseButton::kLeft, 2);
  PostMouseDrag(*window_, PointOf(11));
  PostMouseUp(*window_, PointOf(11));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(view_->SelectedRange(), (TextRange16{0, 15}));
  // The context menu's Copy puts the selection on the pasteboard.
  ScriptedAnswers::Get().QueueMenuAnswer(MenuAnswer::Title("Copy"));
  PostMouseClick(*window_, PointOf(3), MouseButton::kRight);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(ScriptedAnswers::Get().Menus().size(), 1u);
  EXPECT_EQ(ScriptedAnswers::Get().Menus()[0].titles,
            (std::vector<std::string>{"Cut", "Copy", "Paste"}));
  EXPECT_EQ(Pasteboard::General().StringForType(), "hello big world");
}

TEST_F(TextViewTest, DetectedLinksAreMarkedAgainOnEditsAndOpenOnAClick) {
  std::vector<std::string> opened;
  // The list is declared before the restorer, so it is destroyed after it and the lambda's
  // reference stays valid for as long as this opener is installed.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&opened](const char* url) {
    opened.push_back(url);
    return true;
  });
  view_->SetString("see www.example.org");
  EXPECT_EQ(view_->Storage().AttributesAt(6).link, "") << "detection is off";
  view_->SetAutomaticLinkDetectionEnabled(true);
  TextRange16 run;
  EXPECT_EQ(view_->Storage().AttributesAt(6, &run).link, "http://www.example.org");
  EXPECT_EQ(run, (TextRange16{4, 15}));
  // Typed text after the address is no link; an address typed becomes one.
  view_->SetSelectedRange(TextRange16{19, 0});
  view_->InsertText(" and ftp://f.test");
  // Index 21 is in "and". The second address starts at 24, so index 26 is inside it.
  EXPECT_EQ(view_->Storage().AttributesAt(21).link, "");
  EXPECT_EQ(view_->Storage().AttributesAt(26).link, "ftp://f.test");
  // Editing inside an address links the new address.
  view_->SetSelectedRange(TextRange16{8, 7});
  view_->InsertText("sample");
  EXPECT_EQ(view_->Storage().AttributesAt(6).link, "http://www.sample.org");
  const TextRange16 selection = view_->SelectedRange();

  // A click on the link opens it (and moves no caret); a click beside it opens nothing.
  PostMouseClick(*window_, PointOf(10));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.sample.org"});
  EXPECT_EQ(view_->SelectedRange(), selection);
  PostMouseClick(*window_, PointOf(1));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_NE(view_->SelectedRange(), selection);
}

TEST_F(TextViewTest, CopyAndPasteCarryRichTextAsRtf) {
  view_->SetAttributedString(gfx::AttributedString("plain "));
  // A zero length at location 6 inserts after "plain " without replacing anything, so the text is
  // 10 long and its bold part starts at 6.
  view_->Storage().ReplaceCharacters(TextRange16{6, 0}, "bold", BoldRun());
  view_->SetSelectedRange(TextRange16{0, 10});
  view_->Copy();
  // Asserted on its own, so that a missing RTF entry is told apart from a failure to read it in
  // the paste below.
  ASSERT_TRUE(Pasteboard::General().DataForType(kPasteboardTypeRtf).has_value());
  auto other = std::make_shared<TextView>(gfx::Rect(0, 0, 100, 100));
  window_->ContentView()->AddSubview(other);
  other->Paste();
  ASSERT_EQ(other->String(), "plain bold");
  EXPECT_TRUE(other->Storage().AttributesAt(7).font->Traits() & gfx::kBoldFontTrait);
  EXPECT_FALSE(other->Storage().AttributesAt(1).font->Traits() & gfx::kBoldFontTrait);
  // A plain view takes the text only, in its own attributes.
  auto plain = std::make_shared<TextView>(gfx::Rect(0, 0, 100, 100));
  // The pasteboard still holds the same rich content, so the difference in the result comes from
  // this setting alone.
  plain->SetRichText(false);
  window_->ContentView()->AddSubview(plain);
  plain->Paste();
  EXPECT_EQ(plain->String(), "plain bold");
  EXPECT_FALSE(plain->Storage().AttributesAt(7).font->Traits() & gfx::kBoldFontTrait);
}

TEST_F(TextViewTest, AViewInAScrollViewGrowsWithItsTextAndFollowsTheCaret) {
  auto scroll = std::make_shared<ScrollView>(gfx::Rect(0, 0, 200, 80));
  scroll->SetHasVerticalScroller(true);
  auto text = std::make_shared<TextView>(gfx::Rect(gfx::Point(), scroll->ContentSize()));
  scroll->SetDocumentView(text);
  window_->ContentView()->AddSubview(scroll);
  ASSERT_TRUE(window_->MakeFirstResponder(text.get()));
  for (int i = 0; i < 12; ++i)
    PostKeyDown(window_.get(), kKeyReturn);
  runloop::Main().RunUntilIdle();
  EXPECT_GT(text->Frame().Height(), 80);
  const gfx::Rect visible = scroll->ContentView()->DocumentVisibleRect();
  // Twelve returns leave the caret at index 12, on the last, empty line. Half a unit of slack
  // allows for rounding in the scroll position. The check on the top edge below shows that
  // scrolling really took place.
  EXPECT_GE(visible.MaxY() + 0.5, text->GetLayoutManager().CaretRect(12).MaxY());
  EXPECT_GT(visible.Y(), 0);
  // Emptied, it shrinks back to its minimum size.
  text->SetString("");
  // The view was created with the scroll view's content size, so that is the height it falls back
  // to, not the height of an empty line.
  EXPECT_EQ(text->Frame().Height(), scroll->ContentSize().height);
}

TEST(RtfTest, WhatIsWrittenIsReadBack) {
  const gfx::Font base = gfx::Font::SystemFont(13);
  gfx::AttributedString text;
  gfx::TextAttributes italicRed;
  italicRed.font = base.WithSize(18).WithTraits(gfx::kItalicFontTrait);
  italicRed.foreground = gfx::Color::FromRgba8(255, 0, 0);
  italicRed.underline = true;
  gfx::ParagraphStyle centred;
  centred.alignment = gfx::TextAlignment::kCenter;
  centred.firstLineHeadIndent = 10;
  centred.paragraphSpacing = 6;
  italicRed.paragraph = centred;
  gfx::TextAttributes struck;
  struck.font = base;
  struck.strikethrough = true;
  struck.background = gfx::Color::FromRgba8(0, 0, 255);
  text.Append("Caf\xC3\xA9 {x} \\ \xF0\x9F\x98\x80\n", italicRed);
  text.Append("tab\there", struck);
  text.Append(" bold", BoldRun());
  gfx::AttributedString back;
  ASSERT_TRUE(ReadRtf(WriteRtf(text, base), base, &back));
  ASSERT_EQ(back.Text(), text.Text());
  const gfx::TextAttributes& a = back.AttributesAt(0);
  EXPECT_EQ(a.font->PointSize(), 18);
  EXPECT_EQ(a.font->Traits(), gfx::kItalicFontTrait);
  EXPECT_EQ(a.foreground, gfx::Color::FromRgba8(255, 0, 0));
  EXPECT_TRUE(a.underline);
  ASSERT_TRUE(a.paragraph.has_value());
  EXPECT_EQ(a.paragraph->alignment, gfx::TextAlignment::kCenter);
  EXPECT_EQ(a.paragraph->firstLineHeadIndent, 10);
  EXPECT_EQ(a.paragraph->paragraphSpacing, 6);
  const gfx::TextAttributes& b = back.AttributesAt(text.Text().find("tab"));
  EXPECT_TRUE(b.strikethrough);
  EXPECT_EQ(b.background, gfx::Color::FromRgba8(0, 0, 255));
  // The paragraph style must stop at the newline of the first run, or the following paragraph
  // would come back centred too.
  EXPECT_FALSE(b.paragraph.has_value());
  EXPECT_EQ(back.AttributesAt(text.Length() - 1).font->Traits(), gfx::kBoldFontTrait);
}

TEST(RtfTest, TheReaderTakesOtherWritersFormsAndRefusesWhatItMustNot) {
  const gfx::Font base = gfx::Font::SystemFont(13);
  gfx::AttributedString out;
  // Font table without inner groups, code-page characters, \uN with its fallback, skipped
  // destinations, \plain and \pard.
  ASSERT_TRUE(
      ReadRtf("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\generator x;}"
              "{\\info{\\title T}}\\f0\\fs24 \\'93a\\'94 \\u8364? {\\b B}\\par\\qr R}",
              base, &out));
  // The literal is split around "a" because a hex escape takes in every hex digit that follows,
  // and "a" would be read as part of \x9C. Bytes 93 and 94 become curly quotes, 8364 is the euro
  // sign, and the "?" after it is dropped as its fallback.
  EXPECT_EQ(out.Text(),
            "\xE2\x80\x9C"
            "a"
            "\xE2\x80\x9D \xE2\x82\xAC B\nR");
  EXPECT_EQ(out.AttributesAt(out.Text().find('B')).font->Traits(), gfx::kBoldFontTrait);
  EXPECT_EQ(out.AttributesAt(out.Length() - 1).paragraph->alignment, gfx::TextAlignment::kRight);
  // Right alignment is set after \par, so it holds for the second paragraph and must not reach
  // back to the first.
  EXPECT_FALSE(out.AttributesAt(0).paragraph.has_value());
  const std::string deep = "{\\rtf1" + std::string(kRtfMaximumGroupDepth + 1, '{') + "x}";
  // The inputs are text without an RTF header, a document that breaks off after a backslash, and
  // groups nested past the limit. A refused read must return false and leave the output object as
  // it was.
  for (const std::string& bad : {std::string("plain text"), std::string("{\\rtf1 a\\"), deep}) {
    gfx::AttributedString untouched("kept");
    EXPECT_FALSE(ReadRtf(bad, base, &untouched)) << bad.substr(0, 20);
    EXPECT_EQ(untouched.Text(), "kept");
  }
}

// pandoc writes RTF that loads with its bold and italic runs; unrtf reads what we write.
TEST(RtfTest, PandocsRtfLoadsAndUnrtfReadsOurs) {
  using tarvel::test::RunTool;
  const gfx::Font base = gfx::Font::SystemFont(13);
  const std::string markdown = tarvel::test::TempPath("notes.md");
  const std::string fromPandoc = tarvel::test::TempPath("pandoc.rtf");
  tarvel::test::WriteFileText(markdown, "**bold** and *italic* text\n");
  // Needs pandoc to be installed. The -s option asks for a complete document with its RTF header,
  // without which the reader would refuse the result.
  ASSERT_EQ(RunTool({"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", fromPandoc, markdown}),
            0);
  gfx::AttributedString read;
  ASSERT_TRUE(ReadRtf(tarvel::test::ReadFileText(fromPandoc), base, &read));
  EXPECT_EQ(read.Text(), "bold and italic text\n");
  EXPECT_EQ(read.AttributesAt(0).font->Traits(), gfx::kBoldFontTrait);
  EXPECT_EQ(read.AttributesAt(read.Text().find("italic")).font->Traits(), gfx::kItalicFontTrait);
  EXPECT_EQ(read.AttributesAt(read.Text().find("and")).font->Traits(), 0u);

  gfx::AttributedString ours;
  ours.Append("Bold", BoldRun());
  gfx::TextAttributes red;
  red.font = base.WithTraits(gfx::kItalicFontTrait);
  red.foreground = gfx::Color::FromRgba8(255, 0, 0);
  ours.Append(" caf\xC3\xA9", red);
  const std::string written = tarvel::test::TempPath("ours.rtf");
  tarvel::test::WriteFileText(written, WriteRtf(ours, base));
  std::string html;
  ASSERT_EQ(RunTool({"unrtf", "--html", written}, &html), 0);
  EXPECT_NE(html.find("<b>Bold</b>"), std::string::npos) << html;
  // The space in front of the word belongs to the red italic run, so it has to show up inside the
  // tags. The entity proves that the accented letter survived the way through RTF.
  EXPECT_NE(html.find("<i><font color=\"#ff0000\"> caf&eacute;</font></i>"), std::string::npos)
      << html;
}

}  // namespace
}  // namespace appkit
