/*
 * Fills a CdToc either from the property list on the mounted volume or from the drive's answer to
 * a SCSI command. Both ways work out a track's length as the distance to the next start, with the
 * lead-out ending the last track. ReadTocScsi needs a handle that OpenCdDrive has opened; the
 * property list is read without one.
 */
#include "audio/cd/cd_toc.h"

#include <algorithm>
#include <cstdint>

#include "audio/cd/cd_drives.h"
#include "core/files/path.h"
#include "core/system/property_list.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"

namespace {

constexpr uint32_t kTocHeaderBytes = 4;
constexpr uint32_t kDescriptorBytes = 8;
constexpr int64_t kLengthFieldOverhead = 10;  // the length's header bytes and the lead-out
constexpr int64_t kMaxListedLength = 2056;
constexpr uint8_t kDataTrackControl = 0x14;
constexpr uint8_t kControlBit5 = 0x20;
constexpr int kPlistTrackLimit = 254;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A block number of the property list, relative to `origin`; false when it is not a number that
// fits 32 bits.
bool BlockValue(const XmlNode* value, int64_t origin, uint32_t* out) {
  int64_t block = 0;
  int64_t relative = 0;
  // The subtraction is checked because the file may hold any 64-bit number. A block before the
  // origin is accepted: block 0 with origin 150 gives -150, stored as 4294967146.
  if (!PropertyList::IntegerValue(value, &block) ||
      __builtin_sub_overflow(block, origin, &relative) || relative < INT32_MIN ||
      relative > int64_t{UINT32_MAX})
    return false;
  *out = static_cast<uint32_t>(relative);
  return true;
}

}  // namespace

void CdDriveHandle::Close() {
  // Exclusive access is given up only if it was gained, so closing twice does no harm. The device
  // stays in the handle.
  if (open && device)
    device->CloseExclusive();
  open = false;
}

int ReadTocPlist(int drive, CdToc* toc) {
  char volume[LShortString::kSize];
  GetDriveVolumePath(drive, volume);
  if (!volume[0])
    return kResultFailed;
  char path[kPathSize];
  if (!PathJoin(path, volume, kTocPlistName, ""))
    return kResultFailed;
  return ReadTocPlistFile(path, toc);
}

int ReadTocPlistFile(const char* path, CdToc* toc) {
  PropertyList plist;
  if (!ReadPropertyListFile(&plist, path))
    return kResultFailed;
  const XmlNode* sessions = plist.Find("Sessions");
  const XmlNode* session = PropertyList::ArrayElement(sessions, 0);
  const XmlNode* tracks = PropertyList::DictValue(session, "Track Array");
  if (!session)
    return kResultFailed;
  int count = PropertyList::ArrayCount(tracks);
  if (count > kPlistTrackLimit)
    count = CdToc::kMaxTracks;
  int64_t origin = 0;
  const XmlNode* first = PropertyList::ArrayElement(tracks, 0);
  PropertyList::IntegerValue(PropertyList::DictValue(first, "Start Block"), &origin);
  // Keeps the absolute block of the first track; the starts stored below are relative to it.
  toc->firstStart = static_cast<uint32_t>(origin);
  toc->trackCount = count;
  for (int i = 0; i < count; ++i) {
    const XmlNode* track = PropertyList::ArrayElement(tracks, i);
    bool data = false;
    (void)PropertyList::BoolValue(PropertyList::DictValue(track, "Data"), &data);
    toc->tracks[i].audio = !data;
    // BlockValue writes only on success, so a track without a usable start block keeps 0.
    toc->tracks[i].start = 0;
    (void)BlockValue(PropertyList::DictValue(track, "Start Block"), origin, &toc->tracks[i].start);
  }
  uint32_t leadOut = 0;
  (void)BlockValue(PropertyList::DictValue(session, "Leadout Block"), origin, &leadOut);
  // A second pass, because a length needs the start of the following track. Starts 0 and 15000
  // with a lead-out at 40000 give lengths 15000 and 25000.
  for (int i = 0; i < count; ++i) {
    const uint32_t next = i + 1 < count ? toc->tracks[i + 1].start : leadOut;
    toc->tracks[i].length = next - toc->tracks[i].start;
  }
  return kResultDone;
}

