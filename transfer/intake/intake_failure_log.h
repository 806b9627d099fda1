#pragma once

// The daily log's record of the intake's failures. Every failure the intake reports reaches the
// log once: the intake thread logs every report it passes on, but for the one last written here
// (a failure that is only logged and reported too). The mark is per thread.
class IntakeFailureLog {
 public:
  // Writes `message` and marks it.
  static void Write(const char* message);
  // Writes `message` unless it is this thread's marked one; the mark is cleared either way.
  static void WriteUnlessLogged(const char* message);
};
