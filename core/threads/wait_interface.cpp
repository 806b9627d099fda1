/*
 * Sends each untimed wait through the virtual timed overload, so the implementing class decides
 * how waiting and cancellation work; progress reports are dropped by default.
 */
#include "core/threads/wait_interface.h"

bool LWaitInterface::Sleep() {
  return Sleep(kWaitForever);
}

int LWaitInterface::WaitFd(LPipePair pair) {
  return WaitFd(pair, kWaitForever);
}

int LWaitInterface::WaitFds(LPollSet* set) {
  return WaitFds(set, kWaitForever);
}

void LWaitInterface::ReportMessage(const char*) {}
void LWaitInterface::SetStatusText(const char*, int) {}
void LWaitInterface::SetProgress(double) {}
void LWaitInterface::BeginIndeterminate() {}
void LWaitInterface::EndIndeterminate() {}
