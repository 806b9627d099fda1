#pragma once

#include <cstdint>
#include <memory>

#include "audio/cd/cd_track_list.h"
#include "platform/disc/disc_drive.h"

class LWaitInterface;

// A drive opened for SCSI commands. Closing gives the drive back.
struct CdDriveHandle {
  std::shared_ptr<disc::DiscDrive> device;
  bool open = false;

  ~CdDriveHandle() { Close(); }
  void Close();
};

// The READ TOC command: logical block addresses, format 0, from track 1, 2048 bytes.
inline constexpr uint8_t kReadTocCommand[10] = {0x43, 0, 0, 0, 0, 0, 0x01, 0x08, 0x00, 0x00};
inline constexpr uint32_t kReadTocBytes = 2048;
inline constexpr uint32_t kReadTocTimeoutMs = 20000;
inline constexpr int kNotReadyPollMs = 500;
inline constexpr char kTocPlistName[] = ".TOC.plist";

// Reads the ".TOC.plist" of drive `drive`'s mounted volume into `toc`: 0, or 2 when there is no
// volume, no file or no session. At most 255 tracks.
[[nodiscard]] int ReadTocPlist(int drive, CdToc* toc);
// Reads the ".TOC.plist" file at `path` into `toc`: 0, or 2 when it cannot be read or has no
// session.
[[nodiscard]] int ReadTocPlistFile(const char* path, CdToc* toc);

// Opens `device` for exclusive use: when another user holds it, the system's hold is cycled and
// the open tried once more; when that fails too the medium is ejected. 0 opened, 1 cancelled,
// 2 failed.
[[nodiscard]] int OpenCdDrive(LWaitInterface* wait,
                              const std::shared_ptr<disc::DiscDrive>& device,
                              CdDriveHandle* handle);

// Sends READ TOC to the open drive and parses the answer into `toc`. A medium that is still
// becoming ready is asked again every 500 ms (through `wait`) for up to 20 s. 0, or 2 on failure.
[[nodiscard]] int ReadTocScsi(CdDriveHandle& handle, LWaitInterface* wait, CdToc* toc);

// Parses a READ TOC answer of which `received` bytes came: tracks as the length field counts them,
// bounded by the descriptors received (the lead-out included) and by 255. 0, or 2 when the
// answer is too short.
[[nodiscard]] int ParseTocAnswer(const uint8_t* answer, uint32_t received, CdToc* toc);
