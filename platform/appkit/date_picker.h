#pragma once

#include <array>
#include <ctime>
#include <memory>
#include <string>

#include "platform/appkit/control.h"

namespace appkit {

class DatePicker;
class Stepper;

// The order in which a date picker shows year, month and day.
enum class DateElementOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// A date and time in the Gregorian calendar of the local time zone.
struct DateComponents {
  int year = 2001;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const DateComponents&) const = default;
};

// Seconds since 1970-01-01 00:00 UTC <-> the local calendar's components.
DateComponents LocalComponentsOfDate(time_t date);
time_t DateOfLocalComponents(const DateComponents& components);

// Whoever the picker asks before taking a value the user made.
class DatePickerDelegate {
 public:
  virtual ~DatePickerDelegate() = default;
  // The user proposes a new value: the delegate may change it (and the time interval, always 0
  // here) before the picker takes it.
  virtual void ValidateProposedDateValue(DatePicker& picker,
                                         time_t* proposedDate,
                                         double* timeInterval) = 0;
};

// A date and time picker: year, month and day in the given order and a 24-hour time
// (hour:minute:second) as elements of one line of text, with a stepper beside them. A click
// selects an element; digits type into the selected element (it moves on to the next one when
// no further digit could follow), the up and down arrows and the stepper step it (wrapping
// within its range; the year does not wrap), left and right select the neighbouring element.
// Every change the user makes goes to the delegate for validation, then the action is sent.
// Setting the value from the program sends nothing. Bezel and background are optional. Flipped;
// main thread only.
class DatePicker : public Control {
 public:
  enum Element { kYear, kMonth, kDay, kHour, kMinute, kSecond, kElementCount };

  explicit DatePicker(const gfx::Rect& frame = gfx::Rect());
  ~DatePicker() override;
  const char* ClassName() const override { return "DatePicker"; }
  std::string InspectionText() const override { return DisplayedDate(); }

  time_t DateValue() const { return date_; }
  void SetDateValue(time_t date);
  DateComponents Components() const { return LocalComponentsOfDate(date_); }

  DateElementOrder ElementOrder() const { return order_; }
  void SetElementOrder(DateElementOrder order);
  bool IsBezeled() const { return bezeled_; }
  void SetBezeled(bool bezeled);
  bool DrawsBackground() const { return drawsBackground_; }
  void SetDrawsBackground(bool draws);
  DatePickerDelegate* Delegate() const { return delegate_; }
  void SetDelegate(DatePickerDelegate* delegate) { delegate_ = delegate; }

  // The element that typing and stepping change.
  Element SelectedElement() const { return selected_; }
  void SelectElement(Element element);
  // The text shown: the date in the element order, then the time.
  std::string DisplayedDate() const;
  // Where an element is drawn, in the picker's coordinates.
  gfx::Rect ElementRect(Element element) const;
  Stepper* GetStepper() const { return stepper_.get(); }

  gfx::Size IntrinsicContentSize() const override;
  bool AcceptsFirstResponder() override { return IsEnabled(); }
  void MouseDown(const Event& event) override;
  void KeyDown(const Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  // The elements in the order they are shown.
  std::array<Element, kElementCount> ShownOrder() const;
  std::string ElementText(const DateComponents& c, Element element) const;
  // The text before an element (a separator, or nothing for the first).
  std::string SeparatorBefore(size_t shownIndex) const;
  void Step(int delta);
  void TypeDigit(int digit);
  // Validates the user's value with the delegate, takes it and sends the action.
  void ProposeUserValue(const DateComponents& c);
  void PlaceStepper();

  time_t date_ = 0;
  DateElementOrder order_ = DateElementOrder::kMonthDayYear;
  bool bezeled_ = true;
  bool drawsBackground_ = true;
  DatePickerDelegate* delegate_ = nullptr;
  Element selected_ = kDay;
  std::string typed_;  // digits typed into the selected element so far
  std::shared_ptr<Stepper> stepper_;
};

}  // namespace appkit
