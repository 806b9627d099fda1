/*
 * Sends progress reports to two places: first straight to the wrapped wait interface, then as a
 * code with a block of bytes through the handler's queue. Deliver is the receiving end and turns
 * code and bytes back into the same call on a second interface. Both ends must agree on codes and
 * block layouts, so a change to a posted block needs the matching change in Deliver. Sleeps and
 * waits are answered by the wrapped interface alone.
 */
#include "core/threads/wait_notify_forwarder.h"

#include <cstring>

#include "core/text/long_string.h"
#include "core/text/short_string.h"

bool WaitNotifyForwarder::Sleep(int ms) {
  return wrapped_->Sleep(ms);
}

int WaitNotifyForwarder::WaitFd(LPipePair pair, int ms) {
  return wrapped_->WaitFd(pair, ms);
}

int WaitNotifyForwarder::WaitFds(LPollSet* set, int ms) {
  return wrapped_->WaitFds(set, ms);
}

void WaitNotifyForwarder::ReportMessage(const char* text) {
  wrapped_->ReportMessage(text);
  if (!text)
    text = "";
  // The length counts the NUL, so an empty text still posts one byte and "disk full" posts 10.
  LQueuedNotifyDataHandler::PostData(&handler_, kCodeReportMessage, text, strlen(text) + 1);
}

void WaitNotifyForwarder::SetStatusText(const char* text, int line) {
  wrapped_->SetStatusText(text, line);
  // Zeroed so that the bytes after a short text are defined when the whole block is posted.
  StatusText block = {};
  CopyBounded(block.text, text, sizeof block.text);
  block.line = static_cast<uint32_t>(line);
  LQueuedNotifyDataHandler::PostData(&handler_, kCodeStatusText, &block, sizeof block);
}

void WaitNotifyForwarder::SetProgress(double fraction) {
  wrapped_->SetProgress(fraction);
  LQueuedNotifyDataHandler::PostData(&handler_, kCodeProgress, &fraction, sizeof fraction);
}

void WaitNotifyForwarder::BeginIndeterminate() {
  wrapped_->BeginIndeterminate();
  LQueuedNotifyDataHandler::PostCode(&handler_, kCodeBeginIndeterminate);
}

void WaitNotifyForwarder::EndIndeterminate() {
  wrapped_->EndIndeterminate();
  LQueuedNotifyDataHandler::PostCode(&handler_, kCodeEndIndeterminate);
}

void WaitNotifyForwarder::Deliver(LWaitInterface* target,
                                  int code,
                                  const void* bytes,
                                  uint64_t length) {
  switch (code) {
    case kCodeReportMessage: {
      if (!bytes)
        return;
      LLongString text;  // terminated even when the block is not
      text.AppendBytes(static_cast<const char*>(bytes), length);
      target->ReportMessage(text.c_str());
      return;
    }
    case kCodeStatusText: {
      if (!bytes || length != sizeof(StatusText))
        return;
      StatusText block;
      // Copied out because `bytes` carries no promise of being aligned for the struct.
      memcpy(&block, bytes, sizeof block);
      block.text[sizeof block.text - 1] = 0;
      target->SetStatusText(block.text, static_cast<int>(block.line));
      return;
    }
    case kCodeProgress: {
      if (!bytes || length != sizeof(double))
        return;
      double fraction;
      memcpy(&fraction, bytes, sizeof fraction);
      target->SetProgress(fraction);
      return;
    }
    case kCodeBeginIndeterminate:
      target->BeginIndeterminate();
      return;
    case kCodeEndIndeterminate:
      target->EndIndeterminate();
      return;
    default:
      return;
  }
}
