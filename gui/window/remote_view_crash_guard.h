#pragma once

// Guards child-window ordering on system versions (27 and later) whose remote views misbehave
// when their containing window is ordered as a child: there, windows are not made child windows.
// Our system reports version 14, so the guard answers no and installs nothing; the check stays so
// that a test can take the other road. Main thread.
class LMacRemoteViewCrashGuard {
 public:
  static constexpr int kFirstGuardedMajorVersion = 27;
  // Once per process; nothing on versions before 27, and nothing to patch on this system.
  static void install();
  static bool shouldAvoidChildWindowOrdering();
};
