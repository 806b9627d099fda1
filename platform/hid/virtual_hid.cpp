/*
 * Simulates HID devices in memory behind the Backend, Channel and Monitor interfaces. Reports fed
 * to a device wait in its queue until a channel reads them; writes through a channel are recorded
 * and may queue an answer. An eventfd per device and per monitor lets a poll see that something
 * waits. Where both locks are needed, the back end's mutex is taken before the device's, and the
 * device and channel methods do not take the back end's.
 */
#include "platform/hid/virtual_hid.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace hid {
namespace {

// One read resets the whole count to zero, however many raises went before. The descriptor is
// non-blocking, so the read returns at once when the count is zero already.
void DrainEventFd(int fd) {
  uint64_t value = 0;
  (void)!read(fd, &value, sizeof value);
}

void RaiseEventFd(int fd) {
  const uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}

}  // namespace

VirtualHidDevice::VirtualHidDevice(DeviceInfo info)
    : info_(std::move(info)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

VirtualHidDevice::~VirtualHidDevice() {
  if (wakeFd_ >= 0)
    close(wakeFd_);
}

void VirtualHidDevice::Feed(std::vector<uint8_t> report) {
  std::lock_guard<std::mutex> hold(mutex_);
  reports_.push_back(std::move(report));
  // Raised under the same lock as the push, so a Read that finds the queue empty cannot drain the
  // wake-up of a report just added.
  WakeLocked();
}

void VirtualHidDevice::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> hold(mutex_);
  responder_ = std::move(responder);
}

void VirtualHidDevice::FailWrites(bool fail) {
  std::lock_guard<std::mutex> hold(mutex_);
  failWrites_ = fail;
}

void VirtualHidDevice::RefuseOpens(bool refuse) {
  std::lock_guard<std::mutex> hold(mutex_);
  refuseOpens_ = refuse;
}

std::vector<std::vector<uint8_t>> VirtualHidDevice::Written() {
  std::lock_guard<std::mutex> hold(mutex_);
  return written_;
}

bool VirtualHidDevice::IsOpen() {
  std::lock_guard<std::mutex> hold(mutex_);
  return openCount_ > 0;
}

void VirtualHidDevice::MarkRemoved() {
  std::lock_guard<std::mutex> hold(mutex_);
  removed_ = true;
  // Read tests removed_ before it drains, so this count is not cleared again and the descriptor
  // stays readable for every channel still open.
  WakeLocked();
}

void VirtualHidDevice::WakeLocked() {
  RaiseEventFd(wakeFd_);
}

// An open virtual device: reads take the device's queued reports, writes are recorded and may be
// answered.
class VirtualChannel : public Channel {
 public:
  VirtualChannel(std::shared_ptr<VirtualHidDevice> device, bool grab) : device_(std::move(device)) {
    std::lock_guard<std::mutex> hold(device_->mutex_);
    ++device_->openCount_;
    grab_ = grab && !device_->grabbed_;
    if (grab_)
      device_->grabbed_ = true;
  }
  ~VirtualChannel() override {
    // The lock is released at the end of the body, before device_ is destroyed, so the mutex still
    // exists even if this channel was the last owner.
    std::lock_guard<std::mutex> hold(device_->mutex_);
    --device_->openCount_;
    // A channel that was refused the grab must not clear the flag, which belongs to another open
    // channel.
    if (grab_)
      device_->grabbed_ = false;
  }
  bool Grabbed() const { return grab_; }

  int PollFd() const override { return device_->wakeFd_; }

  ReadResult Read(uint8_t* buffer, size_t capacity, size_t* length) override {
    *length = 0;
    std::lock_guard<std::mutex> hold(device_->mutex_);
    if (device_->removed_)
      return ReadResult::kRemoved;
    if (device_->reports_.empty()) {
      // A device's count is cleared only here, so one more wake-up follows the last report: after
      // three fed reports, the fourth read gives kNone and quiets the descriptor.
      DrainEventFd(device_->wakeFd_);
      return ReadResult::kNone;
    }
    // The report leaves the queue whole. With a capacity of 8, a 10-byte report gives 8 bytes and
    // the last 2 are lost.
    std::vector<uint8_t> report = std::move(device_->reports_.front());
    device_->reports_.erase(device_->reports_.begin());
    *length = std::min(capacity, report.size());
    if (*length)
      std::memcpy(buffer, report.data(), *length);
    return ReadResult::kReport;
  }

  bool Write(uint8_t reportId, const uint8_t* bytes, size_t length, int) override {
    std::vector<uint8_t> report(length + 1);
    report[0] = reportId;
    if (length)
      std::memcpy(report.data() + 1, bytes, length);
    std::lock_guard<std::mutex> hold(device_->mutex_);
    if (device_->removed_ || device_->failWrites_)
      return false;
    device_->written_.push_back(report);
    // The responder runs with the device's mutex held, so it must not call Feed, Written or
    // another locking method of this device. It answers through its return value.
    if (device_->responder_) {
      std::vector<uint8_t> answer = device_->responder_(report);
      if (!answer.empty()) {
        device_->reports_.push_back(std::move(answer));
        device_->WakeLocked();
      }
    }
    return true;
  }

