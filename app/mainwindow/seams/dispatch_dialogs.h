#pragma once

class Dictation;
class LWindow;

// The dialogs that send a finished dictation on: the server dispatch dialog for a dictation that
// came from the dictation server, the Dispatch dialog for any other. The transfer subsystem
// installs them; without them a dispatch does not happen (the dictation stays where it was).
// Main thread.
class DispatchDialogs {
 public:
  // What the Dispatch dialog did with the dictation: nothing, sent it, or handed it to the
  // desktop's mail program, from which the user sends it.
  enum class Outcome { kNotSent, kSent, kHandedToMailProgram };

  static void Install(DispatchDialogs* dialogs);
  static DispatchDialogs* Installed();

  virtual ~DispatchDialogs() = default;
  // Each runs modally over `owner`; the server dispatch is true when the dictation was sent.
  virtual bool RunServerDispatch(LWindow* owner, Dictation* record) = 0;
  virtual Outcome RunDispatch(LWindow* owner, Dictation* record) = 0;
};
