/*
 * Keeps a text field and a stepper on one number: the field is the source of the value, the
 * stepper holds the range and the step. Typing arrives as a notification and is copied to the
 * stepper; a stepper click travels the other way through stepperAction. Arrow keys and the end of
 * an edit go through setValue, which writes both. The observers capture this, so the destructor
 * has to remove them.
 */
#include "gui/controls/input_up_down.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/number_value_formatter.h"
#include "gui/controls/text_field_additions.h"
#include "gui/keys/key.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"

namespace {

constexpr double kStepperWidth = 13.0;
constexpr double kStepperGap = 3.0;
constexpr char kStepperAction[] = "stepperAction:";
constexpr uint64_t kReturnKey = 0x24000000;
constexpr uint64_t kDownArrowKey = 0x7D000000;
constexpr uint64_t kUpArrowKey = 0x7E000000;
constexpr size_t kMessageSize = 260;

// Whether v is within single-precision rounding of the bound.
bool NearBound(double v, double bound) {
  // Both sides are rounded to float, so 0.1 + 0.2 matches a bound of 0.3. The tolerance is
  // absolute; from 2 upwards neighbouring floats lie further apart than it, and only values that
  // round to the same float match.
  return std::fabs(static_cast<float>(v) - static_cast<float>(bound)) <= 1.1920929e-07f;
}

}  // namespace

const char kUpDownRangeMessage[] = "Please input a number between %0.*f and %0.*f";

LCocoaInputUpDownImpl::LCocoaInputUpDownImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::View(frame),
      textField_(std::make_shared<LCocoaTextInputImpl>(frame, window)),
      stepper_(std::make_shared<LCocoaStepperImpl>(frame)),
      pWindow(window) {
  SetFlipped(true);
  Layout();
  // The object is compared as an untyped pointer, so the address of the TextField base is taken,
  // which can differ from that of the derived class.
  const void* input = static_cast<const appkit::TextField*>(textField_.get());
  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  observers_.push_back(
      centre.AddObserver(kTextInputChangedNotification, input,
                         [this](const appkit::Notification&) { handleTextFieldChanged(); }));
  observers_.push_back(
      centre.AddObserver(appkit::kTextDidEndEditingNotification, input,
                         [this](const appkit::Notification&) { handleEndEditing(); }));
  stepper_->SetTarget(this);
  stepper_->SetAction(kStepperAction);
  textField_->SetFormatter(std::make_shared<LNumberValueFormatter>());
  textField_->SetDoubleValue(0);
  AddSubview(textField_);
  AddSubview(stepper_);
}

