#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// Passes title, progress, waits and the cancel question on to the job's reporter and keeps the
// first error text reported to it instead of showing it, so that a load step can show its own
// message followed by that text; with Messages::kPassOn the texts are shown as well, and the
// first is kept as the reason of a failed load. `wrapped` may be null. One thread.
class ErrorCollectingWait : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  enum class Messages { kKeep, kPassOn };

  explicit ErrorCollectingWait(LWaitInterface* wrapped, Messages messages = Messages::kKeep)
      : wrapped_(wrapped), messages_(messages) {}

  bool IsCancelled() override { return wrapped_ && wrapped_->IsCancelled(); }
  bool Sleep(int ms) override;
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  [[nodiscard]] int WaitFds(LPollSet* set, int ms) override;
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

  // `message`, then "\n" and the collected text when there is one.
  void Compose(const char* message, LLongString& out) const;
  // With Messages::kPassOn, each text passed on names the file shown as `name` (NameFile).
  void NameFileInMessages(const char* name) { fileName_.AssignCString(name); }
  // `text`, then a blank line and `name` unless the text names it already.
  static void NameFile(const char* text, const char* name, LLongString& out);

  LLongString error;

 private:
  LWaitInterface* wrapped_;
  Messages messages_;
  LLongString fileName_;
};
