/*
 * Finds one CD track, as a numbered file on the mounted volume or as a block range from the
 * drive's table of contents, and opens it as a sound source. The lookup runs on the calling
 * thread; the open runs on a worker, which stores its result and then sets a signal. The caller
 * polls that signal in short sleeps, so a cancel or the time-out can end the wait. The worker is
 * joined before its result is read.
 */
#include "audio/cd/cd_track_info.h"

#include <cstdlib>
#include <string>

#include "audio/cd/cd_drives.h"
#include "audio/cd/cd_toc.h"
#include "audio/cd/cd_track_source.h"
#include "audio/formats/ext_audio_file_reader.h"
#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "platform/result/operation_result.h"

namespace {

// Opens one track and tells the caller through its signal.
class CdTrackOpenThread : public LThread {
 public:
  CdTrackOpenThread(CdTrackOpener opener, const CdTrackLocation& where)
      : opener_(opener), where_(where), path_(where.path) {
    // The copied location still points at the caller's buffer, so it is turned to the thread's own
    // copy of the path.
    where_.path = path_.c_str();
  }
  // Joins here, while the members that Run uses still exist.
  ~CdTrackOpenThread() override { StopAndWait(); }

  void Run() override {
    result = opener_(*this, where_);
    // Set last, so whoever sees the signal finds a complete result.
    done.Set();
  }

  LSoundSource result;
  LSignalObject done;

 private:
  CdTrackOpener opener_;
  CdTrackLocation where_;
  std::string path_;
};

// The number a name begins with; 0 when it begins with none.
long LeadingNumber(const char* name) {
  // The digit test keeps strtol from accepting leading spaces or a sign. The whole number is read,
  // so "12 Audio Track.aiff" gives 12 and is not taken for track 1.
  return (name[0] >= '0' && name[0] <= '9') ? strtol(name, nullptr, 10) : 0;
}

// Finds the track on the mounted volume (`path` set) or on the drive's blocks: 0, 1 when cancelled
// while the drive was opened, 2 when there is no such track.
int LocateTrack(LWaitInterface& wait,
                int drive,
                int track,
                char (&path)[kPathSize],
                CdTrackLocation* where) {
  char volume[LShortString::kSize];
  GetDriveVolumePath(drive, volume);
  if (volume[0]) {
    DirIterator entries;
    for (bool more = entries.Open(volume, "*"); more; more = entries.NextMatch()) {
      if (LeadingNumber(entries.Name()) == track + 1) {
        if (!PathJoin(path, volume, entries.Name(), ""))
          return kResultFailed;
        where->path = path;
        return kResultDone;
      }
    }
    // A mounted volume decides alone: without a matching name the drive's blocks are not tried.
    return kResultFailed;
  }
  where->drive = GetDrive(drive);
  CdDriveHandle handle;
  auto toc = std::make_unique<CdToc>();
  const int opened = OpenCdDrive(&wait, where->drive, &handle);
  if (opened != kResultDone)
    return opened;
  // Tracks count from 0, so trackCount itself is out of range. The last block is inclusive: start
  // 150 and length 225 give blocks 150 to 374.
  if (ReadTocScsi(handle, &wait, toc.get()) != kResultDone || track >= toc->trackCount)
    return kResultFailed;
  where->firstBlock = toc->tracks[track].start;
  where->lastBlock = toc->tracks[track].start + toc->tracks[track].length - 1;
  return kResultDone;
}

}  // namespace

LSoundSource OpenCdTrack(LThread&, const CdTrackLocation& where) {
  if (where.path && where.path[0])
    return OpenExtAudioFile(where.path);
  return MakeSource<LCdTrackSource>(where.drive, where.firstBlock, where.lastBlock);
}

int LoadCdTrackInfo(LWaitInterface* waitOrNull,
                    int drive,
                    int track,
                    LSoundSource* out,
                    char* title,
                    CdTrackOpener opener) {
  LDefaultWait defaultWait;
  LWaitInterface& wait = waitOrNull ? *waitOrNull : defaultWait;
  LShortString text;
  text.Format(kLoadingTrackFormat, track + 1);
  wait.SetStatusText(text, 0);
  wait.SetStatusText(kGettingTrackInfoText, 1);
  text.Format(kTrackTitleFormat, track + 1);
  CopyBounded(title, text, LShortString::kSize);
  *out = LSoundSource();

  char path[kPathSize] = "";
  CdTrackLocation where;
  // A track of -1 would look for number 0, which LeadingNumber also returns for names without a
  // number.
  const int located = track < 0 ? kResultFailed : LocateTrack(wait, drive, track, path, &where);
  if (located != kResultDone) {
    *out = LSoundSource(kSourceCannotOpen);
    return located;
  }
  CdTrackOpenThread worker(opener, where);
  worker.Start(LThread::kPriorityNormal);
  int result = kResultFailed;
  for (int waitedMs = 0;; waitedMs += kTrackOpenPollMs) {
    if (wait.IsCancelled()) {
      result = kResultCancelled;
      break;
    }
    wait.Sleep(kTrackOpenPollMs);
    if (worker.done.IsSet()) {
      result = kResultDone;
      break;
    }
    // Tested after the signal, so an open that ends during the last sleep still counts. With 100
    // ms steps the 300th sleep is the last.
    if (waitedMs + kTrackOpenPollMs >= kTrackOpenTimeoutMs)
      break;
  }
  if (!worker.done.IsSet())
    wait.SetStatusText(kWaitingForStopText, 1);
  worker.StopAndWait();
  // A result that comes after the cancel or time-out is dropped, and the caller keeps the default
  // handle set above.
  if (result != kResultDone)
    return result;
  *out = worker.result;
  return out->GetStatus() == kSourceUsable ? kResultDone : kResultFailed;
}
