#pragma once

#include <string>

// The daily log's record of the intake's failures. Every failure the intake reports reaches the
// log once: a report site that knows more than its message says (the server's reply to a refused
// log-on or folder) writes message and reply itself, or leaves the line to whoever logged it
// already (a refused certificate, which the connection logs), and the intake thread, which logs
// every report it passes on, skips the report last marked so. The mark is per thread.
class IntakeFailureLog {
 public:
  // Writes `message`, with the server's `reply` after it when there is one, and marks it.
  static void Write(const char* message, const std::string& reply = "");
  // Marks `message` as written to the log elsewhere.
  static void MarkLogged(const char* message);
  // Writes `message` unless it is this thread's marked one; the mark is cleared either way.
  static void WriteUnlessLogged(const char* message);
};