 private:
  std::shared_ptr<VirtualHidDevice> device_;
  bool grab_ = false;
};

// Plug and unplug events, one eventfd count per waiting batch.
class VirtualHid::VirtualMonitor : public Monitor {
 public:
  explicit VirtualMonitor(VirtualHid* owner)
      : owner_(owner), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~VirtualMonitor() override {
    if (owner_) {
      // monitors_ holds bare pointers, so the monitor has to leave the list before it dies, or
      // PostEvent would write to freed memory.
      std::lock_guard<std::mutex> hold(owner_->mutex_);
      auto& list = owner_->monitors_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    close(fd_);
  }
  int Fd() const override { return fd_; }
  std::vector<DeviceEvent> TakeEvents() override {
    if (!owner_)
      return {};
    std::lock_guard<std::mutex> hold(owner_->mutex_);
    // Draining and taking the events under one lock keeps the count and the list in step with
    // PostEvent.
    DrainEventFd(fd_);
    return std::exchange(events_, {});
  }

  VirtualHid* owner_;
  int fd_;
  std::vector<DeviceEvent> events_;  // under the owner's mutex
};

VirtualHid::VirtualHid() = default;

VirtualHid::~VirtualHid() {
  // Monitors outliving the back end would reach a dead owner.
  std::lock_guard<std::mutex> hold(mutex_);
  for (VirtualMonitor* monitor : monitors_)
    monitor->owner_ = nullptr;
}

std::shared_ptr<VirtualHidDevice> VirtualHid::Plug(DeviceInfo info) {
  auto device = std::make_shared<VirtualHidDevice>(std::move(info));
  {
    std::lock_guard<std::mutex> hold(mutex_);
    devices_.push_back(device);
  }
  // PostEvent locks mutex_ itself, so the block above has to release it first. The device is
  // already listed when the event goes out.
  PostEvent(true, device->Info().product);
  return device;
}

void VirtualHid::Unplug(const std::shared_ptr<VirtualHidDevice>& device) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
  }
  // The device is off the list by now, so Open no longer finds it, while open channels keep it
  // alive through their shared_ptr.
  device->MarkRemoved();
  PostEvent(false, device->Info().product);
}

void VirtualHid::AddUsbDevice(uint16_t vendorId, uint16_t productId) {
  std::lock_guard<std::mutex> hold(mutex_);
  usbDevices_.emplace_back(vendorId, productId);
}

std::vector<DeviceInfo> VirtualHid::Enumerate() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<DeviceInfo> infos;
  for (const auto& device : devices_) {
    // Devices with usage 1 are left out of this list only; Open and IsUsbDevicePresent still match
    // them.
    if (device->Info().usage != 1)
      infos.push_back(device->Info());
  }
  return infos;
}

std::unique_ptr<Channel> VirtualHid::Open(const std::string& path, bool grab, DeviceInfo* info) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& device : devices_) {
    if (device->Info().path != path)
      continue;
    {
      // This lock has to end before the channel is built, as the channel's constructor locks the
      // same mutex.
      std::lock_guard<std::mutex> refusing(device->mutex_);
      if (device->refuseOpens_)
        return nullptr;
    }
    auto channel = std::make_unique<VirtualChannel>(device, grab);
    grabs_.emplace_back(path, channel->Grabbed());
    if (info)
      *info = device->Info();
    return channel;
  }
  return nullptr;
}

bool VirtualHid::IsUsbDevicePresent(uint16_t vendorId, uint16_t productId) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& [vendor, product] : usbDevices_) {
    if (vendor == vendorId && product == productId)
      return true;
  }
  for (const auto& device : devices_) {
    if (device->Info().vendorId == vendorId && device->Info().productId == productId)
      return true;
  }
  return false;
}

std::unique_ptr<Monitor> VirtualHid::StartMonitor() {
  auto monitor = std::make_unique<VirtualMonitor>(this);
  std::lock_guard<std::mutex> hold(mutex_);
  monitors_.push_back(monitor.get());
  return monitor;
}

bool VirtualHid::GrabbedForTesting(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Each successful Open appends an entry, so the search runs from the newest back. A path that
  // was not opened gives false.
  for (auto it = grabs_.rbegin(); it != grabs_.rend(); ++it) {
    if (it->first == path)
      return it->second;
  }
  return false;
}

void VirtualHid::PostEvent(bool arrived, const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (VirtualMonitor* monitor : monitors_) {
    monitor->events_.push_back(DeviceEvent{arrived, name});
    RaiseEventFd(monitor->fd_);
  }
}

}  // namespace hid
