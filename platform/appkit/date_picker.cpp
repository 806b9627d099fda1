/*
 * Edits a point in time as six fields in one line of text. Components splits date_ into local
 * fields anew at each read; an edit changes one field of that copy, clamps the day and passes it
 * to ProposeUserValue, which rebuilds the time, lets the delegate replace it, stores it and sends
 * the action. Typing, the up and down arrows and the stepper act on selected_, while typed_ holds
 * the digits of an entry still in progress. ShownOrder gives the visual order that drawing, hit
 * testing, arrow movement and the advance after typing share.
 */
#include "platform/appkit/date_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/stepper.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

// The stepper's action, sent to the picker itself.
constexpr char kStepAction[] = "stepDatePickerElement:";
// Room around the text, in points.
constexpr double kDateTextInset = 4;
constexpr double kStepperGap = 2;
constexpr double kMinimumHeight = 22;

bool IsLeapYear(int year) {
  // Divisible by 4 but not by 100, unless also by 400: 2024 and 2000 are leap years, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  // Indexed by month - 1, so the month must already lie in 1..12.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The C++ remainder takes the sign of its left operand, so span is added and the remainder taken
// again. With the range 1..31, 0 has offset -1, which becomes 30 and gives 31; 32 has offset 31,
// which becomes 0 and gives 1.
int Wrapped(int value, int low, int high) {
  const int span = high - low + 1;
  return low + ((value - low) % span + span) % span;
}

// Returns a reference into c, so callers can both read the element and assign to it.
int& Field(DateComponents& c, DatePicker::Element element) {
  switch (element) {
    case DatePicker::kYear:
      return c.year;
    case DatePicker::kMonth:
      return c.month;
    case DatePicker::kDay:
      return c.day;
    case DatePicker::kHour:
      return c.hour;
    case DatePicker::kMinute:
      return c.minute;
    default:
      return c.second;
  }
}

// The element's range in the components' month.
void RangeOf(const DateComponents& c, DatePicker::Element element, int* low, int* high) {
  switch (element) {
    case DatePicker::kYear:
      *low = 1, *high = 9999;
      return;
    case DatePicker::kMonth:
      *low = 1, *high = 12;
      return;
    // The last day depends on the year and month beside it, so the range must be asked for again
    // whenever those change.
    case DatePicker::kDay:
      *low = 1, *high = DaysInMonth(c.year, c.month);
      return;
    case DatePicker::kHour:
      *low = 0, *high = 23;
      return;
    default:
      *low = 0, *high = 59;
      return;
  }
}

// A month or year change keeps the day inside the new month.
void ClampDay(DateComponents& c) {
  // January 31 moved to February 2024 becomes min(31, 29) = 29, and February 29 moved to 2025
  // becomes 28. Without this mktime would carry the surplus days into the next month.
  c.day = std::min(c.day, DaysInMonth(c.year, c.month));
}

}  // namespace

