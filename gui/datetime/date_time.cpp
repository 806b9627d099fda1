/*
 * Creates a date picker that reports changes to its window as a command under the date key. A
 * change arrives by the delegate's validation and by the action sent up the responder chain; both
 * end in Report, which stays silent while setDateTime sets a value.
 */
#include "gui/datetime/date_time.h"

#include "core/time/locale_date_order.h"
#include "gui/commands/command_delivery.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/window.h"

const LAssociationKey kDateKey{"date key"};

namespace {

// SetAction, RespondsToAction and PerformAction must agree on this name, or the action would not
// reach handleDatePickerChanged.
constexpr char kChangedAction[] = "handleDatePickerChanged:";

appkit::DateElementOrder LocaleElementOrder() {
  switch (GetLocaleDateOrder()) {
    case kDateOrderDayMonthYear:
      return appkit::DateElementOrder::kDayMonthYear;
    case kDateOrderYearMonthDay:
      return appkit::DateElementOrder::kYearMonthDay;
    // Any other order falls back to month, day, year.
    default:
      return appkit::DateElementOrder::kMonthDayYear;
  }
}

}  // namespace

LCocoaDateTimeImpl::LCocoaDateTimeImpl(const gfx::Rect& rect, LMacWindow* window)
    : appkit::DatePicker(rect), pWindow(window) {
  SetBezeled(true);
  SetDrawsBackground(true);
  SetDelegate(this);
  SetElementOrder(LocaleElementOrder());
  SetDateValue(time(nullptr));
  SetAction(kChangedAction);
  SetTarget(nullptr);
}

void LCocoaDateTimeImpl::Report() {
  if (!bDisableChangedCmd)
    SendCommandWithKey(*this, &kDateKey, pWindow);
}

void LCocoaDateTimeImpl::handleDatePickerChanged() {
  Report();
}

void LCocoaDateTimeImpl::ValidateProposedDateValue(appkit::DatePicker&, time_t*, double*) {
  Report();  // the proposed value is taken as it is
}

void LCocoaDateTimeImpl::setDateTime(time_t date) {
  // The flag is up just for the call, so reports made inside it are dropped.
  bDisableChangedCmd = 1;
  SetDateValue(date);
  bDisableChangedCmd = 0;
}

void LCocoaDateTimeImpl::MouseDown(const appkit::Event& event) {
  if (!IsEnabled())
    return;
  LoseEditControlFocus(*this);
  // The action has no target and starts at the first responder, so the picker takes that place
  // before the base class handles the click.
  if (appkit::Window* window = GetWindow(); window && window->FirstResponder() != this)
    (void)window->MakeFirstResponder(this);
  appkit::DatePicker::MouseDown(event);
}

void LCocoaDateTimeImpl::RightMouseDown(const appkit::Event& event) {
  // A disabled picker swallows the event instead of passing it on.
  if (IsEnabled())
    appkit::DatePicker::RightMouseDown(event);
}

void LCocoaDateTimeImpl::KeyDown(const appkit::Event& event) {
  if (IsEnabled())
    appkit::DatePicker::KeyDown(event);
}

void LCocoaDateTimeImpl::KeyUp(const appkit::Event& event) {
  if (IsEnabled())
    appkit::DatePicker::KeyUp(event);
}

bool LCocoaDateTimeImpl::RespondsToAction(std::string_view action) const {
  return action == kChangedAction || appkit::DatePicker::RespondsToAction(action);
}

void LCocoaDateTimeImpl::PerformAction(std::string_view action, appkit::Responder* sender) {
  if (action == kChangedAction)
    handleDatePickerChanged();
  else
    appkit::DatePicker::PerformAction(action, sender);
}
