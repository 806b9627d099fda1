#pragma once

#include <memory>

#include "gui/binding/association_keys.h"

class LMacWindow;

// The operations of the decibel level control (LDBEdit of the control library) that the window's
// operations by id forward to. The control is found through the object its view carries under
// kDBEditKey; the control library installs the factory that makes one on a view. Main thread.
class LDBEditControl {
 public:
  virtual ~LDBEditControl() = default;
  virtual void SetRange(int minimum, int maximum, int redThreshold) = 0;
  virtual void SetLevel(int value) = 0;
  // The dB value stored with the control (a signed byte).
  virtual int StoredLevel() const = 0;

  // Makes the control on the view of the id and attaches it there; the installed factory.
  using Factory = void (*)(LMacWindow* window, int id);
  static void InstallFactory(Factory factory);
  static Factory InstalledFactory();
};

// On a dB edit's view: its LDBEditControl.
extern const LAssociationKey kDBEditKey;