DateComponents LocalComponentsOfDate(time_t date) {
  tm t{};
  localtime_r(&date, &t);
  // The tm structure counts years from 1900 and months from 0; DateOfLocalComponents takes the
  // same offsets off again.
  return DateComponents{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

time_t DateOfLocalComponents(const DateComponents& c) {
  tm t{};
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  t.tm_isdst = -1;  // the local zone decides
  return mktime(&t);
}

DatePicker::DatePicker(const gfx::Rect& frame) : Control(frame) {
  SetFlipped(true);
  SetFont(gfx::Font::SystemFont(gfx::kSystemFontSize));
  SetTextColor(GetSystemColor(SystemColor::kControlText));
  date_ = time(nullptr);
  stepper_ = std::make_shared<Stepper>(gfx::Rect(0, 0, 13, 21));
  // The range 0..2 with the value resting at 1 leaves one step free each way; PerformAction reads
  // 0 as down and 2 as up.
  stepper_->SetMinValue(0);
  stepper_->SetMaxValue(2);
  stepper_->SetDoubleValue(1);
  stepper_->SetTarget(this);
  stepper_->SetAction(kStepAction);
  AddSubview(stepper_);
  PlaceStepper();
}

DatePicker::~DatePicker() {
  // The stepper is held by shared pointer and may outlive the picker, so its link back here is cut
  // first.
  stepper_->SetTarget(nullptr);
}

void DatePicker::SetDateValue(time_t date) {
  date_ = date;
  // Drops a half-typed entry, whose digits would otherwise join the next ones typed onto the new
  // value.
  typed_.clear();
  SetNeedsDisplay(true);
}

void DatePicker::SetElementOrder(DateElementOrder order) {
  order_ = order;
  SetNeedsDisplay(true);
}

void DatePicker::SetBezeled(bool bezeled) {
  bezeled_ = bezeled;
  SetNeedsDisplay(true);
}

void DatePicker::SetDrawsBackground(bool draws) {
  drawsBackground_ = draws;
  SetNeedsDisplay(true);
}

void DatePicker::SelectElement(Element element) {
  selected_ = element;
  // Digits belong to one element: a "1" typed for the day must not turn a "2" typed for the month
  // into 12. Selecting the same element again also starts its entry over.
  typed_.clear();
  SetNeedsDisplay(true);
}

// The time elements hold places 3 to 5 in each order, which SeparatorBefore relies on.
std::array<DatePicker::Element, DatePicker::kElementCount> DatePicker::ShownOrder() const {
  switch (order_) {
    case DateElementOrder::kDayMonthYear:
      return {kDay, kMonth, kYear, kHour, kMinute, kSecond};
    case DateElementOrder::kYearMonthDay:
      return {kYear, kMonth, kDay, kHour, kMinute, kSecond};
    default:
      return {kMonth, kDay, kYear, kHour, kMinute, kSecond};
  }
}

std::string DatePicker::ElementText(const DateComponents& c, Element element) const {
  char text[16];
  // Field wants a modifiable object, so it gets a copy.
  DateComponents copy = c;
  snprintf(text, sizeof text, element == kYear ? "%04d" : "%02d", Field(copy, element));
  return text;
}

// Goes by position, not by element: places 1 and 2 get the date separator of the order, 3 the gap
// before the time, 4 and 5 a colon.
std::string DatePicker::SeparatorBefore(size_t shownIndex) const {
  if (shownIndex == 0)
    return "";
  if (shownIndex == 3)
    return "  ";  // between date and time
  if (shownIndex > 3)
    return ":";
  switch (order_) {
    case DateElementOrder::kDayMonthYear:
      return ".";
    case DateElementOrder::kYearMonthDay:
      return "-";
    default:
      return "/";
  }
}

std::string DatePicker::DisplayedDate() const {
  const DateComponents c = Components();
  const auto shown = ShownOrder();
  std::string text;
  for (size_t i = 0; i < shown.size(); ++i)
    text += SeparatorBefore(i) + ElementText(c, shown[i]);
  return text;
}

// Measures the text before the element as one string and takes its width as the offset, to match
// DrawRect, which draws the whole line as one layout. For the year in 31.01.2024 that string is
// "31.01.", so separators stay outside the rectangle. An element that is not shown gives an empty
// rectangle.
gfx::Rect DatePicker::ElementRect(Element element) const {
  const DateComponents c = Components();
  const auto shown = ShownOrder();
  const gfx::Font font = EffectiveFont();
  std::string before;
  for (size_t i = 0; i < shown.size(); ++i) {
    before += SeparatorBefore(i);
    const std::string own = ElementText(c, shown[i]);
    if (shown[i] == element) {
      const double x = gfx::TextLayout(before, font).Measure().width;
      const gfx::Size size = gfx::TextLayout(own, font).Measure();
      return gfx::Rect(kDateTextInset + x, (Bounds().Height() - size.height) / 2, size.width,
                       size.height);
    }
    before += own;
  }
  return gfx::Rect();
}

gfx::Size DatePicker::IntrinsicContentSize() const {
  const gfx::Size text = gfx::TextLayout(DisplayedDate(), EffectiveFont()).Measure();
  const gfx::Size stepper = stepper_->IntrinsicContentSize();
  return gfx::Size{std::ceil(text.width + 2 * kDateTextInset + kStepperGap + stepper.width),
                   std::max(kMinimumHeight, std::ceil(text.height + 6))};
}

void DatePicker::PlaceStepper() {
  const gfx::Size size = stepper_->IntrinsicContentSize();
  const gfx::Rect b = Bounds();
  stepper_->SetFrame(
      gfx::Rect(b.Width() - size.width, (b.Height() - size.height) / 2, size.width, size.height));
}

void DatePicker::ResizeSubviewsWithOldSize(gfx::Size oldSize) {
  // The base class goes first so that PlaceStepper has the last word on the stepper's frame.
  Control::ResizeSubviewsWithOldSize(oldSize);
  PlaceStepper();
}

void DatePicker::MouseDown(const Event& event) {
  if (!IsEnabled())
    return;
  // Typed digits and arrows should reach the picker after a click, so it takes the focus before an
  // element is looked for.
  if (Window* window = GetWindow(); window && window->FirstResponder() != this)
    (void)window->MakeFirstResponder(this);
  const gfx::Point p = ConvertPointFromView(event.LocationInWindow(), nullptr);
  for (Element element : ShownOrder()) {
    const gfx::Rect r = ElementRect(element);
    // Only x counts, so a click above or below the digits still selects. A click on a separator
    // matches no element and leaves the selection as it was.
    if (p.x >= r.X() && p.x < r.MaxX()) {
      SelectElement(element);
      return;
    }
  }
}

void DatePicker::KeyDown(const Event& event) {
  if (!IsEnabled())
    return;
  const std::string& chars = event.Characters();
  // Digits are taken from the characters, not the key codes, so it does not matter which key
  // produced them.
  if (chars.size() == 1 && chars[0] >= '0' && chars[0] <= '9') {
    TypeDigit(chars[0] - '0');
    return;
  }
  const auto shown = ShownOrder();
  const size_t at =
      static_cast<size_t>(std::find(shown.begin(), shown.end(), selected_) - shown.begin());
  switch (event.KeyCode()) {
    case kKeyUpArrow:
      Step(1);
      return;
    case kKeyDownArrow:
      Step(-1);
      return;
    case kKeyLeftArrow:
      if (at > 0)
        SelectElement(shown[at - 1]);
      return;
    case kKeyRightArrow:
      if (at + 1 < shown.size())
        SelectElement(shown[at + 1]);
      return;
    default:
      Control::KeyDown(event);
  }
}

bool DatePicker::RespondsToAction(std::string_view action) const {
  return action == kStepAction || Control::RespondsToAction(action);
}

void DatePicker::PerformAction(std::string_view action, Responder* sender) {
  if (action != kStepAction) {
    Control::PerformAction(action, sender);
    return;
  }
  // The stepper rests in the middle of its range: where it went tells the direction.
  const int delta = static_cast<int>(stepper_->DoubleValue()) - 1;
  // Back to the middle before Step sends the picker's own action, so the next click again starts
  // from 1.
  stepper_->SetDoubleValue(1);
  if (Window* window = GetWindow(); window && window->FirstResponder() != this)
    (void)window->MakeFirstResponder(this);
  if (delta != 0)
    Step(delta);
}

void DatePicker::Step(int delta) {
  typed_.clear();
  DateComponents c = Components();
  int low = 0, high = 0;
  RangeOf(c, selected_, &low, &high);
  int& value = Field(c, selected_);
  // Only the selected field changes: stepping up from December gives January of the same year. The
  // year stops at 1 and 9999 instead of wrapping.
  value =
      selected_ == kYear ? std::clamp(value + delta, low, high) : Wrapped(value + delta, low, high);
  ClampDay(c);
  ProposeUserValue(c);
}

// Builds the element digit by digit. For the hour, "2" is taken and waits, since 20 still fits;
// "5" makes 25, over 23, so the entry restarts as 5, which is complete because 50 is too large.
// For the month, "0" is below the range and only waits, and "3" then makes "03", which is March.
void DatePicker::TypeDigit(int digit) {
  DateComponents c = Components();
  int low = 0, high = 0;
  RangeOf(c, selected_, &low, &high);
  const size_t width = selected_ == kYear ? 4 : 2;
  typed_ += static_cast<char>('0' + digit);
  // The entry is cleared once complete, so it holds at most four digits here and the conversion
  // cannot overflow.
  int value = std::stoi(typed_);
  if (value > high) {
    // Too large with the digits before: this digit starts the element anew.
    typed_ = std::string(1, static_cast<char>('0' + digit));
    value = digit;
  }
  const bool complete = typed_.size() >= width || value * 10 > high;
  // A year is taken once all its digits are in; the others at every digit that fits.
  if (value >= low && value <= high && (selected_ != kYear || complete)) {
    Field(c, selected_) = value;
    ClampDay(c);
    ProposeUserValue(c);
  }
  if (complete) {
    const auto shown = ShownOrder();
    const size_t at =
        static_cast<size_t>(std::find(shown.begin(), shown.end(), selected_) - shown.begin());
    // After the seconds there is nowhere to go: the selection stays and the next digit starts them
    // anew.
    if (at + 1 < shown.size())
      selected_ = shown[at + 1];
    typed_.clear();
  }
  SetNeedsDisplay(true);
}

void DatePicker::ProposeUserValue(const DateComponents& c) {
  time_t proposed = DateOfLocalComponents(c);
  double interval = 0;
  if (delegate_)
    delegate_->ValidateProposedDateValue(*this, &proposed, &interval);
  // Stored before the action is sent, so a receiver that asks for DateValue gets the new value.
  // What the delegate left in proposed is taken as it is.
  date_ = proposed;
  SetNeedsDisplay(true);
  (void)SendAction();
}

void DatePicker::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  const gfx::Rect b = Bounds();
  const double textRight = b.Width() - stepper_->Frame().Width() - kStepperGap;
  // A picker narrower than its stepper gets an empty field instead of one with negative width.
  const gfx::Rect field(0, 0, std::max(0.0, textRight), b.Height());
  if (drawsBackground_) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kTextBackground));
    canvas.FillRect(field);
  }
  if (bezeled_) {
    canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
    canvas.SetLineWidth(1);
    // Inset by half the line width so that the whole stroke falls inside the field.
    canvas.StrokeRect(field.Inset(0.5, 0.5));
  }
  const Window* window = GetWindow();
  // The selection shows only while keys would reach the picker. It is painted after the background
  // and before the text, which has to stay on top.
  if (window && window->FirstResponder() == this) {
    canvas.SetFillColor(GetSystemColor(SystemColor::kSelectedTextBackground));
    canvas.FillRect(ElementRect(selected_));
  }
  const gfx::TextLayout text(DisplayedDate(), EffectiveFont());
  canvas.DrawText(text, gfx::Point{kDateTextInset, (b.Height() - text.Measure().height) / 2},
                  EffectiveTextColor());
}

}  // namespace appkit
