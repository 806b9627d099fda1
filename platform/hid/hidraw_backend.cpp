/*
 * Turns hidraw nodes and the sysfs tree around them into device identities, open channels and plug
 * events. Enumerate and Open both list the class/hidraw folder and ask ReadIdentity about each
 * node, so a node that it refuses is neither listed nor opened. Open then hands the node's
 * descriptor, with those of the grabbed input nodes, to an FdChannel that owns them from there on.
 * StartMonitor sets up a udev monitor, which UdevMonitor owns and drains. Device data is not
 * cached: only the root and the node opener are kept between calls.
 */
#include "platform/hid/hidraw_backend.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/hid/report_descriptor.h"

namespace hid {
namespace {

// Sysfs attributes and report descriptors are small; anything longer is not what we expect.
constexpr size_t kAttributeBytes = 4096;
constexpr size_t kDescriptorBytes = 4096;
// The bus field of HID_ID, written "0003" there.
constexpr unsigned kBusUsb = 3;
constexpr uint16_t kPointerUsage = 1;

// The whole file, at most `limit` bytes; false when it cannot be read or is longer.
bool ReadFileBytes(const std::string& path, size_t limit, std::string* out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // The one byte beyond the limit tells a full file from one that is too long: with a limit of
  // 4096, a file of 4096 bytes ends with `total` at 4096 and passes, while one of 5000 stops at
  // 4097 and is refused.
  out->assign(limit + 1, '\0');
  size_t total = 0;
  while (total <= limit) {
    const ssize_t n = read(fd, out->data() + total, limit + 1 - total);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    total += static_cast<size_t>(n);
  }
  close(fd);
  if (total > limit)
    return false;
  out->resize(total);
  return true;
}

// The first line of an attribute file, without its end.
bool ReadAttribute(const std::string& path, std::string* out) {
  if (!ReadFileBytes(path, kAttributeBytes, out))
    return false;
  const size_t end = out->find('\n');
  if (end != std::string::npos)
    out->resize(end);
  return true;
}

// Hexadecimal text (no prefix) that fits 16 bits.
bool ParseHex16(const std::string& text, uint16_t* out) {
  // Eight hexadecimal digits at most cannot overflow strtoul, so the comparison with 0xFFFF below
  // sees the true value.
  if (text.empty() || text.size() > 8)
    return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (*end || value > 0xFFFF)
    return false;
  *out = static_cast<uint16_t>(value);
  return true;
}

// "HID_ID=0003:000005F3:000000FF" of a uevent: bus, vendor, product.
bool ParseHidId(const std::string& uevent, unsigned* bus, uint16_t* vendor, uint16_t* product) {
  size_t at = 0;
  while (at < uevent.size()) {
    size_t end = uevent.find('\n', at);
    if (end == std::string::npos)
      end = uevent.size();
    const std::string line = uevent.substr(at, end - at);
    at = end + 1;
    if (line.rfind("HID_ID=", 0) != 0)
      continue;
    const std::string value = line.substr(7);
    // Four, eight and eight digits with two colons make 22 characters. In "0003:000005F3:000000FF"
    // the high halves at 5 and 14 must be "0000", and the low halves at 9 and 18 give vendor
    // 0x05F3 and product 0x00FF. A malformed HID_ID line ends the search.
    if (value.size() != 22 || value[4] != ':' || value[13] != ':')
      return false;
    uint16_t busValue = 0;
    // The bus is stored last, so it changes only when everything parsed; the vendor may already be
    // written when the product fails.
    return ParseHex16(value.substr(0, 4), &busValue) && value.substr(5, 4) == "0000" &&
           ParseHex16(value.substr(9, 4), vendor) && value.substr(14, 4) == "0000" &&
           ParseHex16(value.substr(18, 4), product) && (*bus = busValue, true);
  }
  return false;
}

// Works on the text alone, so it gives the real parent folder only for a path that RealPath has
// resolved.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the links in the path; an empty result means that it does not resolve, which
// ReadIdentity takes as no device.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved))
    return std::string();
  return resolved;
}

// The entries of a folder that begin with `prefix`, in the order the folder lists them.
std::vector<std::string> Entries(const std::string& folder, const char* prefix) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return names;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0)
      names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// Non-blocking mode lets FdChannel::Read answer that nothing waits instead of hanging in read.
