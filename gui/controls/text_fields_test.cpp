/*
 * Tests the formatters on their own and then text fields inside a window. The fixture makes two
 * inputs, a password input and a label by id. Tests type into them with posted key events and run
 * the main loop after each key, so its effects are in place before anything is checked. Commands,
 * refresh counts and bubbles are then read from the recording window, whose records are cleared
 * once the fields exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/edit_control_formatter.h"
#include "gui/controls/number_value_formatter.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_input_passwd.h"
#include "gui/controls/text_max_length_formatter.h"
#include "gui/controls/text_static.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RecordingWindow;

bool AcceptsShortTexts(LMacWindow*, const char* text) {
  // Counts bytes, so a single character of three bytes would already be refused.
  return std::strlen(text) <= 2;
}

TEST(InputFormattersTest, PartialTextsAreAcceptedOrRefusedAsEachFormatterSays) {
  auto integer = std::make_shared<LNumberValueFormatter>();
  auto decimal = std::make_shared<LNumberValueFormatter>();
  decimal->setDecimalFormat(true);
  auto limitedNumber = std::make_shared<LNumberValueFormatter>();
  limitedNumber->setMaximumTextLength(3);
  auto limitedText = std::make_shared<LTextMaxLengthFormatter>();
  limitedText->setMaximumTextLength(3);
  auto noFilter = std::make_shared<LEditControlFormatter>();
  auto filter = std::make_shared<LEditControlFormatter>();
  filter->setFilterFunction(AcceptsShortTexts);
  // Spelled out instead of taken from kOnlyNumberText, so that a change of the shown wording fails
  // the test.
  const std::string refusal = "You can only type a number here.";
  struct Case {
    // Not owned: the shared pointers above keep the formatters alive while the table is used.
    appkit::Formatter* formatter;
    const char* partial;
    bool accepted;
    std::string error;
  };
  // The number formatter judges by the text passed, its mode and its limit, not by text held from
  // an earlier row. 12ab breaks both rules of limitedNumber, and its empty error proves that the
  // length is tested first. With a limit of 3, a plus a surrogate pair makes 1 + 2 units and fits;
  // ab plus a pair makes 4 and does not.
  const Case cases[] = {
      {integer.get(), "-", true, ""},
      {integer.get(), "12", true, ""},
      {integer.get(), "-7", true, ""},
      {integer.get(), "", true, ""},
      {integer.get(), "1.5", false, refusal},
      {integer.get(), "12a", false, refusal},
      {integer.get(), " 3", false, refusal},
      {decimal.get(), "1.5", true, ""},
      {decimal.get(), "abc", true, ""},
      {limitedNumber.get(), "123", true, ""},
      {limitedNumber.get(), "1234", false, ""},  // the limit first, without a description
      {limitedNumber.get(), "12ab", false, ""},
      {limitedText.get(), "abc", true, ""},
      {limitedText.get(), "abcd", false, ""},
      {limitedText.get(), "\xC3\xA9\xC3\xA9\xC3\xA9", true, ""},  // three units, six bytes
      {limitedText.get(), "a\xF0\x9F\x98\x80", true, ""},         // a pair counts two
      {limitedText.get(), "ab\xF0\x9F\x98\x80", false, ""},
      {noFilter.get(), "a", false, ""},
      {filter.get(), "ab", true, ""},
      {filter.get(), "abc", false, ""},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so that a message left by an earlier refusal cannot pass for a later
    // one.
    std::string error;
    EXPECT_EQ(c.accepted, c.formatter->IsPartialStringValid(c.partial, &error))
        << c.formatter->ClassName() << " " << c.partial;
    EXPECT_EQ(c.error, error) << c.formatter->ClassName() << " " << c.partial;
  }
}

TEST(InputFormattersTest, TextsOfValuesAndTheHeldPartialText) {
  LTextMaxLengthFormatter text;
  EXPECT_EQ("3", text.StringForObjectValue(3.0));
  EXPECT_EQ("", text.StringForObjectValue(std::monostate()));
  EXPECT_EQ("bold", text.StringForObjectValue(gfx::AttributedString("bold")));
  appkit::ObjectValue value;
  EXPECT_TRUE(text.GetObjectValue("x", &value, nullptr));
  EXPECT_EQ("x", std::get<std::string>(value));
  LEditControlFormatter filter;
  EXPECT_EQ("x", filter.StringForObjectValue(std::string("x")));
  // The filter formatter has no text for a number, where the length formatter turned 3.0 into 3.
  EXPECT_EQ(std::nullopt, filter.StringForObjectValue(1.0));

  LNumberValueFormatter number;
  EXPECT_EQ(std::nullopt, number.EditingStringForObjectValue(std::monostate()));
  EXPECT_EQ("12", number.EditingStringForObjectValue(12.0));
  std::string error;
  // Accepting the minus is also what stores it, and the next check depends on that, so a failure
  // stops the test here.
  ASSERT_TRUE(number.IsPartialStringValid("-", &error));
  EXPECT_EQ("-", number.EditingStringForObjectValue(0.0));  // what was typed, not "0"
  number.clearPartialString();
  EXPECT_EQ("0", number.EditingStringForObjectValue(0.0));
}

// A window with text fields made by id, showing real bubble tips.
class TextFieldsTest : public ::testing::Test {
 protected:
  static constexpr int kInput = 10, kSecond = 11, kPassword = 12, kLabel = 13;

  void SetUp() override {
    // Installed for each test so that refusals show bubbles, and taken out again in TearDown.
    InstallTooltipBubbleTips();
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    CreateTextInput(&window_, kInput, LEditFlags{}, 20, 20, 200);
    CreateTextInput(&window_, kSecond, LEditFlags{}, 20, 60, 200);
    CreateTextInput(&window_, kPassword, LEditFlags::TextInput(true, false, false), 20, 100, 200);
    CreateStaticText(&window_, kLabel, "Label", LStaticTextFormat{}, 20, 140, 200, 20);
    Run();
    // Making and showing the fields can leave reports behind; clearing them after the loop has run
    // lets each test count from zero.
    window_.commands.clear();
    window_.updateCount = 0;
  }
  void TearDown() override {
    // The window is destroyed and the loop drained before the bubble service is removed, so that
    // no pending work needs a service that is gone.
    window_.Destroy();
    Run();
    LBubbleTipServices::Install(nullptr);
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  LCocoaTextInputImpl* Input(int id = kInput) {
    return AsPlainTextInput(window_.GetControlView(id));
  }
  LCocoaTextInputPasswdImpl* Password() {
    // The static cast relies on SetUp having made kPassword as a password input.
    return static_cast<LCocoaTextInputPasswdImpl*>(AsTextInput(window_.GetControlView(kPassword)));
  }
  LCocoaTextStaticImpl* Label() { return AsStaticText(window_.GetControlView(kLabel)); }
  void TypeInto(appkit::View* field, const std::string& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(window_.window->MakeFirstResponder(field));
    for (char c : text) {
      const int code = appkit::KeyboardLayout::Current().KeyCodeForCharacter(c);
      // A negative code would turn into a large key code in the cast to 16 bits, -1 into 65535, so
      // it is stopped first.
      ASSERT_GE(code, 0) << c;
      // Only a key code is passed, without modifiers, so the text should consist of characters
      // that a single plain key types.
      appkit::PostKeyDown(window_.window.get(), static_cast<uint16_t>(code));
      Run();
    }
  }
  std::string ShownBubble() { return tarvel::test::ShownBubbleTipText(window_); }

  RecordingWindow window_;
};

TEST_F(TextFieldsTest, AnInputWithoutCommandsReportsItsIdAndAPasswordInputOnlyRefreshes) {
  const uint32_t id = kInput;
  TypeInto(Input(), "ab");
  EXPECT_TRUE(window_.window->MakeFirstResponder(nullptr));
  EXPECT_EQ((std::vector<uint32_t>{id, id, id}), window_.commands);  // two keys, then the end
  EXPECT_TRUE(Input()->textChanged());

  // Both records restart here, so the three refreshes below come from the password input alone.
  window_.commands.clear();
  window_.updateCount = 0;
  TypeInto(Password(), "pw");
  EXPECT_TRUE(window_.window->MakeFirstResponder(nullptr));
  EXPECT_TRUE(window_.commands.empty());
  EXPECT_EQ(3, window_.updateCount);  // each report only refreshed the window
  EXPECT_EQ("pw", Password()->StringValue());

  // Once a command id is set, the password input reports it. The list is still empty at this
  // point, so one key has to give exactly one entry.
  SetCommandId(*Password(), 77, &kCommandKey);
  TypeInto(Password(), "x");
  EXPECT_EQ(std::vector<uint32_t>{77}, window_.commands);
}

TEST_F(TextFieldsTest, SetTextReportsAndPostsOnAnInputOnly) {
  std::vector<const void*> changed;
  // A null object listens to every sender, so a post from the password input or the label would
  // also land in the list and fail the test.
  const appkit::ObserverId observer = appkit::NotificationCenter::Default().AddObserver(
      kTextInputChangedNotification, nullptr,
      [&](const appkit::Notification& n) { changed.push_back(n.object); });
  SetInputText(&window_, kInput, "one");
  SetInputText(&window_, kPassword, "two");
  SetInputText(&window_, kLabel, "three");
  // The observer refers to a local vector and must be gone before the test returns.
  appkit::NotificationCenter::Default().RemoveObserver(observer);
  EXPECT_EQ(std::vector<uint32_t>{kInput}, window_.commands);
  // The notification carries the address of the TextField base, so the input is cast to that
  // before the untyped pointers are compared.
  EXPECT_EQ(std::vector<const void*>{static_cast<appkit::TextField*>(Input())}, changed);
  EXPECT_EQ("two", Password()->StringValue());
  EXPECT_EQ("three", Label()->StringValue());
}

TEST_F(TextFieldsTest, ARefusedNumberShowsItsBubbleUntilAnotherInputChanges) {
  LTextFieldAdditions::setNumberOnly(*Input());
  TypeInto(Input(), "12a");
  // 1 and 12 are accepted in turn and 12a is refused, so the editor keeps 12.
  EXPECT_EQ("12", Input()->CurrentEditor()->Text());
  EXPECT_EQ("You can only type a number here.", ShownBubble());
  EXPECT_EQ(Input(), window_.bubbleTip.ownerView);
  TypeInto(Input(), "3");  // the bubble stays while this input is edited
  EXPECT_EQ("You can only type a number here.", ShownBubble());
  TypeInto(Input(kSecond), "x");
  EXPECT_EQ("", ShownBubble());

  // A length refusal has no description and shows nothing.
  Input()->setMaximumTextLength(1);
  // Focusing the field again selects its text, so the 4 replaces the earlier number; 45 is then
  // over the limit of 1.
  TypeInto(Input(), "45");
  EXPECT_EQ("4", Input()->CurrentEditor()->Text());
  EXPECT_EQ("", ShownBubble());
}

TEST_F(TextFieldsTest, MaximumLengthsInstallKeepOrReplaceFormatters) {
  auto nameOf = [](appkit::TextField* field) {
    return field->GetFormatter() ? std::string(field->GetFormatter()->ClassName()) : "none";
  };
  // Zero means no limit, and on a field without a formatter it installs none.
  Input()->setMaximumTextLength(0);
  EXPECT_EQ("none", nameOf(Input()));
  SetMaxTextLength(&window_, kInput, 4);
  EXPECT_EQ("LTextMaxLengthFormatter", nameOf(Input()));
  LTextFieldAdditions::setNumberOnly(*Input());  // keeps the earlier limit
  ASSERT_EQ("LNumberValueFormatter", nameOf(Input()));
  // This pointer is used again after the limit is set to 0, which works because that call changes
  // the installed formatter instead of replacing it.
  auto* number = static_cast<LNumberValueFormatter*>(Input()->GetFormatter());
  EXPECT_EQ(4u, number->maximumTextLength());
  Input()->setMaximumTextLength(0);
  EXPECT_EQ(0u, number->maximumTextLength());
  SetInputFilter(&window_, kInput, AcceptsShortTexts);  // not over a number formatter
  EXPECT_EQ("LNumberValueFormatter", nameOf(Input()));

  SetInputFilter(&window_, kSecond, AcceptsShortTexts);
  Input(kSecond)->setMaximumTextLength(5);  // another formatter is left alone
  EXPECT_EQ("LEditControlFormatter", nameOf(Input(kSecond)));

  SetInputFilter(&window_, kPassword, AcceptsShortTexts);
  // On a password input the length limit takes the place of the filter, unlike on the plain input
  // above.
  Password()->setMaximumTextLength(6);
  ASSERT_EQ("LTextMaxLengthFormatter", nameOf(Password()));
  EXPECT_EQ(6u,
            static_cast<LTextMaxLengthFormatter*>(Password()->GetFormatter())->maximumTextLength());
}

TEST_F(TextFieldsTest, EnablingKeepsReadOnlyAndProgramColours) {
  Input()->setReadOnlyFlag(true);
  Input()->SetEnabled(false);
  EXPECT_FALSE(Input()->IsSelectable());
  // Enabling brings back selection, which disabling took away, but must not undo the read-only
  // flag.
  Input()->SetEnabled(true);
  EXPECT_FALSE(Input()->IsEditable());
  EXPECT_TRUE(Input()->IsSelectable());

  // Asked of the system instead of written as a constant, because the text colour depends on the
  // appearance in use.
  const gfx::Color text = appkit::GetSystemColor(appkit::SystemColor::kText);
  Label()->SetEnabled(false);
  EXPECT_EQ(kDisabledStaticTextColour, Label()->TextColor());
  Label()->SetEnabled(true);
  EXPECT_EQ(text, Label()->TextColor());
  const gfx::Color red{1, 0, 0, 1};
  // From here the colour is the program's own and no longer the default, so disabling must leave
  // it alone.
  Label()->SetTextColor(red);
  Label()->SetEnabled(false);
  EXPECT_EQ(red, Label()->TextColor());
}

TEST_F(TextFieldsTest, TextComesOutCutAtACharacterBoundary) {
  SetInputText(&window_, kInput, "a\xC3\xA9z");  // a, e acute (two bytes), z
  struct Case {
    int length;
    const char* expected;
  };
  // The text has 4 bytes, so it needs a length of 5 with the zero. A length of 4 leaves 3 bytes,
  // enough for the first two characters; 3 leaves 2 bytes, which would split the second character,
  // so only the a comes out.
  const Case cases[] = {{5, "a\xC3\xA9z"}, {4, "a\xC3\xA9"}, {3, "a"}, {2, "a"}, {1, ""}};
  for (const Case& c : cases) {
    char buffer[8];
    // Filled with x so that the zero which ends the compared string must have been written by
    // getText.
    std::memset(buffer, 'x', sizeof(buffer));
    LTextFieldAdditions::getText(*Input(), buffer, c.length);
    EXPECT_STREQ(c.expected, buffer) << c.length;
  }
  char untouched[4] = "old";
  LTextFieldAdditions::getText(*Input(), untouched, 0);
  EXPECT_STREQ("old", untouched);
  EXPECT_EQ(4u, LTextFieldAdditions::getTextLength(*Input()));
}

// The rows and columns of the red pixels of an image (device pixels from the top-left).
struct RedArea {
  // The limits start inverted, so the first red pixel sets all four; a bottom of -1 means that
  // none was found.
  int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};

RedArea FindRed(const gfx::Image& image) {
  RedArea area;
  // Thresholds instead of exact red also admit the blended edges of letters. White and grey pixels
  // stay out, as their green is as high as their red.
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.PixelAt(x, y).r > 180 && image.PixelAt(x, y).g < 100) {
        area.top = std::min(area.top, y);
        area.bottom = std::max(area.bottom, y);
        area.left = std::min(area.left, x);
        area.right = std::max(area.right, x);
      }
  return area;
}

TEST_F(TextFieldsTest, StaticTextSitsOnOneLineWhenItFitsAndIsWrappedOtherwise) {
  for (int id : {kInput, kSecond, kPassword})
    window_.GetControlView(id)->SetHidden(true);
  LCocoaTextStaticImpl* label = Label();
  // Red sets the label's text apart from its surroundings for FindRed.
  label->SetTextColor(gfx::Color{1, 0, 0, 1});
  struct Case {
    const char* name;
    gfx::Size size;
    const char* text;
    gfx::TextAlignment alignment;
  };
  const Case cases[] = {
      {"fits, centred vertically", {200, 20}, "Label", gfx::TextAlignment::kLeft},
      {"fits, right-aligned", {200, 20}, "Label", gfx::TextAlignment::kRight},
      {"taller than a line: from the top", {200, 60}, "Label", gfx::TextAlignment::kLeft},
      {"too wide: wrapped", {60, 60}, "one two three four", gfx::TextAlignment::kLeft},
  };
  // Has one entry for each case and shares its size with the loop bound; a new case needs both
  // raised.
  RedArea found[4];
  for (size_t i = 0; i < 4; ++i) {
    label->SetFrame(gfx::Rect(gfx::Point{20, 140}, cases[i].size));
    // Set before the text, because setStaticText applies the field's alignment to what it is
    // given.
    LTextFieldAdditions::setTextAlignment(*label, cases[i].alignment);
    LTextFieldAdditions::setStaticText(*label, cases[i].text);
    found[i] = FindRed(window_.window->RenderContent());
    // Without any red pixel the comparisons below would work on the inverted starting limits, so
    // the test stops.
    ASSERT_GE(found[i].bottom, 0) << cases[i].name;
  }
  // The height of the visible ink of one line, which is less than the line spacing, used below as
  // a measure for the wrapped text.
  const int lineHeight = found[0].bottom - found[0].top;
  // The label begins at y 140 and ends at 160. A first red row below 141 shows that the text was
  // moved down from the top edge.
  EXPECT_GT(found[0].top, 141);  // centred in 20 points
  EXPECT_LT(found[0].bottom, 160);
  // The label reaches from x 20 to 220; 214 leaves a few pixels for the blank margin of the last
  // letter.
  EXPECT_GE(found[1].right, 214);  // the text ends at the right edge
  EXPECT_GT(found[1].left, found[0].left + 100);
  // A height of 60 is over the one-line limit of 24, so this text takes the wrapped path and
  // starts higher than the centred one.
  EXPECT_LT(found[2].top, found[0].top);  // drawn into the rectangle from its top
  // One line cannot be this tall, so the text did wrap, and its right edge stays within the
  // label's 20 + 60 = 80.
  EXPECT_GT(found[3].bottom - found[3].top, 2 * lineHeight);
  EXPECT_LE(found[3].right, 80);
}

}  // namespace
