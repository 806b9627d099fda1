/*
 * Builds the track list drive by drive on the calling thread. Each table of contents comes from
 * the mounted volume if it can be read there, otherwise from the opened drive, and is then copied
 * into that drive's slots. One scratch table serves all drives and is reset before each.
 */
#include "audio/cd/cd_track_list.h"

#include <memory>
#include <vector>

#include "audio/cd/cd_toc.h"
#include "core/threads/default_wait.h"
#include "platform/disc/disc_drive.h"
#include "platform/result/operation_result.h"

void FillDriveTracks(const CdToc& toc, int drive, CdTrackList* list) {
  const int count = toc.trackCount < CdToc::kMaxTracks ? toc.trackCount : CdToc::kMaxTracks;
  list->trackCount[drive] = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    const CdToc::Track& track = toc.tracks[i];
    // Signed 64-bit arithmetic lets a start before the previous one go negative and be clamped:
    // starts 0, 900 and 450 give 12 and 0 seconds.
    const int64_t next =
        i + 1 < count ? toc.tracks[i + 1].start : int64_t{track.start} + track.length;
    const int64_t blocks = next - int64_t{track.start};
    list->seconds[drive][i] = static_cast<uint16_t>((blocks > 0 ? blocks : 0) / kCdBlocksPerSecond);
    list->firstBlock[drive][i] = track.start;
    list->lastBlock[drive][i] = track.start + track.length - 1;
    list->audio[drive][i] = track.audio;
  }
}

uint32_t LoadCdTrackList(LWaitInterface* waitOrNull, CdTrackList* list) {
  LDefaultWait defaultWait;
  LWaitInterface& wait = waitOrNull ? *waitOrNull : defaultWait;
  wait.SetStatusText(kLoadingTrackListText, 0);
  wait.SetStatusText(kPleaseWaitText, 1);
  *list = CdTrackList{};
  std::vector<std::shared_ptr<disc::DiscDrive> > drives = disc::CurrentDiscHardware().Drives();
  const size_t count =
      drives.size() < CdTrackList::kMaxDrives ? drives.size() : CdTrackList::kMaxDrives;
  list->driveCount = static_cast<uint8_t>(count);
  auto toc = std::make_unique<CdToc>();
  for (size_t d = 0; d < count; ++d) {
    *toc = CdToc{};
    const int drive = static_cast<int>(d);
    if (ReadTocPlist(drive, toc.get()) != kResultDone) {
      CdDriveHandle handle;
      // Only a cancel ends the whole list, keeping the drives already filled. Other failures leave
      // this drive's count at 0 and go on to the next.
      const int opened = OpenCdDrive(&wait, drives[d], &handle);
      if (opened == kResultCancelled)
        return kResultCancelled;
      if (opened != kResultDone || ReadTocScsi(handle, &wait, toc.get()) != kResultDone)
        continue;
    }
    FillDriveTracks(*toc, drive, list);
  }
  return kResultDone;
}
