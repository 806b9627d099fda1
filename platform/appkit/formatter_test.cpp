/*
 * Tests the scanner and the number formatter on their own, then formatters installed in a text
 * field. The field tests share a fixture that puts the field into a window; giving the field the
 * focus starts an edit, and taking the focus away commits it. Small helper classes refuse certain
 * text and record the refusals that reach the delegate.
 */
#include "platform/appkit/formatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/notification_center.h"
#include "platform/appkit/number_formatter.h"
#include "platform/appkit/scanner.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

TEST(ScannerTest, ReadsAnIntegerFromTheCurrentPlaceAndSkipsNothing) {
  struct Case {
    const char* text;
    bool scans;
    int value;
    bool atEnd;
  };
  // Numbers beyond the int range are clamped to its limits, yet all their digits are consumed. A
  // lone "-" is not consumed, so the scanner is not at the end. The lowest int is written as a
  // subtraction because 2147483648 does not fit an int.
  const Case cases[] = {
      {"12", true, 12, true},
      {"12a", true, 12, false},
      {"-7", true, -7, true},
      {"+5", true, 5, true},
      {" 3", false, 0, false},
      {"-", false, 0, false},
      {"", false, 0, true},
      {"99999999999", true, 2147483647, true},
      {"-99999999999", true, -2147483647 - 1, true},
  };
  for (const Case& c : cases) {
    Scanner scanner(c.text);
    int value = 0;
    EXPECT_EQ(c.scans, scanner.ScanInt(&value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
    EXPECT_EQ(c.atEnd, scanner.IsAtEnd()) << c.text;
  }
  Scanner pair("4,5");
  int first = 0, second = 0;
  ASSERT_TRUE(pair.ScanInt(&first));
  EXPECT_FALSE(pair.ScanInt(&second));  // the comma stays in the way
  // The scanner stands at 1, on the comma; moving it to 2 lets the second number be read.
  pair.SetScanLocation(pair.ScanLocation() + 1);
  ASSERT_TRUE(pair.ScanInt(&second));
  EXPECT_EQ(4, first);
  EXPECT_EQ(5, second);
}

TEST(NumberFormatterTest, ShowsAndReadsNumbersRoundedToItsFractionDigitsWithoutGrouping) {
  NumberFormatter decimal;
  decimal.SetNumberStyle(NumberFormatter::Style::kDecimal);
  decimal.SetMaximumFractionDigits(2);
  EXPECT_EQ("1.23", decimal.EditingStringForObjectValue(1.234));
  EXPECT_EQ("12345", decimal.EditingStringForObjectValue(12345.0));
  EXPECT_EQ("-0.5", decimal.StringForObjectValue(-0.5));
  // A text is not a number even when it looks like one, so this formatter has no text for it.
  EXPECT_EQ(std::nullopt, decimal.StringForObjectValue(std::string("12")));

  NumberFormatter integer;
  // By default there are no fraction digits, so 2.6 is rounded to "3".
  EXPECT_EQ(0, integer.MaximumFractionDigits());
  EXPECT_EQ("3", integer.StringForObjectValue(2.6));

  struct Case {
    const NumberFormatter& formatter;
    const char* text;
    bool reads;
    double value;
  };
  // Reading rounds as well: "1.236" gives 1.24 with two digits. The integer formatter refuses
  // "1.5" instead of rounding it, and neither a comma nor a leading space is accepted.
  const Case cases[] = {{decimal, "1.236", true, 1.24}, {decimal, "-7", true, -7},
                        {decimal, "abc", false, 0},     {decimal, "1,5", false, 0},
                        {integer, "12", true, 12},      {integer, "1.5", false, 0},
                        {integer, "-", false, 0},       {integer, " 3", false, 0}};
  for (const Case& c : cases) {
    ObjectValue value;
    std::string error;
    EXPECT_EQ(c.reads, c.formatter.GetObjectValue(c.text, &value, &error)) << c.text;
    if (c.reads)
      EXPECT_DOUBLE_EQ(c.value, std::get<double>(value)) << c.text;
    else
      EXPECT_FALSE(error.empty()) << c.text;
  }
  // Starts out as a number, to show that empty text is accepted and replaces the old value with
  // none. The null error pointer is allowed here.
  ObjectValue none = 1.0;
  EXPECT_TRUE(decimal.GetObjectValue("", &none, nullptr));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(none));
}

// Refuses any text with a letter and says so.
class NoLettersFormatter : public Formatter {
 public:
  bool IsPartialStringValid(const std::string& partial, std::string* error) override {
    if (partial.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
      return true;
    *error = "no letters";
    return false;
  }
};

class RefusalRecorder : public TextFieldDelegate {
 public:
  void DidFailToValidatePartialString(TextField& field,
                                      const std::string& partial,
                                      const std::string& error) override {
    // Records the field's value at the time of the refusal next to the refused text, which shows
    // that the field kept what it had.
    refusals.push_back(field.StringValue() + "|" + partial + "|" + error);
  }
  std::vector<std::string> refusals;
};

class FormattedFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The field has to be in the window before the window can make it first responder.
    window_->ContentView()->AddSubview(field_);
    window_->OrderFront();
  }
  void TearDown() override { window_->Close(); }
  // Focuses the field and returns its editor. The expectation here does not stop a test, so
  // callers assert that the editor is not null.
  FieldEditor* StartEditing() {
    EXPECT_TRUE(window_->MakeFirstResponder(field_.get()));
    return field_->CurrentEditor();
  }

  std::shared_ptr<Window> window_ =
      std::make_shared<Window>(gfx::Rect(0, 0, 300, 100), kWindowStyleTitled);
  std::shared_ptr<TextField> field_ = std::make_shared<TextField>(gfx::Rect(10, 10, 200, 21));
};

