#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "controllers/device/inp_dev_status.h"
#include "controllers/models/controller_model_record.h"
#include "controllers/models/speech_mike_buttons.h"
#include "core/text/long_string.h"
#include "core/threads/thread.h"
#include "platform/hid/hid_device.h"
#include "platform/runloop/timer_queue.h"

class LQueuedNotifyDataHandler;

// One controller (foot pedal or dictation microphone) on USB HID. Its reader thread takes the
// device's input reports, decodes each into a button mask with its model's decoder, and hands
// status changes to the manager on the main thread: a change arms a 10 ms timer on the main loop,
// and when it fires the latest pending status is posted (notify code 1), so a burst of reports
// reaches the manager as one change carrying the last mask.
//
// Owned by the manager (or by whoever made it for a probe). Open, Close and the settings run on
// the main thread; the reader thread runs ReadReports; statuses are guarded by a mutex.
class LInpDevDevice : public LThread {
 public:
  static constexpr size_t kReportBufferSize = 1024;
  static constexpr size_t kPathSize = 512;

  explicit LInpDevDevice(const ControllerModelRecord& record);
  ~LInpDevDevice() override;

  void Run() override;

  // The stored "Path" of a settings key into the HID path; always true.
  virtual bool LoadConfig(const char* key);
  // Deletes the key's values and writes "Path".
  virtual void SaveConfig(const char* key);
  // Clears the command map, opens the device once (with the model request) and closes it; false
  // when the open failed.
  virtual bool Prepare();
  // Takes the identity, path, model reply and command map of a probe; false when the probe's
  // record is no USB one.
  virtual bool CopyFrom(const LInpDevDevice& probe);
  virtual bool Open(bool query, bool flag);
  virtual void Close();
  virtual void ReadReports();
  // The same HID path and version, the other's record a USB one.
  virtual bool IsSameDevice(const LInpDevDevice& other) const;
  virtual uint64_t ButtonCount() const;
  virtual void ResizeMaps(uint64_t count);
  // The button's name ("Button / pedal %lu" unless the model names it).
  virtual void ButtonName(uint64_t index, char* out) const;
  virtual bool IsSlidePosition(uint64_t index) const;
  virtual bool HasCustomMasks() const { return false; }
  uint16_t VendorId() const { return vendorId; }
  void VendorText(char* out) const;
  uint16_t ProductId() const { return productId; }
  void ProductText(char* out) const;
  uint16_t Version() const { return version; }
  void VersionText(char* out) const;
  const char* ProductString() const { return productString; }
  const char* PathText() const { return path; }
  uint16_t UsagePage() const { return usagePage; }
  uint16_t Usage() const { return usage; }
  bool HasModelReply() const;
  // The reply bytes as "%02X" joined by single blanks.
  void ModelReplyText(LLongString* out) const;
  // Writes the model's indicator report for `state`; false for states it has none for or when
  // the write failed.
  [[nodiscard]] virtual bool SetIndicator(int state);
  // Decodes one report (kReportBufferSize bytes, zeros past `length`) into the status's mask.
  virtual void DecodeReport(const uint8_t* report, size_t length, LInpDevStatus* status);

  // The settings of key "1" under "InputDevice": the device, its path, custom masks and command
  // map.
  void SaveButtonSettings();
  void LoadButtonSettings();

  const ControllerModelRecord& Record() const { return *record; }
  LInpDevStatus Status() const;
  // Hands a status to the manager (see the class comment). Any thread.
  void SubmitStatus(const LInpDevStatus& status);
  // Sets the current status without telling anyone.
  void SetStatusQuietly(uint32_t code);
  // Where status changes go: the address of the manager's handler field.
  void SetNotifyTarget(LQueuedNotifyDataHandler* const* target) { notifyTarget = target; }
  void SetPath(const char* newPath);
  // The model reply of the last SpeechMike identification.
  std::vector<uint8_t> ModelReply() const;
  void SetModelReply(const uint8_t* bytes, size_t length);

  std::vector<LLongString> commandMap;
  std::vector<uint64_t> customMasks;
  bool customMasksInUse = false;

 protected:
  // Writes one output report with report id 0; false when none is open or it failed.
  [[nodiscard]] bool WriteReport(const uint8_t* bytes, size_t length);
  // True when the model runs the SpeechMike identification on a query open.
  bool NeedsModelRequest() const;
  // Whether an open grabs the device's keyboard twins (every recognised model).
  virtual bool GrabsInput() const { return true; }

  const ControllerModelRecord* record;
  LQueuedNotifyDataHandler* const* notifyTarget = nullptr;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t version = 0;
  char productString[260] = {};
  char path[kPathSize] = {};
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint64_t reportSize = 0;
  std::unique_ptr<hid::Channel> channel;

 private:
  // Main thread: the posted status timer's link to this device, cut when it closes.
  struct TimerLink {
    LInpDevDevice* device = nullptr;
  };
  bool IdentifySpeechMike(bool flag);
  void ArmStatusTimer();
  void PostStatusChange();
  void DropStatusTimer();

  mutable std::mutex statusMutex_;
  LInpDevStatus current_;
  LInpDevStatus pending_;
  std::shared_ptr<TimerLink> link_;  // read by the reader thread to post; replaced on the main one
  std::mutex linkMutex_;
  runloop::TimerId statusTimer_ = 0;  // main thread
  mutable std::mutex replyMutex_;
  std::vector<uint8_t> modelReply_;
  uint8_t reportBuffer_[kReportBufferSize] = {};
};

// The HID probes and holders made by class, for the factories and the manager.
// The "None" holder: no HID channel; opening, reading and closing set "Not configured".
std::unique_ptr<LInpDevDevice> MakeDeviceHolder();
// The probe that discovery opens on every HID device before a model recognises it.
std::unique_ptr<LInpDevDevice> MakeGenericProbe(const char* path);
// The temporary probe of the SpeechMike identification (the Air one or the generic USB one).
std::unique_ptr<LInpDevDevice> MakeSpeechMikeProbe(SpeechMikeKind kind, const char* path);
// A device of the model's class on its record (the holder for kNone).
std::unique_ptr<LInpDevDevice> MakeModelDevice(ControllerModel model);
