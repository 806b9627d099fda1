#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disc/disc_drive.h"

namespace disc {

// A drive for tests: its names, whether a medium is in it, the answer it gives to READ TOC, the
// raw audio blocks of its disc (from logical block 0) and, optionally, a folder that stands for
// its mounted volume. Faults: not ready for a number of commands, busy for a number of exclusive
// opens. Counts what was asked of it. Any thread.
class VirtualDiscDrive : public DiscDrive {
 public:
  std::string VendorName() override { return vendor; }
  std::string ProductName() override { return product; }
  std::string MediumBsdName() override { return hasMedium ? bsdName : ""; }
  std::string VolumePath() override { return hasMedium ? volumePath : ""; }
  ExclusiveOpen OpenExclusive() override;
  void CloseExclusive() override { opened = false; }
  void CycleSystemExclusive() override { ++systemCycles; }
  bool Execute(const uint8_t* command,
               uint32_t commandLength,
               uint8_t* data,
               uint32_t dataSize,
               uint32_t timeoutMs,
               ScsiResult* result) override;
  [[nodiscard]] bool ReadAudio(uint32_t first, uint32_t count, uint8_t* out) override;
  bool EjectMedia() override;

  std::string vendor = "TARVEL";
  std::string product = "Virtual CD";
  std::string bsdName = "sr0";
  bool hasMedium = true;
  std::string volumePath;
  std::vector<uint8_t> tocAnswer;  // what READ TOC returns
  std::vector<uint8_t> image;      // raw blocks of 2352 bytes
  std::atomic<int> notReadyCommands{0};
  std::atomic<int> busyOpens{0};
  // Counted.
  std::atomic<int> commands{0};
  std::atomic<int> systemCycles{0};
  std::atomic<int> ejects{0};
  std::atomic<bool> opened{false};
  std::vector<uint32_t> commandTimeouts;  // under mutex
  std::mutex mutex;
};

// A list of virtual drives.
class VirtualDiscHardware : public DiscHardware {
 public:
  std::shared_ptr<VirtualDiscDrive> AddDrive();
  std::vector<std::shared_ptr<DiscDrive> > Drives() override;

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<VirtualDiscDrive> > drives_;
};

// The READ TOC answer (format 0, LBA addresses) for tracks starting at `starts` (the last entry is
// the lead-out); `dataTracks` marks those holding data.
std::vector<uint8_t> MakeTocAnswer(const std::vector<uint32_t>& starts,
                                   const std::vector<bool>& dataTracks = {});

}  // namespace disc