int OpenDevNode(const std::string& name) {
  const std::string path = "/dev/" + name;
  return open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Owns all its descriptors. The grabbed ones are never read: they are held open only to keep the
// grab in force.
class FdChannel : public Channel {
 public:
  FdChannel(int fd, std::vector<int> grabbed) : fd_(fd), grabbed_(std::move(grabbed)) {}
  ~FdChannel() override {
    for (int fd : grabbed_) {
      (void)ioctl(fd, EVIOCGRAB, 0);
      close(fd);
    }
    close(fd_);
  }

  int PollFd() const override { return fd_; }

  // One read call takes one report, and a report longer than `capacity` is cut. `capacity` must be
  // above zero, because a read of 0 bytes counts as removal. `length` stays 0 unless a report
  // came.
  ReadResult Read(uint8_t* buffer, size_t capacity, size_t* length) override {
    *length = 0;
    for (;;) {
      const ssize_t n = read(fd_, buffer, capacity);
      if (n > 0) {
        *length = static_cast<size_t>(n);
        return ReadResult::kReport;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A hung-up node reports POLLHUP without an error on read.
        pollfd entry{fd_, POLLIN, 0};
        // The timeout of 0 makes this a check and not a wait.
        if (poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)))
          return ReadResult::kRemoved;
        return ReadResult::kNone;
      }
      // End of file (a closed peer), EIO or ENODEV: the device went away.
      return ReadResult::kRemoved;
    }
  }

  // The id and the payload go out in a single write, since each write is one report: id 0 with 9
  // bytes makes a write of 10. The id byte is sent even when it is 0. `timeoutMs` bounds the wait
  // for the node to accept data; a negative value would wait without limit.
  bool Write(uint8_t reportId, const uint8_t* bytes, size_t length, int timeoutMs) override {
    std::vector<uint8_t> report(length + 1);
    report[0] = reportId;
    if (length)
      std::memcpy(report.data() + 1, bytes, length);
    pollfd entry{fd_, POLLOUT, 0};
    if (poll(&entry, 1, timeoutMs) != 1 || !(entry.revents & POLLOUT))
      return false;
    ssize_t n;
    do {
      n = write(fd_, report.data(), report.size());
    } while (n < 0 && errno == EINTR);
    // A short write counts as failure. The rest is not sent after it, as it would go out as a
    // report of its own.
    return n == static_cast<ssize_t>(report.size());
  }

 private:
  int fd_;
  std::vector<int> grabbed_;
};

