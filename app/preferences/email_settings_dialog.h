#pragma once

class LWindow;

// The "Email Settings" dialog of the dictation-transfer subsystem, which the "Other" page opens
// for its advanced e-mail dispatch settings. The subsystem installs its runner at start-up;
// without one the button does nothing. Main thread only.
class LEmailSettingsDialog {
 public:
  // Runs the dialog modally over `owner`.
  virtual void Run(LWindow* owner) = 0;

  static void Install(LEmailSettingsDialog* dialog);
  static LEmailSettingsDialog* Installed();

 protected:
  ~LEmailSettingsDialog() = default;
};
