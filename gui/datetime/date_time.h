#pragma once

#include <ctime>

#include "gui/binding/association_keys.h"
#include "platform/appkit/date_picker.h"

class LMacWindow;

// The key under which the date picker reports its changes (SendCommandWithKey).
extern const LAssociationKey kDateKey;

// The toolkit's date and time picker: bezelled, with a background, the local Gregorian calendar,
// year, month and day in the locale's order, starting at the current date and time. Every change
// the user makes reports the date key to the window (from the validation callback and from the
// action, so one change may report twice); a value the program sets reports nothing. The action
// has no target: it goes up the responder chain, which starts at the picker while it is the
// first responder. Owned by the window's view; main thread only.
class LCocoaDateTimeImpl : public appkit::DatePicker, public appkit::DatePickerDelegate {
 public:
  LCocoaDateTimeImpl(const gfx::Rect& rect, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaDateTimeImpl"; }

  void handleDatePickerChanged();
  void ValidateProposedDateValue(appkit::DatePicker& picker,
                                 time_t* proposedDate,
                                 double* timeInterval) override;
  // A value set by the program is not reported.
  void setDateTime(time_t date);
  void setID(int id) { SetTag(id); }

  void MouseDown(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;
  void KeyDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

  LMacWindow* llibWindow() const { return pWindow; }

 private:
  void Report();

  LMacWindow* pWindow;
  int8_t bDisableChangedCmd = 0;
};
