#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class LWindow;

// What the main window's dock and sync commands reach of the dictation-transfer subsystem: the
// dock (audio cable) recording window, the dock file-transfer options dialog and the intake
// thread's request for a pass now. The transfer subsystem installs them; without them the commands
// log why nothing happened and change nothing. Main thread, except where said.

// The dock (audio cable) recording window: made with the main window as owner and opened
// modeless; the main window tells it to close and deletes it after the current event.
class DockAudioRecordDlg {
 public:
  using Maker = std::unique_ptr<DockAudioRecordDlg> (*)(LWindow* owner);
  static void InstallMaker(Maker maker);
  // A new window from the installed maker; null when none is installed.
  static std::unique_ptr<DockAudioRecordDlg> Make(LWindow* owner);

  virtual ~DockAudioRecordDlg() = default;
  // Shows the window modeless with the caption and size in points; false when it could not.
  virtual bool OpenModeless(const char* caption, int width, int height) = 0;
  // Tells the window to close (it stops recording and takes its view down).
  virtual void Close() = 0;
  // Whether the window is still shown (its view attached); false once it closed itself.
  virtual bool IsOpen() const { return true; }
};

// The dock file-transfer options dialog, which stores "Dock" "Folder", "Recursive",
// "OnlyNewFiles" and "DeleteFiles".
class DockOptionsDialog {
 public:
  using Runner = bool (*)(LWindow* owner);
  static void Install(Runner runner);
  // Runs the dialog modally over `owner`; true when confirmed. False without an installed dialog.
  static bool Run(LWindow* owner);
};

// The intake thread's side of a pass now: its sync flag (read by the thread at the start of a
// pass, any thread) and the write end of its wake pipe. One byte written wakes the thread: its
// wait polls the pipe and the pass drains it (the pipe's signal does not count such a byte as set).
class IntakeSyncPort {
 public:
  static void Install(IntakeSyncPort* port);
  static IntakeSyncPort* Installed();

  virtual ~IntakeSyncPort() = default;
  virtual std::atomic<uint8_t>& SyncFlag() = 0;
  // -1 when the thread has no pipe.
  virtual int WakePipeWriteEnd() const = 0;
  // The receive sources were saved, added or removed (any thread).
  virtual void SourcesChanged() {}
};

// Tells the installed intake thread that the receive sources changed, so that it watches a saved
// folder source's folder at once; nothing without one.
void TellIntakeSourcesChanged();

// Sets the installed intake thread's sync flag and writes one byte to its wake pipe; false (and a
// log line) when no intake thread is installed or the byte could not be written.
bool RequestIntakePass();