TEST_F(FormattedFieldTest, TheEditorNamesItsFieldRefusalsReachTheDelegateAndTheEndIsPosted) {
  RefusalRecorder delegate;
  field_->SetDelegate(&delegate);
  field_->SetFormatter(std::make_shared<NoLettersFormatter>());
  std::vector<const void*> ended;
  const ObserverId observer = NotificationCenter::Default().AddObserver(
      kTextDidEndEditingNotification, nullptr,
      [&](const Notification& n) { ended.push_back(n.object); });
  FieldEditor* editor = StartEditing();
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(field_.get(), editor->Client());
  EXPECT_TRUE(editor->InsertText("12"));
  // The formatter is given the whole text that would result, "12x", not just the inserted letter.
  EXPECT_FALSE(editor->InsertText("x"));
  EXPECT_EQ("12", editor->Text());
  EXPECT_TRUE(ended.empty());
  // Taking the focus away ends the edit, and only then is the notification posted.
  EXPECT_TRUE(window_->MakeFirstResponder(nullptr));
  EXPECT_EQ(std::vector<const void*>{field_.get()}, ended);
  EXPECT_EQ(std::vector<std::string>{"12|12x|no letters"}, delegate.refusals);
  // The observer refers to a local vector and the delegate is a local too, while the field lives
  // on in the fixture; both are detached before the test returns.
  NotificationCenter::Default().RemoveObserver(observer);
  field_->SetDelegate(nullptr);
}

TEST_F(FormattedFieldTest, ANumberFieldReadsAndEndsItsEditThroughTheFormatter) {
  auto formatter = std::make_shared<NumberFormatter>();
  formatter->SetNumberStyle(NumberFormatter::Style::kDecimal);
  formatter->SetMaximumFractionDigits(2);
  field_->SetFormatter(formatter);
  struct Case {
    const char* typed;
    const char* committed;
    double value;
  };
  // Committing rounds "1.234" to "1.23". "abc" cannot be read as a number, and the field ends up
  // with "0".
  const Case cases[] = {{"1.234", "1.23", 1.23}, {"abc", "0", 0}, {"12345", "12345", 12345}};
  for (const Case& c : cases) {
    FieldEditor* editor = StartEditing();
    ASSERT_NE(nullptr, editor);
    // From the second round on the field already holds a committed value; the typed text replaces
    // it rather than being added to it.
    EXPECT_TRUE(editor->InsertText(c.typed));
    EXPECT_EQ(c.typed, field_->StringValue());  // while editing the value is what was typed
    EXPECT_TRUE(window_->MakeFirstResponder(nullptr));
    EXPECT_EQ(c.committed, field_->StringValue()) << c.typed;
    EXPECT_DOUBLE_EQ(c.value, field_->DoubleValue()) << c.typed;
  }
  // A value set in code is shown through the formatter too.
  field_->SetDoubleValue(2.5);
  EXPECT_EQ("2.5", field_->StringValue());
  EXPECT_EQ(2, field_->IntValue());
  field_->SetFormatter(nullptr);
  field_->SetStringValue("7.5 kg");
  EXPECT_DOUBLE_EQ(7.5, field_->DoubleValue());  // without a formatter: the leading number
}

}  // namespace
}  // namespace appkit
