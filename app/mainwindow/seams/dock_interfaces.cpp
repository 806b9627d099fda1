/*
 * Holds the hooks through which the main window reaches the dock dialogs and the intake thread,
 * and passes calls on to whatever is installed. Without a hook, the dock calls and a pass request
 * log a line and return null or false, while news of changed sources is dropped silently.
 */
#include "app/mainwindow/seams/dock_interfaces.h"

#include <errno.h>
#include <unistd.h>

#include "core/log/log.h"

namespace {

DockAudioRecordDlg::Maker g_dockRecorderMaker = nullptr;
DockOptionsDialog::Runner g_dockOptionsRunner = nullptr;
IntakeSyncPort* g_intakeSyncPort = nullptr;

}  // namespace

void DockAudioRecordDlg::InstallMaker(Maker maker) {
  g_dockRecorderMaker = maker;
}

std::unique_ptr<DockAudioRecordDlg> DockAudioRecordDlg::Make(LWindow* owner) {
  if (!g_dockRecorderMaker) {
    Log::Printf("Dock (Audio Cable): no dock recorder is installed");
    return nullptr;
  }
  return g_dockRecorderMaker(owner);
}

void DockOptionsDialog::Install(Runner runner) {
  g_dockOptionsRunner = runner;
}

bool DockOptionsDialog::Run(LWindow* owner) {
  if (!g_dockOptionsRunner) {
    Log::Printf("Dock (Audio File Transfer): no dock options dialog is installed");
    return false;
  }
  return g_dockOptionsRunner(owner);
}

void IntakeSyncPort::Install(IntakeSyncPort* port) {
  g_intakeSyncPort = port;
}

IntakeSyncPort* IntakeSyncPort::Installed() {
  return g_intakeSyncPort;
}

void TellIntakeSourcesChanged() {
  if (IntakeSyncPort* port = IntakeSyncPort::Installed())
    port->SourcesChanged();
}

bool RequestIntakePass() {
  IntakeSyncPort* port = IntakeSyncPort::Installed();
  if (!port) {
    Log::Printf("Sync: no intake thread is installed");
    return false;
  }
  // Set before the byte is written, so that the thread woken by it already finds the request.
  port->SyncFlag().store(1);
  const int pipe = port->WakePipeWriteEnd();
  if (pipe >= 0) {
    const uint8_t wake = 1;
    ssize_t written;
    // A signal can interrupt the write before the byte goes out; only that error is tried again.
    do {
      written = write(pipe, &wake, 1);
    } while (written < 0 && errno == EINTR);
    // A full pipe already holds a wake-up the thread has not taken.
    if (written == 1 || (written < 0 && errno == EAGAIN))
      return true;
  }
  // Reached without a pipe or after a failed write. The flag stays 1 although the result is false.
  Log::Printf("Sync: the intake thread could not be woken");
  return false;
}
