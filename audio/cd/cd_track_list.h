#pragma once

#include <cstdint>

class LWaitInterface;

// The tracks of every optical drive, filled for all drives at once. Blocks are 1/75 s. Nine drive
// slots; a drive index above 8 uses slot 8, and only the first eight drives load tracks.
struct CdTrackList {
  static constexpr int kMaxDrives = 9;
  static constexpr int kLoadableDrives = 8;
  static constexpr int kMaxTracks = 256;

  uint8_t driveCount = 0;
  uint8_t trackCount[kMaxDrives] = {};
  uint16_t seconds[kMaxDrives][kMaxTracks] = {};
  uint32_t firstBlock[kMaxDrives][kMaxTracks] = {};
  uint32_t lastBlock[kMaxDrives][kMaxTracks] = {};
  uint8_t audio[kMaxDrives][kMaxTracks] = {};  // 1 audio, 0 data
};

// The table of contents of one drive: where each track starts and how long it is, in blocks.
struct CdToc {
  static constexpr int kMaxTracks = 255;
  struct Track {
    uint32_t start = 0;
    uint32_t length = 0;
    uint8_t audio = 0;
  };

  uint32_t firstStart = 0;
  int trackCount = 0;
  Track tracks[kMaxTracks];
};

inline constexpr uint32_t kCdBlocksPerSecond = 75;
// Status lines while the list is read.
inline constexpr char kLoadingTrackListText[] = "Loading CD Track List(s)";
inline constexpr char kPleaseWaitText[] = "Please Wait...";

// Reads the table of contents of every drive (at most 9) into `list`: from the ".TOC.plist" of a
// mounted volume, else with READ TOC. A drive whose table cannot be read shows no tracks. 0 done,
// 1 aborted (the user cancelled while a drive was being opened). Caller's thread, with `wait`
// showing the progress.
[[nodiscard]] uint32_t LoadCdTrackList(LWaitInterface* wait, CdTrackList* list);

// Copies `toc` into the entries of `drive`: seconds from one track's start to the next (the
// lead-out for the last), rounded down, 0 when negative; first and last block; audio flag.
void FillDriveTracks(const CdToc& toc, int drive, CdTrackList* list);
