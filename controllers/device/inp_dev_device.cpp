/*
 * Opens a HID controller, reads it on its own thread and reports status changes on the main loop.
 * Open fills in the device's identity and starts the reader, whose passes through ReadReports
 * decode each report and hand it to SubmitStatus. There it becomes the pending status; a posted
 * closure arms a timer, and PostStatusChange makes the pending status current and notifies the
 * target. No mutex here covers the channel, so the reader must be stopped before the channel is
 * replaced or released. Statuses, the timer link and the model reply each have their own mutex.
 */
#include "controllers/device/inp_dev_device.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/text/utf.h"
#include "core/threads/poll_set.h"
#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/wait_interface.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr int kStatusDelayMs = 10;
constexpr int kReportWaitMs = 100;
constexpr int kReaderPauseMs = 50;
constexpr int kRequestTimeoutMs = 100;
constexpr int kReplyWaitMs = 100;
constexpr size_t kShortRequestBytes = 9;
constexpr size_t kAirRequestBytes = 64;
constexpr char kRequestFailedText[] = "Couldn't send request for SpeechMike model";

// The SpeechMike identification applies to these devices.
constexpr uint16_t kSpeechMikeProducts[] = {0x0C1C, 0x149A};
constexpr uint16_t kSpeechMikeAirProduct = 0x0BB8;

}  // namespace

// --- Status.

bool LInpDevStatus::operator==(const LInpDevStatus& other) const {
  // The text counts only for errors, where it can be a message of its own; for the other codes it
  // follows from the code.
  if (code != other.code || mask != other.mask || extra != other.extra)
    return false;
  return code != kInpDevError || std::strcmp(text, other.text) == 0;
}

// Sets the text along with the code, empty for an unknown one, and leaves the mask alone; Close
// clears the mask itself for that reason.
void LInpDevStatus::SetCode(uint32_t newCode) {
  code = newCode;
  const char* name = "";
  switch (newCode) {
    case kInpDevNotConfigured:
      name = "Not configured";
      break;
    case kInpDevNotOpen:
      name = "Not open";
      break;
    case kInpDevNotDetected:
      name = "Not detected";
      break;
    case kInpDevOk:
      name = "OK";
      break;
    case kInpDevError:
      name = "Error";
      break;
    default:
      break;
  }
  CopyBounded(text, name, sizeof text);
}

// --- Device.

LInpDevDevice::LInpDevDevice(const ControllerModelRecord& modelRecord) : record(&modelRecord) {
  current_.SetCode(kInpDevNotOpen);
  // Marks the pending slot as empty; SubmitStatus then compares with the current status instead.
  pending_.code = kInpDevNonePending;
}

LInpDevDevice::~LInpDevDevice() {
  // Concrete classes stop the reader in their own destructors (it calls their decoder); this
  // releases what is left.
  StopAndWait();
  channel.reset();
  {
    std::lock_guard<std::mutex> hold(linkMutex_);
    // A closure already posted to the main loop may still hold the link; the null makes it do
    // nothing.
    if (link_)
      link_->device = nullptr;
  }
  DropStatusTimer();
}

void LInpDevDevice::Run() {
  pthread_setname_np(pthread_self(), "LInpDevDevice");
  while (!IsCancelled()) {
    ReadReports();
    if (Sleep(kReaderPauseMs))
      break;
  }
}

bool LInpDevDevice::LoadConfig(const char* key) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, "Path", "", value);
  SetPath(value);
  return true;
}

void LInpDevDevice::SaveConfig(const char* key) {
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, key, "Path");
  SettingsRegistry::SetUserString(key, "Path", path);
}

bool LInpDevDevice::Prepare() {
  customMasksInUse = false;
  commandMap.clear();
  SetStatusQuietly(kInpDevNotOpen);
  // Opening with the query on runs the SpeechMike identification; the identity and model reply it
  // gathers survive the Close, ready for CopyFrom.
  const bool opened = Open(true, true);
  Close();
  return opened;
}

// The record, channel, status and custom masks stay this device's own, so it still has to be
// opened. A probe without a USB record is refused before anything is changed.
bool LInpDevDevice::CopyFrom(const LInpDevDevice& probe) {
  if (probe.record->interface != ControllerModelRecord::kInterfaceUsb)
    return false;
  vendorId = probe.vendorId;
  productId = probe.productId;
  version = probe.version;
  std::memcpy(productString, probe.productString, sizeof productString);
  std::memcpy(path, probe.path, sizeof path);
  usagePage = probe.usagePage;
  usage = probe.usage;
  reportSize = probe.reportSize;
  const std::vector<uint8_t> reply = probe.ModelReply();
  SetModelReply(reply.data(), reply.size());
  commandMap = probe.commandMap;
  return true;
}

// Tests the identity fields, which stay zero until Open or CopyFrom fills them.
bool LInpDevDevice::NeedsModelRequest() const {
  if (vendorId != kPhilipsVendor || usagePage != kSpeechMikeUsagePage)
    return false;
  for (uint16_t product : kSpeechMikeProducts) {
    if (productId == product)
      return true;
  }
  return productId == kSpeechMikeAirProduct;
}