LCocoaInputUpDownImpl::~LCocoaInputUpDownImpl() {
  for (appkit::ObserverId id : observers_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
  // The stepper is shared and could outlive this control, so its pointer back is cleared.
  stepper_->SetTarget(nullptr);
}

std::string LCocoaInputUpDownImpl::InspectionText() const {
  return textField_->StringValue();
}

void LCocoaInputUpDownImpl::setID(int id) {
  SetTag(id);
  // The input takes the next id: a control with id 100 also uses 101, which must stay free in the
  // window.
  LTextFieldAdditions::setID(*textField_, id + 1);
}

LNumberValueFormatter* LCocoaInputUpDownImpl::NumberFormatter() const {
  appkit::Formatter* formatter = textField_->GetFormatter();
  // The name comparison is what makes the static cast valid. A subclass that reports another name
  // counts as no number formatter.
  return formatter && std::strcmp(formatter->ClassName(), "LNumberValueFormatter") == 0
             ? static_cast<LNumberValueFormatter*>(formatter)
             : nullptr;
}

void LCocoaInputUpDownImpl::SetInputValue(double value) {
  // Held text wins over the number in the formatter's editing string, so without this a field
  // where 12 was typed could still show 12 after being set to 15.
  if (LNumberValueFormatter* formatter = NumberFormatter())
    formatter->clearPartialString();
  textField_->SetDoubleValue(value);
  (void)SendCommand(*textField_, static_cast<uint32_t>(textField_->Tag()), 0, pWindow);
}

void LCocoaInputUpDownImpl::setValue(double value) {
  // The field is written first, so that OnValueChanged, sent once by setStepperValue, already
  // finds the new value().
  SetInputValue(value);
  setStepperValue(value);
}

void LCocoaInputUpDownImpl::setTextFieldValue(double value) {
  SetInputValue(value);
  if (pNotify)
    pNotify->OnValueChanged();
}

void LCocoaInputUpDownImpl::setStepperValue(double value) {
  stepper_->SetDoubleValue(value);
  if (pNotify)
    pNotify->OnValueChanged();
}

bool LCocoaInputUpDownImpl::IsEditingInput() const {
  appkit::Window* window = GetWindow();
  if (!window || !textField_->CurrentEditor())
    return false;
  const appkit::Responder* first = window->FirstResponder();
  // During an edit the first responder can be the field editor instead of the field itself, so
  // either one counts.
  return first == textField_.get() || first == textField_->CurrentEditor();
}

void LCocoaInputUpDownImpl::stepperAction() {
  // Holds the control until the method ends, since the focus change, the notify object and the
  // commands run other code that could release it.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  appkit::Window* window = GetWindow();
  if (window && !IsEditingInput())
    (void)window->MakeFirstResponder(textField_.get());
  // The stepper already has the number, so only the field is written and the notify object is told
  // once.
  setTextFieldValue(stepper_->DoubleValue());
  textField_->setTextChanged(true);
  (void)SendCommandWithKey(*textField_, &kCommandKey, pWindow);
}

void LCocoaInputUpDownImpl::handleTextFieldChanged() {
  // The field is not rewritten and its held text stays, so an unfinished entry such as a lone
  // minus is left as typed.
  setStepperValue(textField_->DoubleValue());
}

void LCocoaInputUpDownImpl::handleEndEditing() {
  if (LNumberValueFormatter* formatter = NumberFormatter())
    formatter->clearPartialString();
  const double v = textField_->DoubleValue();
  const double low = min();
  const double high = max();
  // With a range of 0 to 10, 12 stays in the field and is reported, while 10.00000001 passes
  // NearBound and is clamped to 10 below.
  if ((v < low || v > high) && !NearBound(v, low) && !NearBound(v, high)) {
    if (!pWindow)
      return;
    const LNumberValueFormatter* formatter = NumberFormatter();
    // Both bounds get the same number of fraction digits: with 2, a range of 0 to 1.5 reads 0.00
    // and 1.50.
    const int precision = formatter ? formatter->MaximumFractionDigits() : 0;
    char message[kMessageSize];
    std::snprintf(message, sizeof(message), kUpDownRangeMessage, precision, low, precision, high);
    ShowBubbleTip(pWindow, &pWindow->bubbleTip, static_cast<int>(textField_->Tag()), message);
    return;
  }
  const double clamped = v <= low ? low : std::min(v, high);
  setValue(clamped);
  if (textField_->DoubleValue() != clamped)
    (void)SendCommandWithKey(*textField_, &kCommandKey, pWindow);
}

void LCocoaInputUpDownImpl::setFormatInteger() {
  textField_->SetFormatter(std::make_shared<LNumberValueFormatter>());
}

void LCocoaInputUpDownImpl::setFormatDouble(int fractionDigits) {
  // The new formatter starts with no length limit and no held text, whereas setDecimalPlaces
  // changes the installed one in place.
  auto formatter = std::make_shared<LNumberValueFormatter>();
  formatter->setDecimalFormat(true);
  formatter->SetMaximumFractionDigits(fractionDigits);
  textField_->SetFormatter(std::move(formatter));
}

void LCocoaInputUpDownImpl::setDecimalPlaces(int places) {
  LNumberValueFormatter* formatter = NumberFormatter();
  if (!formatter)
    return;
  formatter->setDecimalFormat(places != 0);
  formatter->SetMaximumFractionDigits(places);
}

void LCocoaInputUpDownImpl::SetEnabled(bool enabled) {
  appkit::View::SetEnabled(enabled);
  textField_->SetEnabled(enabled);
  stepper_->SetEnabled(enabled);
}

void LCocoaInputUpDownImpl::Layout() {
  const gfx::Size size = Frame().size;
  textField_->SetFrame(gfx::Rect(0, 0, size.width, size.height));
  stepper_->SetFrame(gfx::Rect(0, 0, kStepperWidth, size.height));
  stepper_->SizeToFit();
  const gfx::Size natural = stepper_->Frame().size;
  // With a frame width of 100 and a natural stepper width of 13 the input gets 84 and the stepper
  // starts at 87. In a frame too narrow for both, the input shrinks to 0 instead of going
  // negative.
  const double inputWidth = std::max(0.0, size.width - (natural.width + kStepperGap));
  textField_->SetFrameSize(gfx::Size{inputWidth, size.height});
  stepper_->SetFrameOrigin(
      gfx::Point{inputWidth + kStepperGap, (size.height - natural.height) * 0.5});
  SetNeedsDisplay(true);
}

void LCocoaInputUpDownImpl::ResizeSubviewsWithOldSize(gfx::Size /*oldSize*/) {
  Layout();
}

bool LCocoaInputUpDownImpl::PerformKeyEquivalent(const appkit::Event& event) {
  if (IsEditingInput()) {
    // Only the low 32 bits are compared, so anything KeyCodeFromEvent puts above them does not
    // prevent a match.
    const uint64_t key = KeyCodeFromEvent(event) & 0xFFFFFFFF;
    if (key == kReturnKey && pNotify) {
      pNotify->OnReturnPressed();
      return true;
    }
    if (key == kDownArrowKey || key == kUpArrowKey) {
      // Steps from the number in the field: with 5 typed and a step of 2, Up gives 7 and Down
      // gives 3.
      setValue(value() + (key == kUpArrowKey ? step() : -step()));
      return true;
    }
  }
  return appkit::View::PerformKeyEquivalent(event);
}

bool LCocoaInputUpDownImpl::RespondsToAction(std::string_view action) const {
  return action == kStepperAction;
}

void LCocoaInputUpDownImpl::PerformAction(std::string_view action, appkit::Responder* /*sender*/) {
  if (action == kStepperAction)
    stepperAction();
}
