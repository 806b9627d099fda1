/*
 * Keeps the installed forward dialog and DCT writer as function objects and runs them on request,
 * with a failure result when there is none.
 */
#include "app/mainwindow/seams/transfer_interfaces.h"

#include <utility>

#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

namespace {

// A function-local static is built on first use, so an Install made during static initialization
// already finds a constructed object.
ForwardDialog::Runner& InstalledForwardDialog() {
  static ForwardDialog::Runner runner;
  return runner;
}

DictationSend::DctWriter& InstalledDctWriter() {
  static DictationSend::DctWriter writer;
  return writer;
}

}  // namespace

void ForwardDialog::Install(Runner runner) {
  InstalledForwardDialog() = std::move(runner);
}

bool ForwardDialog::Run(LWindow* owner, const std::vector<Dictation*>& records) {
  const Runner& runner = InstalledForwardDialog();
  // An empty runner tests false and ends the expression; calling it would throw.
  return runner && runner(owner, records);
}

void DictationSend::InstallDctWriter(DctWriter writer) {
  InstalledDctWriter() = std::move(writer);
}

int DictationSend::WriteDctCopy(LWaitInterface* progress, Dictation* record, const char* path) {
  const DctWriter& writer = InstalledDctWriter();
  if (writer)
    return writer(progress, record, path);
  // The progress window is optional, so a null one skips the message but not the failure.
  if (progress)
    progress->ReportMessage("Couldn't save DCT file");
  return kResultFailed;
}