bool LInpDevDevice::Open(bool query, bool flag) {
  if (!path[0])
    return false;
  // Opened again while open (a cancelled properties sheet does so): the reader ends before its
  // channel goes, and the old channel lets the device go before the new one seizes it.
  StopAndWait();
  channel.reset();
  hid::DeviceInfo info;
  channel = hid::Installed().Open(path, GrabsInput(), &info);
  if (!channel) {
    LInpDevStatus lost;
    lost.SetCode(kInpDevNotDetected);
    SubmitStatus(lost);
    return false;
  }
  CopyUtf8Truncated(productString, info.product.c_str(), sizeof productString);
  vendorId = info.vendorId;
  productId = info.productId;
  version = info.version;
  usagePage = info.usagePage;
  usage = info.usage;
  reportSize = kReportBufferSize;
  // The reader has not been started yet: identification gives this channel up so that the probe
  // can open the same path.
  if (query && NeedsModelRequest())
    return IdentifySpeechMike(flag);
  Start();
  LInpDevStatus ok;
  ok.SetCode(kInpDevOk);
  SubmitStatus(ok);
  return true;
}

bool LInpDevDevice::IdentifySpeechMike(bool flag) {
  SetModelReply(nullptr, 0);
  const bool air = productId == kSpeechMikeAirProduct;
  std::unique_ptr<LInpDevDevice> probe =
      MakeSpeechMikeProbe(air ? SpeechMikeKind::kAir : SpeechMikeKind::kGeneric, path);
  Close();
  // Query is off, or the probe would start an identification of its own and never end.
  if (!probe->Open(false, flag)) {
    LInpDevStatus lost;
    lost.SetCode(kInpDevNotDetected);
    SubmitStatus(lost);
    return false;
  }
  uint8_t request[kAirRequestBytes] = {kSpeechMikeModelByte};
  if (!probe->WriteReport(request, air ? kAirRequestBytes : kShortRequestBytes)) {
    probe->Close();
    LInpDevStatus failed;
    failed.SetCode(kInpDevError);
    // Has to follow SetCode, which writes its own text.
    CopyBounded(failed.text, kRequestFailedText, sizeof failed.text);
    SubmitStatus(failed);
    return false;
  }
  // The probe's reader stores the reply as it arrives.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
  // Blocks the calling thread for up to about 100 ms. No reply in that time is no failure: the
  // device is reopened with an empty one.
  while (!probe->HasModelReply() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::vector<uint8_t> reply = probe->ModelReply();
  SetModelReply(reply.data(), reply.size());
  // The probe lets go of the path before this device opens it again, and query is off for that
  // open so the request is not repeated.
  probe->Close();
  probe.reset();
  return Open(false, flag);
}

void LInpDevDevice::Close() {
  // The reader goes first: a status it submitted later would fill the pending slot and create a
  // link again after they had been cleared.
  StopAndWait();
  channel.reset();
  {
    std::lock_guard<std::mutex> hold(statusMutex_);
    current_.SetCode(kInpDevNotOpen);
    current_.mask = 0;
    pending_.code = kInpDevNonePending;
  }
  {
    std::lock_guard<std::mutex> hold(linkMutex_);
    if (link_)
      link_->device = nullptr;
    link_.reset();
  }
  DropStatusTimer();
}

void LInpDevDevice::ReadReports() {
  if (!channel) {
    channel = hid::Installed().Open(path, GrabsInput(), nullptr);
    if (!channel)
      return;
  }
  for (;;) {
    LPollSet set;
    if (!set.Add(channel->PollFd()) || WaitFds(&set, kReportWaitMs) != kWaitReady)
      return;
    uint8_t raw[kReportBufferSize];
    size_t length = 0;
    const hid::ReadResult result = channel->Read(raw, sizeof raw, &length);
    if (result == hid::ReadResult::kRemoved) {
      LInpDevStatus lost;
      lost.SetCode(kInpDevNotDetected);
      SubmitStatus(lost);
      return;
    }
    if (result == hid::ReadResult::kNone)
      return;
    // A decoder may read any byte of the buffer: past the report it reads zeros.
    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    std::memcpy(reportBuffer_, raw, length);
    // Starting from the stored status lets a decoder leave the mask untouched. The code is set to
    // OK because the stored one can still be not open until the first change is posted.
    LInpDevStatus status = Status();
    status.SetCode(kInpDevOk);
    DecodeReport(reportBuffer_, length, &status);
    SubmitStatus(status);
  }
}

bool LInpDevDevice::IsSameDevice(const LInpDevDevice& other) const {
  return other.record->interface == ControllerModelRecord::kInterfaceUsb &&
         std::strcmp(path, other.path) == 0 && version == other.version;
}

uint64_t LInpDevDevice::ButtonCount() const {
  return record->buttonCount;
}

void LInpDevDevice::ResizeMaps(uint64_t count) {
  customMasks.resize(count, 0);
  commandMap.resize(count);
}

void LInpDevDevice::ButtonName(uint64_t index, char* out) const {
  std::snprintf(out, 260, "Button / pedal %lu", static_cast<unsigned long>(index + 1));
}

bool LInpDevDevice::IsSlidePosition(uint64_t) const {
  return false;
}

void LInpDevDevice::VendorText(char* out) const {
  std::snprintf(out, 260, "0x%04X", vendorId);
}

void LInpDevDevice::ProductText(char* out) const {
  std::snprintf(out, 260, "0x%04X", productId);
}

void LInpDevDevice::VersionText(char* out) const {
  if (version == 0)
    CopyBounded(out, "N/A", 260);
  else
    std::snprintf(out, 260, "0x%04X", version);
}

bool LInpDevDevice::HasModelReply() const {
  std::lock_guard<std::mutex> hold(replyMutex_);
  return !modelReply_.empty();
}

void LInpDevDevice::ModelReplyText(LLongString* out) const {
  out->Empty();
  const std::vector<uint8_t> reply = ModelReply();
  for (size_t i = 0; i < reply.size(); ++i)
    out->AppendFormat(i ? " %02X" : "%02X", reply[i]);
}

std::vector<uint8_t> LInpDevDevice::ModelReply() const {
  std::lock_guard<std::mutex> hold(replyMutex_);
  return modelReply_;
}

void LInpDevDevice::SetModelReply(const uint8_t* bytes, size_t length) {
  std::lock_guard<std::mutex> hold(replyMutex_);
  modelReply_.assign(bytes, bytes + length);
}

bool LInpDevDevice::SetIndicator(int) {
  return false;
}

void LInpDevDevice::DecodeReport(const uint8_t*, size_t, LInpDevStatus*) {}

bool LInpDevDevice::WriteReport(const uint8_t* bytes, size_t length) {
  return channel && channel->Write(0, bytes, length, kRequestTimeoutMs);
}

LInpDevStatus LInpDevDevice::Status() const {
  std::lock_guard<std::mutex> hold(statusMutex_);
  return current_;
}

// Leaves the mask and any pending status as they are; a pending one will still take over later.
void LInpDevDevice::SetStatusQuietly(uint32_t code) {
  std::lock_guard<std::mutex> hold(statusMutex_);
  current_.SetCode(code);
}

void LInpDevDevice::SetPath(const char* newPath) {
  CopyBounded(path, newPath ? newPath : "", sizeof path);
}

void LInpDevDevice::SubmitStatus(const LInpDevStatus& status) {
  {
    std::lock_guard<std::mutex> hold(statusMutex_);
    // The newest known status is what counts. With current mask 0 and pending mask 1, a new mask 0
    // must replace the pending one; compared with the current status it would be dropped and the
    // press would stay.
    const LInpDevStatus& against = pending_.code != kInpDevNonePending ? pending_ : current_;
    if (status == against)
      return;
    pending_ = status;
  }
  std::shared_ptr<TimerLink> link;
  {
    std::lock_guard<std::mutex> hold(linkMutex_);
    if (!link_) {
      link_ = std::make_shared<TimerLink>();
      link_->device = this;
    }
    // The closures hold the link, not the device, which may be gone by the time the main loop runs
    // them.
    link = link_;
  }
  // The timer belongs to the main loop: the reader thread only asks for it to be armed.
  runloop::Main().Post([link] {
    if (link->device)
      link->device->ArmStatusTimer();
  });
}

void LInpDevDevice::ArmStatusTimer() {
  // A timer already set is moved to 10 ms from now, so a steady burst keeps pushing the change
  // back; when it can't be moved a new one is added.
  if (statusTimer_ && runloop::Main().SetTimerNextFire(statusTimer_, kStatusDelayMs))
    return;
  std::shared_ptr<TimerLink> link;
  {
    std::lock_guard<std::mutex> hold(linkMutex_);
    link = link_;
  }
  if (!link)
    return;
  statusTimer_ = runloop::Main().AddTimer(kStatusDelayMs, [link](runloop::TimerId) {
    if (link->device)
      link->device->PostStatusChange();
  });
}

void LInpDevDevice::PostStatusChange() {
  LInpDevStatusChange change;
  {
    std::lock_guard<std::mutex> hold(statusMutex_);
    if (pending_.code == kInpDevNonePending)
      return;
    // Built before current_ is overwritten, so masks 0, 1, 2 in one burst are posted as 0 to 2.
    change = LInpDevStatusChange{this, current_, pending_};
    current_ = pending_;
    pending_.code = kInpDevNonePending;
  }
  // Posted after the lock is released. Without a target the current status has still moved on, so
  // Status works for a probe too.
  if (notifyTarget)
    LQueuedNotifyDataHandler::PostData(notifyTarget, kInpDevStatusChangeCode, &change,
                                       sizeof change);
}

void LInpDevDevice::DropStatusTimer() {
  if (statusTimer_)
    runloop::Main().RemoveTimer(statusTimer_);
  statusTimer_ = 0;
}
