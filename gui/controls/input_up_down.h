#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/controls/stepper_impl.h"
#include "gui/controls/text_input.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/view.h"

class LMacWindow;
class LNumberValueFormatter;

// Told by an up-down control of the Return key in its input and of its value being set or
// stepped. Not owned by the control.
class LDecimalInputControlNotify {
 public:
  virtual void OnReturnPressed() = 0;
  virtual void OnValueChanged() = 0;

 protected:
  ~LDecimalInputControlNotify() = default;
};

// A number input with a stepper beside it. The range and the step live in the stepper, the
// value shown in the input (id + 1, with a number formatter); typing keeps the stepper in step.
// Setting the value reports the input's id; a stepper click reports the input's id and then
// the input's main command (the toolkit registers the control's id there). At the end of an
// edit a value outside the range stays with a bubble that names the range; one inside is set
// again (clamped within rounding). Up and Down step the value while the input is edited; Return
// goes to the notify object when there is one. Owned by the window's view; main thread only.
class LCocoaInputUpDownImpl : public appkit::View {
 public:
  LCocoaInputUpDownImpl(const gfx::Rect& frame, LMacWindow* window);
  ~LCocoaInputUpDownImpl() override;
  const char* ClassName() const override { return "LCocoaInputUpDownImpl"; }
  std::string InspectionText() const override;

  void setID(int id);
  void setMin(double value) { stepper_->SetMinValue(value); }
  double min() const { return stepper_->MinValue(); }
  void setMax(double value) { stepper_->SetMaxValue(value); }
  double max() const { return stepper_->MaxValue(); }
  void setStep(double value) { stepper_->SetIncrement(value); }
  double step() const { return stepper_->Increment(); }
  // The input's number, not clamped.
  double value() const { return textField_->DoubleValue(); }
  void setValue(double value);
  void setTextFieldValue(double value);
  void setStepperValue(double value);
  void stepperAction();
  void handleTextFieldChanged();
  void handleEndEditing();
  void setFormatInteger();
  void setFormatDouble(int fractionDigits);
  // The input's current number formatter: decimal exactly when `places` is not 0.
  void setDecimalPlaces(int places);
  void setReadOnly(bool readOnly) { textField_->SetEditable(!readOnly); }
  void setFont(const gfx::Font& font) { textField_->SetFont(font); }
  gfx::Font font() const { return textField_->EffectiveFont(); }
  bool isEnabled() const { return textField_->IsEnabled(); }
  // The input and its stepper are enabled and disabled with the control, so that a disabled
  // control is neither typed into nor a stop of Tab.
  void SetEnabled(bool enabled) override;

  LDecimalInputControlNotify* notify() const { return pNotify; }
  void setNotify(LDecimalInputControlNotify* notify) { pNotify = notify; }
  LCocoaTextInputImpl* textField() const { return textField_.get(); }
  LCocoaStepperImpl* stepper() const { return stepper_.get(); }
  LMacWindow* llibWindow() const { return pWindow; }

  // A new size lays the input and the stepper out again.
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

 private:
  // The input's number formatter, or null when it has another.
  LNumberValueFormatter* NumberFormatter() const;
  // The input's number (its formatter's held text forgotten), reported with the input's id.
  void SetInputValue(double value);
  // Whether the window's first responder edits this control's input.
  bool IsEditingInput() const;
  // The input over the whole frame less the stepper's natural width and a gap; the stepper
  // beside it, centred vertically.
  void Layout();

  std::shared_ptr<LCocoaTextInputImpl> textField_;
  std::shared_ptr<LCocoaStepperImpl> stepper_;
  LDecimalInputControlNotify* pNotify = nullptr;
  LMacWindow* pWindow;
  std::vector<appkit::ObserverId> observers_;
};

// The message of a value outside the range, formatted with `precision` fraction digits.
extern const char kUpDownRangeMessage[];
