/*
 * Drives real controls in a native window with injected mouse and key events, then compares the
 * commands the window recorded and the state the controls report. The fixture gives each of its
 * tests a fresh window. Posting an event only queues it, so a check is valid only after the main
 * run loop has been drained: the key helpers do that themselves, mouse posts need an explicit Run.
 * Commands pile up in one list until a test clears it, so several checks look at a running
 * history. The resource image test at the end works without a window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "core/files/path.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/image_control.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/text_input.h"
#include "gui/images/resource_image.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr uint32_t kOk = kCommandOk;
constexpr uint32_t kCancel = kCommandCancel;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size bounds where tests can put controls: their coordinates are points in a 400 by 300
    // window.
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    // Commands are recorded, not carried out (OK would end the window).
    window_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    runloop::Main().RunUntilIdle();
    // Showing the window and making it key may already have recorded something; tests compare the
    // whole list, so it has to start empty.
    window_.commands.clear();
  }
  void TearDown() override {
    window_.Destroy();
    // The main run loop is shared by all tests in the process, so work left over from destroying
    // the window is run here and not in the next test.
    runloop::Main().RunUntilIdle();
  }
  appkit::View* View(int id) { return window_.GetControlView(id); }
  // The centre of a control, in window base coordinates (plus an offset in points).
  gfx::Point Centre(appkit::View* view, double dx = 0, double dy = 0) {
    // The offset is added in the control's own coordinates, before the conversion, so the
    // direction of dy depends on whether that view is flipped. The tests that aim outside use
    // offsets far larger than the control: 200 points from the centre of a button 21 high is
    // outside either way.
    const gfx::Rect b = view->Bounds();
    return view->ConvertPointToView(gfx::Point{b.MidX() + dx, b.MidY() + dy}, nullptr);
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  // Posts a key-down without a key-up, and drains the loop so that the key has taken full effect
  // before the next one is posted.
  void Key(uint16_t code, uint64_t flags = 0) {
    appkit::PostKeyDown(window_.window.get(), code, flags);
    Run();
  }
  // Types through the current keyboard layout, one key press per char, so the text must be ASCII
  // and each character must have a key. A failed ASSERT leaves only this helper, not the calling
  // test.
  void Type(const std::string& text) {
    for (char c : text) {
      const appkit::KeyboardLayout& layout = appkit::KeyboardLayout::Current();
      const int code = layout.KeyCodeForCharacter(static_cast<char32_t>(c));
      ASSERT_GE(code, 0) << c;
      // The key is translated without modifiers; if that does not give the wanted character, Shift
      // is held. For 'N' the plain key gives 'n', so Shift is added; for '1' on a US layout the
      // plain key already matches.
      const bool shifted =
          layout.Translate(static_cast<uint16_t>(code), 0) != static_cast<char32_t>(c);
      Key(static_cast<uint16_t>(code), shifted ? appkit::kShiftModifier : 0);
    }
  }

  RecordingWindow window_;
};

TEST_F(ControlsTest, ButtonCommandsFollowPressAndRelease) {
  CreatePushButton(&window_, 10, "Plain", 20, 20, 80, 21);
  CreatePushButton(&window_, 11, "Down", 20, 60, 80, 21);
  CreatePushButton(&window_, 12, "Disabled", 20, 100, 80, 21);
  LCocoaButtonImpl* down = AsButtonImpl(View(11));
  // Button 11 now has three ids to tell apart: 500 for the press, 501 for the release and its own
  // 11 for the click.
  down->setCommandDown(500);
  down->setCommandUp(501);
  EnableControl(&window_, 12, false);

  // setID alone: the id once, on release.
  appkit::PostMouseDown(*window_.window, Centre(View(10)));
  Run();
  // The button is still held here: the highlight proves that the press arrived, and the empty list
  // that it sent no command.
  EXPECT_TRUE(window_.commands.empty());
  EXPECT_TRUE(AsButtonImpl(View(10))->IsHighlighted());
  appkit::PostMouseUp(*window_.window, Centre(View(10)));
  Run();
  EXPECT_EQ(std::vector<uint32_t>{10}, window_.commands);

  // A down command: down on press, up (and the id) on release even outside.
  window_.commands.clear();
  appkit::PostMouseDown(*window_.window, Centre(View(11)));
  Run();
  EXPECT_EQ(std::vector<uint32_t>{500}, window_.commands);
  // Dragging first moves the pointer off the button while it is held; the release then happens at
  // the same outside point.
  appkit::PostMouseDrag(*window_.window, Centre(View(11), 0, 200));
  appkit::PostMouseUp(*window_.window, Centre(View(11), 0, 200));
  Run();
  // The list was not cleared after the press, so 500 is still the earlier entry and only 501 and
  // 11 are new, in that order.
  EXPECT_EQ((std::vector<uint32_t>{500, 501, 11}), window_.commands);

  // Released outside without a down command: nothing. Disabled: nothing at all.
  window_.commands.clear();
  appkit::PostMouseDown(*window_.window, Centre(View(10)));
  appkit::PostMouseUp(*window_.window, Centre(View(10), 0, 200));
  appkit::PostMouseClick(*window_.window, Centre(View(12)));
  Run();
  EXPECT_TRUE(window_.commands.empty());
}

TEST_F(ControlsTest, RadioFallbackAndReturnAndEscapePressTheDialogButtons) {
  CreateRadioButton(&window_, 1, "One", 10, 10, 100, 20);
  CreateRadioButton(&window_, 2, "Two", 10, 40, 100, 20);
  // One starts out checked, so the checks below can see both halves of the change: Two gets the
  // mark and One loses it.
  SetButtonCheck(&window_, 1, true);
  // Pressed on Two, released outside: no click, but the press inside decides.
  appkit::PostMouseDown(*window_.window, Centre(View(2)));
  // The button is 100 wide, so 300 points to the right of its centre is well outside it.
  appkit::PostMouseUp(*window_.window, Centre(View(2), 300, 0));
  Run();
  EXPECT_FALSE(IsButtonChecked(&window_, 1));
  EXPECT_TRUE(IsButtonChecked(&window_, 2));
  EXPECT_EQ(std::vector<uint32_t>{2}, window_.commands);
  appkit::PostMouseClick(*window_.window, Centre(View(1)));
  Run();
  EXPECT_TRUE(IsButtonChecked(&window_, 1));
  EXPECT_FALSE(IsButtonChecked(&window_, 2));

  // These are created only now, after the radio checks, and the list is cleared below because it
  // still holds the commands of the radio clicks.
  CreateOkButtonDefault(&window_, 200, 250, 80);
  CreateCancelButton(&window_, 100, 250, 80);
  window_.commands.clear();
  Key(appkit::kKeyReturn);
  Key(appkit::kKeyEscape);
  EXPECT_EQ((std::vector<uint32_t>{kOk, kCancel}), window_.commands);
}

// Return and Space press the push button that has the focus (Cancel, Help, any other); Return
// presses the default button when the focus is on a field, check box, radio button or pop-up, or
// on no control.
TEST_F(ControlsTest, ReturnPressesTheFocusedPushButtonElseTheDefaultButton) {
  constexpr int kOther = 10, kCheck = 11, kRadio = 12, kField = 13, kPopUp = 14;
  CreatePushButton(&window_, kOther, "Other", 10, 10, 80, 21);
  CreatePushButton(&window_, kCheck, "Check", 10, 40, 80, 21);
  AsButtonImpl(View(kCheck))->setTypeCheckBox();
  CreateRadioButton(&window_, kRadio, "Radio", 10, 70, 80, 20);
  // With a single-line field, Return does not stay in the text: the kField row expects the field's
  // own command first and the default button's second.
  LEditFlags flags;
  flags.singleLine = true;
  CreateTextInput(&window_, kField, flags, 10, 100, 150);
  CreatePullDownList(&window_, kPopUp, 10, 130, 150, 21);
  AddPullDownItem(&window_, kPopUp, "First", 0);
  CreateHelpButton(&window_, 10, 250);
  CreateCancelButton(&window_, 100, 250, 80);
  CreateOkButtonDefault(&window_, 200, 250, 80);
  struct Case {
    int focused;  // 0: no control
    uint16_t key;
    std::vector<uint32_t> commands;
  };
  // Each row gives the focused control, one key and the exact list of commands expected. The push
  // button rows expect the button's own id and never kOk on top of it; the other rows end in kOk.
  const Case cases[] = {
      {static_cast<int>(kCancel), appkit::kKeyReturn, {kCancel}},
      {static_cast<int>(kCancel), appkit::kKeyKeypadEnter, {kCancel}},
      {static_cast<int>(kCancel), appkit::kKeySpace, {kCancel}},
      {static_cast<int>(kCommandHelp), appkit::kKeyReturn, {kCommandHelp}},
      {kOther, appkit::kKeyReturn, {kOther}},
      {kOther, appkit::kKeySpace, {kOther}},
      {static_cast<int>(kOk), appkit::kKeyReturn, {kOk}},
      {kCheck, appkit::kKeyReturn, {kOk}},
      {kRadio, appkit::kKeyReturn, {kOk}},
      {kField, appkit::kKeyReturn, {kField, kOk}},  // the field's command as its edit ends
      {kPopUp, appkit::kKeyReturn, {kOk}},
      {0, appkit::kKeyReturn, {kOk}},
  };
  appkit::Window& native = *window_.window;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focused << " " << c.key);
    // A control gets the focus by the keyboard route, while 0 clears the first responder so that
    // no control has it. If the focus cannot be set, the row would test nothing, so the test
    // stops.
    ASSERT_TRUE(c.focused ? native.MakeFirstResponderFromKeyboard(View(c.focused))
                          : native.MakeFirstResponder(nullptr));
    // The rows share one set of controls, so the state is read anew for each row instead of being
    // assumed.
    const bool checked = IsButtonChecked(&window_, kCheck);
    // Cleared after the focus has moved, so that a command sent by the control losing the focus is
    // not counted for this row.
    window_.commands.clear();
    Key(c.key);
    EXPECT_EQ(c.commands, window_.commands);
    EXPECT_EQ(checked, IsButtonChecked(&window_, kCheck)) << "the check box keeps its state";
  }
}

TEST_F(ControlsTest, TextFieldEditingKeysCutPasteAndUndo) {
  // One key press, handed to Key as it is: a key code and its modifier flags.
  struct Step {
    uint16_t key;
    uint64_t flags;
  };
  constexpr uint64_t kShift = appkit::kShiftModifier;
  constexpr uint64_t kCmd = appkit::kCommandModifier;
  struct Case {
    const char* name;
    const char* initial;
    std::vector<Step> before;  // keys pressed before typing
    const char* typed;
    std::vector<Step> after;
    const char* expected;
  };
  // Each row starts with the whole initial text selected, so typing at once replaces it, and End
  // or Home first drops the selection. In "shift-arrows select", End and two shifted left arrows
  // select "lo" of "hello", and typing "p" gives "help". In "cut and paste", "two" is cut from
  // "one two", which leaves "one " with its space; pasting at the start gives "twoone ".
  const Case cases[] = {
      {"typing replaces the selected text", "old", {}, "New 1", {}, "New 1"},
      {"shift-arrows select",
       "hello",
       {{appkit::kKeyEnd, 0}, {appkit::kKeyLeftArrow, kShift}, {appkit::kKeyLeftArrow, kShift}},
       "p",
       {},
       "help"},
      {"delete and forward delete",
       "abcd",
       {{appkit::kKeyEnd, 0},
        {appkit::kKeyDelete, 0},
        {appkit::kKeyHome, 0},
        {appkit::kKeyForwardDelete, 0}},
       "",
       {},
       "bc"},
      {"cut and paste",
       "one two",
       {{appkit::kKeyEnd, 0},
        {appkit::kKeyLeftArrow, kShift},
        {appkit::kKeyLeftArrow, kShift},
        {appkit::kKeyLeftArrow, kShift},
        {appkit::kKeyX, kCmd},
        {appkit::kKeyHome, 0},
        {appkit::kKeyV, kCmd}},
       "",
       {},
       "twoone "},
      {"undo takes back the last change",
       "ab",
       {{appkit::kKeyEnd, 0}},
       "c",
       {{appkit::kKeyZ, kCmd}},
       "ab"},
      {"redo brings it again",
       "ab",
       {{appkit::kKeyEnd, 0}},
       "c",
       {{appkit::kKeyZ, kCmd}, {appkit::kKeyZ, kCmd | kShift}},
       "abc"},
  };
  // Incremented before use, so the six rows get the ids 21 to 26 and no row sees the text or undo
  // steps of another field.
  int id = 20;
  for (const Case& c : cases) {
    CreateTextInput(&window_, ++id, LEditFlags{}, 20, 20, 200);
    SetControlText(&window_, id, c.initial);
    ASSERT_TRUE(window_.window->MakeFirstResponder(View(id)));
    // A field has an editor only while it is being edited: there is one after focusing, and none
    // again once the focus has been given up below.
    ASSERT_NE(nullptr, GetFieldEditorOfControl(&window_, id)) << c.name;
    // Focusing selects the whole text.
    EXPECT_EQ(std::strlen(c.initial),
              static_cast<appkit::FieldEditor*>(GetFieldEditorOfControl(&window_, id))
                  ->SelectedRange()
                  .length);
    for (const Step& s : c.before)
      Key(s.key, s.flags);
    Type(c.typed);
    for (const Step& s : c.after)
      Key(s.key, s.flags);
    EXPECT_TRUE(window_.window->MakeFirstResponder(nullptr));  // resigning commits
    EXPECT_EQ(nullptr, GetFieldEditorOfControl(&window_, id));
    EXPECT_EQ(c.expected, AsTextInput(View(id))->StringValue()) << c.name;
    // All the fields lie at the same place, so the finished one is hidden before the next is
    // created over it.
    ShowControl(&window_, id, false);
  }
}

// A formatter that takes digits only and says why it refuses.
class DigitsFormatter : public appkit::Formatter {
 public:
  // Accepts a text without any non-digit character, which includes the empty one, so a field can
  // be cleared. On refusal it writes through the error pointer, which therefore must not be null.
  bool IsPartialStringValid(const std::string& partial, std::string* error) override {
    if (partial.find_first_not_of("0123456789") == std::string::npos)
      return true;
    *error = "digits only";
    return false;
  }
};

// Writes all callbacks into one list, so a test can check their order as well as their content. A
// change is read from the field editor, which exists only during editing, while the end is read
// from the field's own value. Asking whether editing may end records nothing; the answer is
// whatever allowEnd holds at that moment.
class RecordingDelegate : public appkit::TextFieldDelegate {
 public:
  void ControlTextDidBeginEditing(appkit::TextField&) override { calls.push_back("begin"); }
  void ControlTextDidChange(appkit::TextField& f) override {
    calls.push_back("change " + f.CurrentEditor()->Text());
  }
  void ControlTextDidEndEditing(appkit::TextField& f) override {
    calls.push_back("end " + f.StringValue());
  }
  bool ControlTextShouldEndEditing(appkit::TextField&) override { return allowEnd; }
  void DidFailToValidatePartialString(appkit::TextField&,
                                      const std::string& partial,
                                      const std::string& error) override {
    calls.push_back("refused " + partial + ": " + error);
  }
  std::vector<std::string> calls;
  bool allowEnd = true;
};

TEST_F(ControlsTest, TabCommitsAndMovesOnAFormatterRefusesTheDelegateDecidesTheEnd) {
  CreateTextInput(&window_, 1, LEditFlags{}, 20, 20, 200);
  CreateTextInput(&window_, 2, LEditFlags{}, 20, 60, 200);
  window_.window->RecalculateKeyViewLoop();  // the fields came after the window was shown
  auto* first = AsTextInput(View(1));
  RecordingDelegate delegate;
  first->SetDelegate(&delegate);
  first->SetFormatter(std::make_shared<DigitsFormatter>());
  EXPECT_EQ(nullptr, GetFieldEditorOfControl(&window_, 1));
  appkit::PostMouseClick(*window_.window, Centre(first));
  Run();
  // The formatter sees the text as it would become: "1" and "12" pass, "12a" is refused and the
  // editor keeps "12".
  Type("12a");
  EXPECT_EQ("12", first->CurrentEditor()->Text());

  delegate.allowEnd = false;  // Tab cannot take the focus away yet
  Key(appkit::kKeyTab);
  EXPECT_EQ(first, window_.window->FirstResponder());
  delegate.allowEnd = true;
  Key(appkit::kKeyTab);
  EXPECT_EQ(View(2), window_.window->FirstResponder());
  EXPECT_EQ("12", first->StringValue());
  EXPECT_EQ(nullptr, GetFieldEditorOfControl(&window_, 1));
  ASSERT_NE(nullptr, GetFieldEditorOfControl(&window_, 2));
  // A single "begin" and a single "end" show that the refused Tab neither ended nor restarted the
  // edit. It leaves no entry itself, because the delegate does not record being asked.
  EXPECT_EQ((std::vector<std::string>{"begin", "change 1", "change 12", "refused 12a: digits only",
                                      "end 12"}),
            delegate.calls);
  // The delegate is a local object and goes away before the fixture's window does, so the field
  // must let go of it here.
  first->SetDelegate(nullptr);
}

TEST_F(ControlsTest, APasswordInputKeepsItsTextOutOfSight) {
  const LEditFlags flags = LEditFlags::TextInput(true, false, false);
  CreateTextInput(&window_, 1, flags, 20, 20, 200);
  auto* input = AsTextInput(View(1));
  ASSERT_TRUE(window_.window->MakeFirstResponder(input));
  Type("s3cret");
  // A marker on the pasteboard makes a copy visible: select all gives the copy something to take,
  // so the marker survives only if the copy is refused.
  appkit::Pasteboard::General().SetString("unchanged");
  Key(appkit::kKeyA, appkit::kCommandModifier);
  Key(appkit::kKeyC, appkit::kCommandModifier);  // never copied
  EXPECT_EQ("unchanged", appkit::Pasteboard::General().StringForType());
  // Both the field and its editor hold the text during editing, so both must hide it from
  // inspection, while StringValue still returns what was typed, even before the edit is committed.
  EXPECT_EQ("", input->InspectionText());
  EXPECT_EQ("", input->CurrentEditor()->InspectionText());
  EXPECT_EQ("s3cret", input->StringValue());
}

TEST_F(ControlsTest, ScrollerDragScrollsTheDocumentAndProgressAnimatesOnTheVirtualClock) {
  auto scroll = std::make_shared<LCustomCocoaScrollView>(gfx::Rect(10, 10, 200, 100), 40);
  // Narrower than the 200 wide scroll view but ten times its height of 100, so only the vertical
  // scroller is needed; without the horizontal one the corner stays hidden too.
  auto document = std::make_shared<appkit::View>(gfx::Rect(0, 0, 185, 1000));
  // With a flipped document, y is 0 at the top, so scrolling down makes the clip view's bounds
  // origin grow.
  document->SetFlipped(true);
  scroll->setSubView(document);
  window_.GetView()->AddSubview(scroll);
  Run();
  appkit::Scroller* bar = scroll->VerticalScroller();
  ASSERT_FALSE(bar->IsHidden());
  EXPECT_TRUE(scroll->HorizontalScroller()->IsHidden());
  EXPECT_TRUE(scroll->cornerView()->IsHidden());
  const gfx::Rect knob = bar->KnobRect();
  const gfx::Point grab = bar->ConvertPointToView(gfx::Point{knob.MidX(), knob.MidY()}, nullptr);
  appkit::PostMouseDown(*window_.window, grab);
  appkit::PostMouseDrag(*window_.window, gfx::Point{grab.x, grab.y - 40});  // y grows upwards
  appkit::PostMouseUp(*window_.window, gfx::Point{grab.x, grab.y - 40});
  Run();
  // The knob can move only by the bar's height less its own, and the scroller's value is the
  // fraction of that way covered. The document can scroll by 1000 - 100 = 900 points: if the
  // travel were 80, dragging by 40 would give the value 0.5 and the offset 450.
  const double travel = bar->Bounds().Height() - knob.Height();
  EXPECT_NEAR(40 / travel, bar->Value(), 1e-9);
  EXPECT_NEAR(40 / travel * (1000 - 100), scroll->ContentView()->Bounds().Y(), 1e-6);
  // A click in the slot below the knob pages down by the knob's share.
  const double before = bar->Value();
  appkit::PostMouseClick(
      *window_.window, bar->ConvertPointToView(gfx::Point{7, bar->Bounds().Height() - 3}, nullptr));
  Run();
  EXPECT_EQ(appkit::ScrollerPart::kIncrementPage, bar->HitPart());
  EXPECT_NEAR(before + bar->KnobProportion(), bar->Value(), 1e-9);

  // From here on time passes only when the test advances it, so the number of animation steps does
  // not depend on how fast the machine is.
  const ScopedRestore virtualClock = runloop::Main().UseVirtualClockForTesting(0);
  CreateProgressBar(&window_, 50, 10, 150, 200);
  auto* progress = static_cast<LCocoaProgressBarImpl*>(View(50));
  // Creation takes the id and three more numbers, none of them a height, so the control sets its
  // own.
  EXPECT_EQ(16, progress->Frame().Height());
  // Above the upper end of the range, so the bar holds 100 instead.
  progress->setDoubleValue(150);
  EXPECT_EQ(100, progress->doubleValue());
  progress->enableIndeterminate(true);
  // Only the difference from this phase is checked, so the test does not depend on where the
  // animation starts.
  const int phase = progress->AnimationPhase();
  // Moves the clock by exactly one animation step and then drains the loop, so that the timer now
  // due can fire.
  auto step = [&] {
    runloop::Main().AdvanceClockForTesting(appkit::ProgressIndicator::kAnimationStepMs);
    Run();
  };
  for (int i = 0; i < 3; ++i)
    step();
  EXPECT_EQ(phase + 3, progress->AnimationPhase());
  progress->enableIndeterminate(false);
  // Time goes on after the animation is turned off; the phase must stay where the three steps left
  // it.
  step();
  EXPECT_EQ(phase + 3, progress->AnimationPhase());
  runloop::Main().ResetForTesting();
}

// Builds a small installation in a temporary directory and points the executable path at its bin
// directory. Images are then looked up relative to that: from prefix/bin/tarvel to
// prefix/share/tarvel/resources/png/301.png. The executable itself is never created, only its path
// is set.
TEST(ResourceImageTest, ImagesByDecimalIdAndTheImageControlTakesTheFirstImagesSize) {
  const std::string prefix = tarvel::test::TempPath("prefix");
  const std::string png = prefix + "/share/tarvel/resources/png";
  // The single quotes keep a path with spaces in one piece for the shell.
  ASSERT_EQ(0, std::system(("mkdir -p '" + png + "' '" + prefix + "/bin'").c_str()));
  ASSERT_TRUE(gfx::Image::Create(24, 12).WritePng(png + "/301.png"));
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  char path[kPathSize];
  EXPECT_TRUE(GetResourceImagePath("301", path));
  EXPECT_EQ(png + "/301.png", path);
  EXPECT_FALSE(GetResourceImagePath("302", path));
  EXPECT_EQ(nullptr, LoadResourceImageId(302));

  // Starts with no size at all, so the 24 by 12 seen below can only come from the image.
  LCocoaImageControlImpl control(gfx::Rect(5, 5, 0, 0));
  EXPECT_TRUE(control.setImageWithResourceID(301));
  EXPECT_EQ(gfx::Size(24, 12), control.Frame().size);
  LCocoaButtonImpl button(gfx::Rect(0, 0, 60, 30), nullptr);
  EXPECT_TRUE(button.setImageWithResourceID(301));
  EXPECT_FALSE(button.setImageWithResourceID(302));
  executable.Restore();
}

}  // namespace
