#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScopedRestore;

// USB HID devices (foot pedals, dictation microphones): enumeration with their identity, an
// exclusive channel that reads input reports and writes output reports, the presence of a USB
// device by vendor and product, and arrival and removal of USB devices as a descriptor that the
// run loop watches. The real back end is hidraw with libudev (hidraw_backend.h); tests install a
// virtual one (virtual_hid.h).
namespace hid {

// What enumeration tells of one HID device. `path` is the stable USB port path of its interface
// ("1-2.3:1.0"), which survives re-plugging into the same port.
struct DeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t version = 0;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  std::string manufacturer;
  std::string product;
  std::string path;
};

enum class ReadResult {
  kReport,   // one report was read
  kNone,     // nothing waiting
  kRemoved,  // the device is gone
};

// One open device. Owned by whoever opened it; one reader thread reads while another thread may
// write.
class Channel {
 public:
  virtual ~Channel() = default;
  // Readable (or hung up) when a report or the removal waits.
  virtual int PollFd() const = 0;
  // One report into `buffer`, without waiting.
  virtual ReadResult Read(uint8_t* buffer, size_t capacity, size_t* length) = 0;
  // Sends an output report: the report id byte, then `length` bytes. False when it could not be
  // sent within the time.
  [[nodiscard]] virtual bool Write(uint8_t reportId,
                                   const uint8_t* bytes,
                                   size_t length,
                                   int timeoutMs) = 0;
};

// A USB or FireWire device that came or went; `sysPath` is its sysfs folder (gone after a
// removal).
struct DeviceEvent {
  bool arrived = false;
  std::string sysPath;
};

// Arrival and removal notifications; armed without reporting the devices already present.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // Readable when events wait.
  virtual int Fd() const = 0;
  virtual std::vector<DeviceEvent> TakeEvents() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::vector<DeviceInfo> Enumerate() = 0;
  // Opens the device at the stable path; with `grab` its keyboard and mouse twins stop reaching
  // the desktop while it is open. Null when it is not there or cannot be opened; `info` gets its
  // identity.
  virtual std::unique_ptr<Channel> Open(const std::string& path, bool grab, DeviceInfo* info) = 0;
  virtual bool IsUsbDevicePresent(uint16_t vendorId, uint16_t productId) = 0;
  // Null when notifications cannot be had.
  virtual std::unique_ptr<Monitor> StartMonitor() = 0;
};

// The back end in use: the hidraw one over /sys unless a test installed another. Main thread or
// the device threads (the back end is stateless apart from its configuration).
Backend& Installed();
// Makes `backend` (not owned) the one in use until the restorer puts back the earlier one.
ScopedRestore InstallBackendForTesting(Backend* backend);

}  // namespace hid
