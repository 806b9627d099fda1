#pragma once

#include <cstdint>
#include <memory>

#include "app/mainwindow/player/level_meter.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "audio/record/sound_recorder.h"
#include "dictation/record/dictation.h"
#include "gui/dialogs/template_dialog_window.h"
#include "gui/timers/timer_map.h"

class LQueuedNotifyDataHandler;

// "Dock (Audio Cable)": records a portable recorder played into the sound input as a new
// dictation. On construction the window makes the record ("Dock <number mod 10000>", sender
// "Dock"); it records into the record's WAV (11025 Hz, mono, 16 bits) from opening on,
// optionally level-activated and optionally from a recorder playing at high speed, and tells the
// main window through its message port: 24 when the window opens and when it goes, 19 when
// recording first begins, 20 when "Done" completed the dictation. With level activation, the first
// level that arrives 15 s or more after the last sound ends the recording as "Done" does. Main
// thread only; the recorder runs on its own thread and reports here on the main thread.
class DockRecordDialog : public DockAudioRecordDlg,
                         public LTemplateDialogWindow,
                         public LTimerMap,
                         public LSoundRecorderNotify {
 public:
  // Main-window messages the dialog posts.
  static constexpr int kNewDictationMessage = 19;
  static constexpr int kDictationCompleteMessage = 20;
  static constexpr int kDockStateMessage = 24;
  // After this much silence a level-activated recording ends by itself.
  static constexpr int64_t kAutoDoneSilenceMs = 15000;
  // A change of the settings restarts a recording that has not begun after this delay.
  static constexpr uint32_t kRestartDelayMs = 250;
  static constexpr int32_t kRestartTimerId = 1;

  // The window for `owner`, posting to the main window's message port `port` (may hold null).
  DockRecordDialog(LWindow* owner, LQueuedNotifyDataHandler* const* port);
  ~DockRecordDialog() override;

  // DockAudioRecordDlg.
  bool OpenModeless(const char* caption, int width, int height) override;
  void Close() override;
  bool IsOpen() const override;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  void OnDestroy() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // "Done": stops, stores the settings, completes the record and tells the main window.
  bool CanOK() override;
  void OnTimer(int32_t id) override;

  // LSoundRecorderNotify.
  void OnRecording(int64_t cookie) override;
  void OnWaitingForLevel(int64_t cookie) override;
  void OnRecordStopped(int64_t cookie) override;
  void OnRecordedLength(LSoundTime* ms, int64_t cookie) override;
  void OnRecordLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t cookie) override;
  void OnRecordError(uint32_t code, int64_t cookie) override;

  // Stops any recording and records again with the dialog's settings; false (with the failure in
  // the status line) when the recorder could not start.
  bool StartRecording();

  Dictation record;
  LSoundRecorder recorder;
  LDBDisplayHorizontal levelMeter;
  bool begun = false;
  bool toldMainWindow = false;
  int64_t lastSoundMs = 0;  // 0: no sound since the last stop
  double speedFactor = 1.0;

 private:
  void Post(int code, bool withPath);
  // The selected device's UID and channel, and whether it has input channels.
  void SelectedDevice(char (&uid)[260], int32_t* channel);
  bool SelectedDeviceHasChannels();
  void ShowVolumeOrSettingsButton();
  // A setting changed: restart soon, or ask for "Restart" once recording has begun.
  void SettingChanged();
  void Done();

  LWindow* owner_;
  LQueuedNotifyDataHandler* const* port_;
  bool done_ = false;
};

// The maker that start-up installs: the window over the main window `owner`, posting to the main
// window's message port.
std::unique_ptr<DockAudioRecordDlg> MakeDockRecordDialog(LWindow* owner);
