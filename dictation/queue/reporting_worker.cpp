/*
 * Hands a worker's reports to the current target, loading the pointer once per report so that the
 * null test and the call agree even when it is cleared between them.
 */
#include "dictation/queue/reporting_worker.h"

#include "core/log/log.h"

void ReportingWorker::ReportMessage(const char* text) {
  if (!text)
    return;
  // Passed as an argument, so that a percent sign in the text is not read as a format.
  Log::Printf("%s", text);
  if (LWaitInterface* target = target_.load())
    target->ReportMessage(text);
}

void ReportingWorker::SetStatusText(const char* text, int line) {
  if (LWaitInterface* target = target_.load())
    target->SetStatusText(text, line);
}

void ReportingWorker::SetProgress(double fraction) {
  if (LWaitInterface* target = target_.load())
    target->SetProgress(fraction);
}

void ReportingWorker::BeginIndeterminate() {
  if (LWaitInterface* target = target_.load())
    target->BeginIndeterminate();
}

void ReportingWorker::EndIndeterminate() {
  if (LWaitInterface* target = target_.load())
    target->EndIndeterminate();
}