// Takes over one reference to each of the two udev objects and drops the monitor before the
// context it was made from.
class UdevMonitor : public Monitor {
 public:
  UdevMonitor(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevMonitor() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  int Fd() const override { return udev_monitor_get_fd(monitor_); }
  std::vector<DeviceEvent> TakeEvents() override {
    std::vector<DeviceEvent> events;
    // The loop ends when the socket has nothing left, which works without waiting only because
    // StartMonitor made it non-blocking. Actions other than "add" and "remove" are dropped.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const char* action = udev_device_get_action(device);
      const char* path = udev_device_get_syspath(device);
      // The event copies the path, which belongs to `device` and is gone after the unref.
      if (action && path && (!std::strcmp(action, "add") || !std::strcmp(action, "remove")))
        events.push_back(DeviceEvent{!std::strcmp(action, "add"), path});
      udev_device_unref(device);
    }
    return events;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<Channel> MakeFdChannel(int fd, std::vector<int> grabbed) {
  return std::make_unique<FdChannel>(fd, std::move(grabbed));
}

HidrawBackend::HidrawBackend(std::string sysfsRoot, NodeOpener openNode)
    : root_(std::move(sysfsRoot)), openNode_(openNode ? std::move(openNode) : OpenDevNode) {}

// Fills `info` as it goes, so some fields may already be set when it returns false; Enumerate and
// Open pass a fresh one and drop it then.
bool HidrawBackend::ReadIdentity(const std::string& name, DeviceInfo* info) const {
  // The class entry leads through links. Only the resolved path, such as
  // .../1-2.3/1-2.3:1.0/0003:05F3:00FD.0001, lets Parent climb to the interface 1-2.3:1.0 and then
  // to the USB device 1-2.3.
  const std::string hidDevice = RealPath(root_ + "/class/hidraw/" + name + "/device");
  if (hidDevice.empty())
    return false;
  std::string uevent, descriptor;
  unsigned bus = 0;
  if (!ReadFileBytes(hidDevice + "/uevent", kAttributeBytes, &uevent) ||
      !ParseHidId(uevent, &bus, &info->vendorId, &info->productId) || bus != kBusUsb)
    return false;
  if (!ReadFileBytes(hidDevice + "/report_descriptor", kDescriptorBytes, &descriptor) ||
      !ParsePrimaryUsage(reinterpret_cast<const uint8_t*>(descriptor.data()), descriptor.size(),
                         &info->usagePage, &info->usage))
    return false;
  const std::string interface = Parent(hidDevice);
  const std::string usbDevice = Parent(interface);
  std::string version;
  if (!ReadAttribute(usbDevice + "/bcdDevice", &version) || !ParseHex16(version, &info->version))
    return false;
  // The two texts are optional: a missing one leaves its field empty and does not refuse the
  // device. Clearing also removes what a refused read left in the string.
  if (!ReadAttribute(usbDevice + "/manufacturer", &info->manufacturer))
    info->manufacturer.clear();
  if (!ReadAttribute(usbDevice + "/product", &info->product))
    info->product.clear();
  info->path = BaseName(interface);
  return !info->path.empty();
}

std::vector<DeviceInfo> HidrawBackend::Enumerate() {
  std::vector<DeviceInfo> devices;
  for (const std::string& name : Entries(root_ + "/class/hidraw", "hidraw")) {
    DeviceInfo info;
    // The usage is compared alone, whatever its usage page.
    if (ReadIdentity(name, &info) && info.usage != kPointerUsage)
      devices.push_back(std::move(info));
  }
  return devices;
}

// Walks input/inputN/eventM below the HID device: input7 holding event9 gives "input/event9", to
// which the default opener adds "/dev/".
std::vector<std::string> HidrawBackend::EventNodes(const std::string& name) const {
  std::vector<std::string> nodes;
  const std::string inputs = root_ + "/class/hidraw/" + name + "/device/input";
  for (const std::string& input : Entries(inputs, "input")) {
    for (const std::string& event : Entries(inputs + "/" + input, "event"))
      nodes.push_back("input/" + event);
  }
  return nodes;
}

std::unique_ptr<Channel> HidrawBackend::Open(const std::string& path, bool grab, DeviceInfo* info) {
  if (path.empty())
    return nullptr;
  for (const std::string& name : Entries(root_ + "/class/hidraw", "hidraw")) {
    DeviceInfo found;
    // The node is looked up by port path on each call, since its hidraw number can differ after a
    // re-plug.
    if (!ReadIdentity(name, &found) || found.path != path)
      continue;
    const int fd = openNode_(name);
    if (fd < 0)
      return nullptr;
    std::vector<int> grabbed;
    if (grab) {
      // Grabbing is best effort: an input node that cannot be opened or grabbed, for instance
      // because another process holds the grab, is passed over and the channel still opens.
      for (const std::string& node : EventNodes(name)) {
        const int eventFd = openNode_(node);
        if (eventFd < 0)
          continue;
        if (ioctl(eventFd, EVIOCGRAB, 1) == 0)
          grabbed.push_back(eventFd);
        else
          close(eventFd);
      }
    }
    // Written only once the node is open, so a failed Open leaves the caller's `info` as it was.
    if (info)
      *info = std::move(found);
    return MakeFdChannel(fd, std::move(grabbed));
  }
  return nullptr;
}

bool HidrawBackend::IsUsbDevicePresent(uint16_t vendorId, uint16_t productId) {
  const std::string devices = root_ + "/bus/usb/devices";
  // An entry without both attributes is passed over, such as an interface folder like 1-2.3:1.0,
  // which has no idVendor.
  for (const std::string& name : Entries(devices, "")) {
    std::string vendor, product;
    uint16_t v = 0, p = 0;
    if (ReadAttribute(devices + "/" + name + "/idVendor", &vendor) &&
        ReadAttribute(devices + "/" + name + "/idProduct", &product) && ParseHex16(vendor, &v) &&
        ParseHex16(product, &p) && v == vendorId && p == productId)
      return true;
  }
  return false;
}

// Each failure path releases what was made so far; on success UdevMonitor takes over both objects.
std::unique_ptr<Monitor> HidrawBackend::StartMonitor() {
  udev* context = udev_new();
  if (!context)
    return nullptr;
  // udev's events come after its rules ran (the node's access rights are set); without udevd
  // only the kernel's own events exist.
  struct stat control;
  const char* source = stat("/run/udev/control", &control) == 0 ? "udev" : "kernel";
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, source);
  if (!monitor) {
    udev_unref(context);
    return nullptr;
  }
  // The filters go in before receiving is switched on, so that events of other subsystems do not
  // queue up. The two matches are alternatives: USB events pass for whole devices and not for
  // their interfaces, FireWire ones for any device type.
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "firewire", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  // The monitor's socket is blocking by default; the run loop reads it only when ready, and
  // TakeEvents drains it without waiting.
  const int fd = udev_monitor_get_fd(monitor);
  (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::make_unique<UdevMonitor>(context, monitor);
}

}  // namespace hid