int OpenCdDrive(LWaitInterface* wait,
                const std::shared_ptr<disc::DiscDrive>& device,
                CdDriveHandle* handle) {
  // Ends any access the handle still has before its device is replaced.
  handle->Close();
  handle->device = device;
  if (!device)
    return kResultFailed;
  if (wait && wait->IsCancelled())
    return kResultCancelled;
  disc::ExclusiveOpen opened = device->OpenExclusive();
  // Only a busy drive gets a second attempt. If that fails too, the disc is ejected, so a failed
  // call can leave the drive empty; other failures return without ejecting.
  if (opened == disc::ExclusiveOpen::kBusy) {
    device->CycleSystemExclusive();
    opened = device->OpenExclusive();
    if (opened != disc::ExclusiveOpen::kOpened) {
      device->EjectMedia();
      return kResultFailed;
    }
  }
  if (opened != disc::ExclusiveOpen::kOpened)
    return kResultFailed;
  handle->open = true;
  return kResultDone;
}

int ParseTocAnswer(const uint8_t* answer, uint32_t received, CdToc* toc) {
  if (received < 2)
    return kResultFailed;
  const int64_t length = (int64_t{answer[0]} << 8) | answer[1];
  if (length - kLengthFieldOverhead < 0)
    return kResultFailed;
  // A length of 34 gives (34 - 10) / 8 = 3 tracks. When the reduced length reaches
  // kMaxListedLength the count becomes 0 rather than being capped.
  int64_t count =
      length - kLengthFieldOverhead < kMaxListedLength ? (length - kLengthFieldOverhead) / 8 : 0;
  // The length may claim more than came: only tracks whose descriptor and the one after it (the
  // lead-out ends the last track) were received count, and at most 255.
  const int64_t descriptors =
      received > kTocHeaderBytes ? (received - kTocHeaderBytes) / kDescriptorBytes : 0;
  count = std::min<int64_t>({count, descriptors - 1, CdToc::kMaxTracks});
  if (count < 0)
    count = 0;
  toc->trackCount = static_cast<int>(count);
  uint32_t starts[CdToc::kMaxTracks + 1];
  // Runs one past the last track to fetch the lead-out's start, for which the array has an extra
  // place. The second condition matters when not even one descriptor came.
  for (int64_t i = 0; i <= count && i < descriptors; ++i) {
    const uint8_t* d = answer + kTocHeaderBytes + i * kDescriptorBytes;
    starts[i] = BigEndian32(d + 4);
    // The masked bit does not affect the choice: 0x14 and 0x34 both mark data, while 0x10 counts
    // as audio.
    if (i < count)
      toc->tracks[i].audio = (d[1] & ~kControlBit5) != kDataTrackControl;
  }
  toc->firstStart = count > 0 ? starts[0] : 0;
  for (int64_t i = 0; i < count; ++i) {
    toc->tracks[i].start = starts[i];
    toc->tracks[i].length = starts[i + 1] - starts[i];
  }
  return kResultDone;
}

int ReadTocScsi(CdDriveHandle& handle, LWaitInterface* waitOrNull, CdToc* toc) {
  if (!handle.open || !handle.device)
    return kResultFailed;
  LDefaultWait defaultWait;
  LWaitInterface& wait = waitOrNull ? *waitOrNull : defaultWait;
  uint8_t answer[kReadTocBytes] = {};
  disc::ScsiResult result;
  // Each attempt may use all the time that is left. Only the pauses between attempts are
  // subtracted, not the time a command took.
  for (int32_t remainingMs = static_cast<int32_t>(kReadTocTimeoutMs);;
       remainingMs -= kNotReadyPollMs) {
    if (!handle.device->Execute(kReadTocCommand, sizeof kReadTocCommand, answer, sizeof answer,
                                static_cast<uint32_t>(remainingMs), &result))
      return kResultFailed;
    // Just this one state is worth waiting for; any other answer ends the loop at once.
    const bool becomingReady = result.taskComplete && result.status == disc::kCheckCondition &&
                               result.senseKey == disc::kSenseNotReady &&
                               result.additionalSenseCode == disc::kAscBecomingReady;
    // Stops when another pause would use up the remaining time; the last not-ready answer then
    // fails the status check below.
    if (!becomingReady || remainingMs - kNotReadyPollMs <= 0)
      break;
    wait.Sleep(kNotReadyPollMs);
  }
  if (!result.taskComplete || result.status != disc::kScsiGood)
    return kResultFailed;
  // Passing the received size keeps the unfilled, zeroed rest of the buffer from being read as
  // tracks.
  return ParseTocAnswer(answer, result.transferred, toc);
}
