#include "core/threads/progress_thread.h"

#include <cstring>

#include "core/text/long_string.h"

namespace {

// Percent as a whole number. The small allowance keeps fractions such as 0.29, whose product with
// 100 lands just below the whole number in binary, from losing a percent; out-of-range values and
// NaN are held to 0..100.
int WholePercent(double fraction) {
  constexpr double kRoundingAllowance = 1e-9;
  double percent = fraction * 100.0;
  if (!(percent > 0.0))
    return 0;
  if (percent > 100.0)
    return 100;
  return static_cast<int>(percent + kRoundingAllowance);
}

}  // namespace

LProgressThread::LProgressThread() : target(&defaultWait), handlerSlot(this) {}

LProgressThread::~LProgressThread() {
  StopAndWait();
  DestroyNotify();
}

void LProgressThread::ReportMessage(const char* text) {
  if (!text)
    text = "";
  PostData(&handlerSlot, kCodeReportMessage, text, strlen(text) + 1);
}

void LProgressThread::SetStatusText(const char* text, int line) {
  if (line != 0 && line != 1)
    return;
  {
    LAutoLock hold(textLock);
    (line == 0 ? statusText0 : statusText1).Copy(text);
  }
  PostCode(&handlerSlot, line == 0 ? kCodeStatusLine0 : kCodeStatusLine1);
}

void LProgressThread::SetProgress(double fraction) {
  PostData(&handlerSlot, kCodeProgress, nullptr, static_cast<uint64_t>(WholePercent(fraction)));
}

void LProgressThread::BeginIndeterminate() {
  PostCode(&handlerSlot, kCodeBeginIndeterminate);
}

void LProgressThread::EndIndeterminate() {
  PostCode(&handlerSlot, kCodeEndIndeterminate);
}

void LProgressThread::OnNotifyData(int code, const void* bytes, uint64_t length) {
  switch (code) {
    case kCodeReportMessage: {
      if (!bytes)
        return;
      // Never trust the terminator: a block without one is shown up to its end.
      LLongString text;
      text.AppendBytes(static_cast<const char*>(bytes), length);
      target->ReportMessage(text.c_str());
      return;
    }
    case kCodeStatusLine0:
    case kCodeStatusLine1: {
      LShortString text;
      {
        LAutoLock hold(textLock);
        text.Copy(code == kCodeStatusLine0 ? statusText0 : statusText1);
      }
      target->SetStatusText(text, code == kCodeStatusLine0 ? 0 : 1);
      return;
    }
    case kCodeProgress:
      target->SetProgress(static_cast<double>(length) * 0.01);
      return;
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
