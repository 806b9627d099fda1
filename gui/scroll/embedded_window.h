#pragma once

class LScrollWindow;

// The teardown of a window that lives in another window's view: besides what every window does
// when destroyed (OnDestroy, the destroy notification, its helpers, the view unbound and taken
// out of its superview), it leaves its host's list of embedded windows, forgets its owner, hides
// its bubble tip, takes its scroll container out of the parent's view and unbinds its scroll view
// object. The window object survives and may be created again. Main thread only.
class LEmbeddedWindow {
 public:
  static void Destroy(LScrollWindow& window);
};
