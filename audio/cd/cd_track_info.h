#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/sound_source.h"
#include "platform/disc/disc_drive.h"

class LThread;
class LWaitInterface;

// Where a track is read from: the track's file on the mounted volume, or else its blocks on the
// drive.
struct CdTrackLocation {
  const char* path = "";  // empty: read the blocks
  std::shared_ptr<disc::DiscDrive> drive;
  uint32_t firstBlock = 0;
  uint32_t lastBlock = 0;
};

// Opens a track on the worker thread `worker` (whose waits end when the caller gives up).
using CdTrackOpener = LSoundSource (*)(LThread& worker, const CdTrackLocation& where);

// The opener of the program: the file through the platform audio file service, or an
// LCdTrackSource over the drive's blocks.
LSoundSource OpenCdTrack(LThread& worker, const CdTrackLocation& where);

inline constexpr char kLoadingTrackFormat[] = "Loading CD Track %d";
inline constexpr char kGettingTrackInfoText[] = "Getting Track Information...";
inline constexpr char kTrackTitleFormat[] = "Track %d";
inline constexpr char kWaitingForStopText[] = "Waiting for the process to stop";
// How long the caller waits for the worker, in steps of the poll.
inline constexpr int kTrackOpenTimeoutMs = 30000;
inline constexpr int kTrackOpenPollMs = 100;

// Opens track `track` (from 0) of drive `drive` into `out` and its title "Track %d" into `title`
// (260 bytes), on a worker thread while `wait` shows the progress. From the mounted volume the
// track is the first entry whose name begins with the track's number; without a volume its blocks
// are read from the drive. 0 done, 1 cancelled, 2 failed (no such track, a source that failed,
// or no answer within 30 s). The worker has ended when this returns. Caller's thread.
[[nodiscard]] int LoadCdTrackInfo(LWaitInterface* wait,
                                  int drive,
                                  int track,
                                  LSoundSource* out,
                                  char* title,
                                  CdTrackOpener opener = &OpenCdTrack);
