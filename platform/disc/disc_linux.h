#pragma once

#include <string>

#include "platform/disc/disc_drive.h"

namespace disc {

// The CD-ROM devices of Linux: the "sr" entries of the block-device folder, in number order, with
// their vendor and model from sysfs. Commands go through SG_IO, audio blocks through
// CDROMREADAUDIO, ejecting through CDROMEJECT. A volume is the medium's mount point in
// /proc/mounts.
class LinuxDiscHardware : public DiscHardware {
 public:
  // `sysBlock` is normally "/sys/block" and `dev` "/dev".
  LinuxDiscHardware(std::string sysBlock, std::string dev);
  std::vector<std::shared_ptr<DiscDrive> > Drives() override;

 private:
  std::string sysBlock_;
  std::string dev_;
};

}  // namespace disc
