/*
 * Finds optical drives by their folder names in sysfs and works each one through its device node
 * with ioctls. Each listing makes new drive objects, so an exclusive hold belongs to the object
 * that took it and ends with that object. SCSI commands need the descriptor kept by that hold; the
 * medium check and audio reads open their own for a single call.
 */
#include "platform/disc/disc_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace disc {

namespace {

constexpr uint32_t kSenseBytes = 32;
constexpr char kPrefix[] = "sr";

// The first line of a sysfs attribute, blanks at its end removed.
std::string ReadAttribute(const std::string& path) {
  FILE* file = fopen(path.c_str(), "re");
  if (!file)
    return "";
  char line[256] = {};
  if (!fgets(line, sizeof line, file))
    line[0] = 0;
  fclose(file);
  std::string text(line);
  // The cast matters where char is signed: bytes from 0x80 up would be negative and be cut off as
  // blanks.
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.pop_back();
  return text;
}

// The number after "sr", or -1 for other names.
int DriveNumber(const char* name) {
  // A bare "sr" is refused here, since atoi would turn its empty rest into 0 and pass it off as
  // sr0.
  if (strncmp(name, kPrefix, 2) != 0 || !name[2])
    return -1;
  for (const char* c = name + 2; *c; ++c) {
    if (*c < '0' || *c > '9')
      return -1;
  }
  return atoi(name + 2);
}

class LinuxDiscDrive : public DiscDrive {
 public:
  LinuxDiscDrive(std::string name, std::string sysPath, std::string devicePath)
      : name_(std::move(name)), sysPath_(std::move(sysPath)), devicePath_(std::move(devicePath)) {}
  ~LinuxDiscDrive() override { CloseExclusive(); }

  std::string VendorName() override { return ReadAttribute(sysPath_ + "/device/vendor"); }
  std::string ProductName() override { return ReadAttribute(sysPath_ + "/device/model"); }

  std::string MediumBsdName() override {
    // O_NONBLOCK lets the open succeed with no disc in the drive, so that its status can be asked.
    int fd = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return "";
    const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    close(fd);
    // An open tray, a drive still getting ready and a failed ioctl (-1) all count as no medium.
    return status == CDS_DISC_OK ? name_ : "";
  }

  std::string VolumePath() override {
    FILE* mounts = fopen("/proc/mounts", "re");
    if (!mounts)
      return "";
    char device[512], folder[512];
    std::string found;
    // Takes device and folder from each line and drops the rest; the width 511 leaves room for the
    // closing zero. The first match ends the loop.
    while (found.empty() && fscanf(mounts, "%511s %511s %*[^\n]", device, folder) == 2) {
      if (devicePath_ == device)
        found = folder;
    }
    fclose(mounts);
    return found;
  }

  ExclusiveOpen OpenExclusive() override {
    // Lets go of this object's earlier hold first; otherwise the O_EXCL open would find the drive
    // busy because of us, and the old descriptor would leak.
    CloseExclusive();
    fd_ = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_EXCL | O_CLOEXEC);
    if (fd_ >= 0)
      return ExclusiveOpen::kOpened;
    return errno == EBUSY ? ExclusiveOpen::kBusy : ExclusiveOpen::kFailed;
  }

  void CloseExclusive() override {
    if (fd_ >= 0)
      close(fd_);
    // Makes a repeated close harmless, which the destructor relies on after an explicit one.
    fd_ = -1;
  }

  // Linux keeps no hold of its own on an unmounted drive that could be cycled.
  void CycleSystemExclusive() override {}

  bool Execute(const uint8_t* command,
               uint32_t commandLength,
               uint8_t* data,
               uint32_t dataSize,
               uint32_t timeoutMs,
               ScsiResult* result) override {
    *result = ScsiResult{};
    if (fd_ < 0)
      return false;
    uint8_t cdb[16] = {};
    uint8_t sense[kSenseBytes] = {};
    memcpy(cdb, command, std::min<uint32_t>(commandLength, sizeof cdb));
    sg_io_hdr_t io = {};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(std::min<uint32_t>(commandLength, sizeof cdb));
    io.cmdp = cdb;
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.dxferp = data;
    io.dxfer_len = dataSize;
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = timeoutMs;
    // False means only that the request did not go through; an error from the drive itself is
    // reported in `result` with true.
    if (ioctl(fd_, SG_IO, &io) < 0)
      return false;
    // Driver bit 0x08 only says that sense data came along, so it is masked out: status 0x02 with
    // driver_status 0x08 is still an answered command.
    result->taskComplete = io.host_status == 0 && (io.driver_status & ~0x08) == 0;
    result->status = io.status;
    // Fixed-format sense data has the key in the low half of byte 2 and the additional code in
    // byte 12. With fewer bytes written, both stay 0.
    if (io.sb_len_wr >= 14) {
      result->senseKey = sense[2] & 0x0F;
      result->additionalSenseCode = sense[12];
    }
    // resid is the part of the buffer left unfilled: 804 bytes asked with resid 792 gives 12. The
    // sum is signed so that a resid above dataSize ends as 0 and does not wrap.
    const int received = static_cast<int>(dataSize) - io.resid;
    result->transferred = received > 0 ? static_cast<uint32_t>(received) : 0;
    return true;
  }

  bool ReadAudio(uint32_t first, uint32_t count, uint8_t* out) override {
    int fd = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    cdrom_read_audio request = {};
    request.addr.lba = static_cast<int>(first);
    request.addr_format = CDROM_LBA;
    request.nframes = static_cast<int>(count);
    request.buf = out;
    const bool ok = ioctl(fd, CDROMREADAUDIO, &request) == 0;
    close(fd);
    return ok;
  }

  bool EjectMedia() override {
    // Uses the exclusive descriptor while there is one; a descriptor opened just for this call is
    // the only one closed below.
    int fd = fd_ >= 0 ? fd_ : open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    const bool ok = ioctl(fd, CDROMEJECT, 0) == 0;
    if (fd != fd_)
      close(fd);
    return ok;
  }

 private:
  std::string name_;
  std::string sysPath_;
  std::string devicePath_;
  int fd_ = -1;
};

}  // namespace

LinuxDiscHardware::LinuxDiscHardware(std::string sysBlock, std::string dev)
    : sysBlock_(std::move(sysBlock)), dev_(std::move(dev)) {}

std::vector<std::shared_ptr<DiscDrive> > LinuxDiscHardware::Drives() {
  std::vector<std::pair<int, std::string> > names;
  // A folder that cannot be opened gives an empty list, the same as a system without drives.
  if (DIR* dir = opendir(sysBlock_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const int number = DriveNumber(entry->d_name);
      if (number >= 0)
        names.emplace_back(number, entry->d_name);
    }
    closedir(dir);
  }
  // Pairs compare by number first, which puts sr2 before sr10; sorting the names alone would not.
  std::sort(names.begin(), names.end());
  std::vector<std::shared_ptr<DiscDrive> > drives;
  for (const auto& [number, name] : names) {
    drives.push_back(
        std::make_shared<LinuxDiscDrive>(name, sysBlock_ + "/" + name, dev_ + "/" + name));
  }
  return drives;
}

}  // namespace disc
