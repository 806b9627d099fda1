#include "audio/formats/moh_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "audio/effects/sequence_source.h"
#include "audio/formats/format_bytes.h"
#include "audio/formats/moh_decoder.h"
#include "audio/formats/pcm_format.h"
#include "audio/formats/pcm_sample_stream.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/files/path.h"

namespace {

constexpr int32_t kRateHz = 11025;
constexpr int64_t kHeaderBytes = 22;
constexpr int64_t kSkipLengthOffset = 4;
constexpr int64_t kRecordBytes = 12;
constexpr int64_t kRecordCountOffset = 4;
constexpr int64_t kReadBytes = 4096;
constexpr int kMohLockTimeoutMs = 1000;
constexpr char kSegmentNameFormat[] = "%u";
constexpr char kSegmentExtension[] = ".aud";
// Each segment keeps a file open while the source lives: more would run out of descriptors.
constexpr uint32_t kMaxSegments = 1000;

// The file of segment `index` in the private folder.
bool SegmentPath(const OpenTempFolder& folder, uint32_t index, char (&out)[kPathSize]) {
  char name[16];
  snprintf(name, sizeof name, kSegmentNameFormat, index);
  return PathJoin(out, folder.GetPath(), name, kSegmentExtension);
}

// Decodes the segment whose record is at `*offset` into `segmentPath`; moves `*offset` past what
// it used. False when the walk ends here: no whole record, a file that cannot be made, a check
// byte that does not match (the segment itself still counts: `*made` says whether it was made).
bool DecodeSegment(int in, int64_t* offset, const char* segmentPath, bool* made) {
  *made = false;
  uint8_t record[kRecordBytes];
  if (ReadAt(in, *offset, record, kRecordBytes) != uint64_t(kRecordBytes))
    return false;
  const int out = open(segmentPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0)
    return false;
  *made = true;
  *offset += kRecordBytes;
  MohSegmentState state(int32_t(LoadLE32(record + kRecordCountOffset)));
  uint8_t buffer[kReadBytes];
  for (;;) {
    const int64_t got = int64_t(ReadAt(in, *offset, buffer, kReadBytes));
    const int64_t used = DecodeMohSegment(&state, buffer, got, out);
    *offset += used;
    if (state.done || got < kReadBytes || state.writeFailed)
      break;
  }
  FlushMohSegment(&state, out);
  const bool closed = close(out) == 0;
  return state.done && !state.checkFailed && !state.writeFailed && closed;
}

}  // namespace

LSoundSource OpenMohFile(const char* path) {
  const int in = OpenForReading(path);
  if (in < 0)
    return LSoundSource(kSourceCannotOpen);
  if (FlockWithRetry(in, LOCK_SH | LOCK_NB, kMohLockTimeoutMs) != 0) {
    close(in);
    return LSoundSource(kSourceCannotOpen);
  }
  uint8_t header[kHeaderBytes];
  if (ReadAt(in, 0, header, kHeaderBytes) != uint64_t(kHeaderBytes)) {
    close(in);
    return LSoundSource(kSourceBadFormat);
  }
  int64_t offset = kHeaderBytes + int64_t(LoadLE32(header + kSkipLengthOffset));

  OpenTempFolder folder;
  if (!folder.Create("")) {
    close(in);
    return LSoundSource(kSourceNoBuffer);  // no room for the segment files
  }
  uint32_t segments = 0;
  for (bool more = true; more && segments < kMaxSegments;) {
    char segmentPath[kPathSize];
    if (!SegmentPath(folder, segments, segmentPath))
      break;  // no segment file can be named
    bool made = false;
    more = DecodeSegment(in, &offset, segmentPath, &made);
    if (made)
      ++segments;
  }
  close(in);

  LVector<LSequenceItem> items;
  float maxAmplitude = 0.0f;
  for (uint32_t i = 0; i < segments; ++i) {
    char segmentPath[kPathSize];
    (void)SegmentPath(folder, i, segmentPath);  // named once already when it was written
    LSequenceItem item;
    item.source = CreatePcmSampleStream(OpenForReading(segmentPath), PcmFormat::kSigned16LE,
                                        kRateHz, 1, kUnknownDataBytes);
    if (item.source.GetMaxAmplitude() > maxAmplitude)
      maxAmplitude = item.source.GetMaxAmplitude();
    if (!items.Add(item))
      return LSoundSource(kSourceNoBuffer);
  }
  LSoundSource joined =
      MakeSource<LSequenceSource>(items.data, items.count, kRateHz, uint8_t(1), maxAmplitude);
  folder.HandTo(&joined);
  return joined;
}
