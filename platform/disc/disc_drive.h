#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Optical drives: the system's list, each drive's names and medium, SCSI commands to it and the
// raw audio blocks of an audio CD. One interface with a real back end (Linux CD-ROM devices) and
// a virtual one for tests.
namespace disc {

// Bytes of one raw audio block (1/75 s of 16-bit stereo at 44100 Hz).
inline constexpr uint32_t kAudioBlockBytes = 2352;

// What a SCSI command came back with.
struct ScsiResult {
  bool taskComplete = false;  // the command was delivered and answered (else a service failure)
  uint8_t status = 0;         // the SCSI status byte; kCheckCondition carries sense data
  uint8_t senseKey = 0;
  uint8_t additionalSenseCode = 0;
  uint32_t transferred = 0;  // bytes of data received
};
inline constexpr uint8_t kScsiGood = 0x00;
inline constexpr uint8_t kCheckCondition = 0x02;
inline constexpr uint8_t kSenseNotReady = 0x02;
inline constexpr uint8_t kAscBecomingReady = 0x04;

// How opening a drive for exclusive use went.
enum class ExclusiveOpen { kOpened, kBusy, kFailed };

// One drive. Any thread, one at a time.
class DiscDrive {
 public:
  virtual ~DiscDrive() = default;

  virtual std::string VendorName() = 0;
  virtual std::string ProductName() = 0;
  // The medium's device name ("sr0"); "" when there is no medium.
  virtual std::string MediumBsdName() = 0;
  // The folder where the medium's volume is mounted; "" when there is none (Linux mounts no
  // volume for an audio CD).
  virtual std::string VolumePath() = 0;

  // Opens the drive for this process alone; kBusy when another user holds it.
  virtual ExclusiveOpen OpenExclusive() = 0;
  virtual void CloseExclusive() = 0;
  // Takes and gives back the system's own exclusive hold on the drive, which makes the system
  // let go of it.
  virtual void CycleSystemExclusive() = 0;
  // Sends a command whose data comes from the drive, while opened exclusively. False when it
  // could not be sent at all.
  virtual bool Execute(const uint8_t* command,
                       uint32_t commandLength,
                       uint8_t* data,
                       uint32_t dataSize,
                       uint32_t timeoutMs,
                       ScsiResult* result) = 0;
  // Reads `count` raw audio blocks from logical block `first` into `out` (count x 2352 bytes).
  [[nodiscard]] virtual bool ReadAudio(uint32_t first, uint32_t count, uint8_t* out) = 0;
  virtual bool EjectMedia() = 0;
};

// The system's drives.
class DiscHardware {
 public:
  virtual ~DiscHardware() = default;
  // Every drive in the system's order.
  virtual std::vector<std::shared_ptr<DiscDrive> > Drives() = 0;
};

// The hardware of the process (the Linux CD-ROM devices) or the one installed for testing.
DiscHardware& CurrentDiscHardware();
// `hardware` is not owned; null goes back to the process's own.
void InstallDiscHardwareForTesting(DiscHardware* hardware);

}  // namespace disc
