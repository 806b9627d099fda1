/*
 * Turns each overridden call into a piece of one string, in call order, so a test can compare a
 * whole sequence at once. Sleeps and waits return immediately whatever time they are given, and
 * the answers come from two public fields that a test may change between calls.
 */
#pragma once

#include <cstdio>
#include <string>

#include "core/threads/wait_interface.h"

// A wait interface for tests that writes each call into `log` ("status0:text;", "progress:0.99;")
// and answers the waits with fixed values.
class RecordingWaitForTesting : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  bool IsCancelled() override {
    log += "cancelled?;";
    return cancelled;
  }
  // The answer is the same flag IsCancelled gives, so setting it ends both kinds of check.
  bool Sleep(int ms) override {
    log += "sleep:" + std::to_string(ms) + ";";
    return cancelled;
  }
  int WaitFd(LPipePair, int ms) override {
    log += "waitfd:" + std::to_string(ms) + ";";
    return waitResult;
  }
  int WaitFds(LPollSet*, int ms) override {
    log += "waitfds:" + std::to_string(ms) + ";";
    return waitResult;
  }
  void ReportMessage(const char* text) override { log += std::string("message:") + text + ";"; }
  void SetStatusText(const char* text, int line) override {
    log += "status" + std::to_string(line) + ":" + text + ";";
  }
  void SetProgress(double fraction) override {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 0.50 logs "progress:0.5;", 1.0
    // logs "progress:1;".
    snprintf(text, sizeof text, "progress:%g;", fraction);
    log += text;
  }
  void BeginIndeterminate() override { log += "begin;"; }
  void EndIndeterminate() override { log += "end;"; }

  std::string log;
  bool cancelled = false;
  int waitResult = kWaitReady;
};
