#include "video/open/video_frame_index_builder.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/files/path.h"
#include "core/threads/wait_interface.h"
#include "platform/audiofile/format_input.h"
#include "platform/testing/scoped_restore.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/open/media_open.h"
#include "video/source/video_source.h"

namespace {

constexpr AVRational kMicroseconds = {1, 1000000};
constexpr int64_t kNoValue = AV_NOPTS_VALUE;  // the smallest 64-bit number
constexpr uint64_t kFirstCapacity = 100000;
std::atomic<uint64_t> gFirstCapacity{kFirstCapacity};  // kFirstCapacity but in tests
constexpr int kCancelEvery = 2048;

// The open input, its packet and the late list, all released on every answer.
class IndexRead {
 public:
  explicit IndexRead(FfmpegLibrary& lib) : lib_(lib) {}
  ~IndexRead() {
    if (packet && lib_.api.av_packet_free)
      lib_.api.av_packet_free(&packet);
    if (format) {
      auto close = reinterpret_cast<void (*)(AVFormatContext*)>(
          lib_.LookUp(ffmpeg::kAvFormat, "av_close_input_file"));
      if (close)
        close(format);
    }
  }
  IndexRead(const IndexRead&) = delete;
  IndexRead& operator=(const IndexRead&) = delete;

  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;
  LVector<int64_t> late;

 private:
  FfmpegLibrary& lib_;
};

bool Cancelled(LWaitInterface* progress) {
  return progress && progress->IsCancelled();
}

int CompareTimes(const void* a, const void* b) {
  int64_t x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

uint64_t FirstCapacity() {
  return gFirstCapacity.load(std::memory_order_relaxed);
}

// The doubling growth, at least to the needed size.
bool AddEntry(LVector<VideoFrameIndexEntry>* entries, const VideoFrameIndexEntry& entry) {
  if (entries->count == entries->capacity &&
      !entries->Reserve(entries->capacity ? entries->capacity * 2 : FirstCapacity()))
    return false;
  return entries->Add(entry);
}

}  // namespace

ScopedRestore SetFirstIndexCapacityForTesting(uint64_t entries) {
  gFirstCapacity.store(entries, std::memory_order_relaxed);
  return ScopedRestore([] { gFirstCapacity.store(kFirstCapacity, std::memory_order_relaxed); });
}

void ShortenPathMiddle(const char* path, char* out, size_t size) {
  if (size == 0)
    return;
  const size_t length = strlen(path);
  if (length < size) {
    memcpy(out, path, length + 1);
    return;
  }
  if (size < 4) {
    out[0] = '\0';
    return;
  }
  const size_t room = size - 1 - 3;
  size_t head = room / 2;
  size_t tailStart = length - (room - head);
  // Never cut inside a UTF-8 sequence: the head ends before a continuation byte, the tail starts
  // on a lead byte.
  while (head > 0 && (uint8_t(path[head]) & 0xC0) == 0x80)
    --head;
  while (tailStart < length && (uint8_t(path[tailStart]) & 0xC0) == 0x80)
    ++tailStart;
  memcpy(out, path, head);
  memcpy(out + head, "...", 3);
  memcpy(out + head + 3, path + tailStart, length - tailStart + 1);
}

namespace {

FrameIndexResult BuildIndex(LWaitInterface* progress, const char* path, VideoFrameIndex* index) {
  char shortPath[51];
  ShortenPathMiddle(path, shortPath, sizeof shortPath);
  if (progress)
    progress->SetStatusText(shortPath, 0);
  index->durationMs = 0;
  index->entries.Clear();

  LVideoSource video;
  OpenFfmpegVideoSource(&video, progress, path);
  if (video.HasError())
    return FrameIndexResult::kFailed;
  const int64_t lengthMs = video.GetLength() > 0 ? video.GetLength() : 1;
  video.Release();

  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  IndexRead read(lib);
  const int opened = lib.api.avformat_open_input
                         ? audiofile::OpenFormatInput(lib.api, &read.format, path, nullptr)
                         : -1;
  if (opened != 0)
    read.format = nullptr;
  if (Cancelled(progress))
    return FrameIndexResult::kCancelled;
  if (!read.format)
    return FrameIndexResult::kFailed;
  auto findStreamInfo = reinterpret_cast<int (*)(AVFormatContext*)>(
      lib.LookUp(ffmpeg::kAvFormat, "av_find_stream_info"));
  if (!findStreamInfo || findStreamInfo(read.format) < 0)
    return FrameIndexResult::kFailed;
  const int streamIndex = FindBestVideoStream(read.format);
  if (streamIndex < 0)
    return FrameIndexResult::kFailed;
  AVStream* stream = read.format->streams[streamIndex];
  const AVCodecID codec = stream->codecpar->codec_id;
  if (codec == AV_CODEC_ID_NONE || !FindFfmpegDecoder(codec))
    return FrameIndexResult::kFailed;
  if (!lib.av_read_frame || !lib.av_rescale_q || !lib.av_rescale_rnd || !lib.av_seek_frame ||
      !lib.api.av_packet_alloc || !(read.packet = lib.api.av_packet_alloc()))
    return FrameIndexResult::kFailed;

  LVector<VideoFrameIndexEntry>& entries = index->entries;
  if (!entries.Reserve(FirstCapacity()))
    return FrameIndexResult::kFailed;
  const char* formatName =
      read.format->iformat && read.format->iformat->name ? read.format->iformat->name : "";
  const bool matroska = strstr(formatName, "matroska") != nullptr;
  const bool discontinuous =
      read.format->iformat && (read.format->iformat->flags & AVFMT_TS_DISCONT);
  const int64_t slackUs = matroska ? 10000000 : 1;
  const AVRational timeBase = stream->time_base;
  const bool mpegVideo = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
  // The step of the expected time: one frame of the stream.
  AVRational frameRate = stream->avg_frame_rate;
  if (frameRate.num <= 0 || frameRate.den <= 0)
    frameRate = stream->r_frame_rate;
  const int64_t tickUs =
      frameRate.num > 0 && frameRate.den > 0 ? int64_t(frameRate.den) * 1000000 / frameRate.num : 0;

  int64_t offsetUs = read.format->start_time != kNoValue ? -read.format->start_time : 0;
  int64_t expectedUs = kNoValue;
  int64_t lastTimeUs = 0;
  int64_t lastDts = INT64_MIN;
  int64_t lastPosition = 0;  // of this stream's last packet that had one
  int64_t maxDts = kNoValue;
  int64_t maxPts = kNoValue;
  int32_t lastDuration = 0;
  bool firstSeen = false, haveEntry = false, matroskaChecked = false;
  bool inFirstStretch = matroska;
  double lastFraction = 0.0;
  auto toStream = [&](int64_t us) { return lib.av_rescale_q(us, kMicroseconds, timeBase); };

  for (uint64_t packetsRead = 0;; ++packetsRead) {
    if (packetsRead % kCancelEvery == 0 && Cancelled(progress))
      return FrameIndexResult::kCancelled;
    const double fraction = double(lastTimeUs / 1000) / double(lengthMs);
    if (progress && std::abs(fraction - lastFraction) >= 0.01) {
      progress->SetProgress(fraction);
      lastFraction = fraction;
    }
    AVPacket* packet = read.packet;
    lib.api.av_packet_unref(packet);
    if (lib.av_read_frame(read.format, packet) < 0)
      break;
    if (packet->stream_index != streamIndex)
      continue;
    // MPEG video's parser gives no byte position to a picture that starts inside a packet of the
    // container (many key frames of a program stream among them): its entry takes the position of
    // the packet before, where a byte seek lands before it and decodes on to it.
    int64_t position = packet->pos;
    if (position < 0 && mpegVideo)
      position = lastPosition;
    else if (position >= 0)
      lastPosition = position;
    int64_t dts = packet->dts;
    int64_t pts = packet->pts;
    if (dts != kNoValue)
      dts += toStream(offsetUs);
    if (pts != kNoValue)
      pts += toStream(offsetUs);
    if (expectedUs != kNoValue && dts != kNoValue && discontinuous) {
      const int64_t d = lib.av_rescale_q(dts, timeBase, kMicroseconds);
      const int64_t diff = d - expectedUs;
      if (std::llabs(diff) > 10000000 || d + slackUs < lastTimeUs) {
        dts -= toStream(diff);
        offsetUs -= diff;
        if (pts != kNoValue)
          pts -= toStream(diff);
      }
    }
    if (!firstSeen) {
      firstSeen = true;
      if (dts != kNoValue) {
        const int64_t d =
            lib.av_rescale_rnd(dts, int64_t(timeBase.num) * 1000000, timeBase.den, AV_ROUND_UP);
        if (std::llabs(d) > 20000000) {
          dts -= toStream(offsetUs);
          if (pts != kNoValue)
            pts -= toStream(offsetUs);
          offsetUs =
              -lib.av_rescale_rnd(dts, int64_t(timeBase.num) * 1000000, timeBase.den, AV_ROUND_UP);
          dts += toStream(offsetUs);
          if (pts != kNoValue)
            pts += toStream(offsetUs);
        }
      }
    }
    int64_t t = lastTimeUs;
    if (dts != kNoValue)
      t = lib.av_rescale_q(dts, timeBase, kMicroseconds);
    else if (expectedUs != kNoValue)
      t = expectedUs;
    lastTimeUs = t;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (matroska && !matroskaChecked) {
      matroskaChecked = true;
      if (!key || pts == kNoValue)
        inFirstStretch = false;
    }
    // No value compares as the smallest number, so it never advances.
    if (!((dts > lastDts || inFirstStretch) && (haveEntry || key))) {
      expectedUs = t;
      continue;
    }
    expectedUs = t + tickUs;
    if (dts > lastDts)
      inFirstStretch = false;
    VideoFrameIndexEntry entry;
    entry.decodeTime = dts != kNoValue ? dts : (pts != kNoValue ? pts : maxPts);
    entry.presentTime = pts;
    entry.position = position;
    entry.keyFrame = key ? 1 : 0;
    if (!AddEntry(&entries, entry))
      return FrameIndexResult::kFailed;
    lastDts = dts;
    if (maxDts == kNoValue || dts > maxDts)
      maxDts = dts;
    if (maxPts == kNoValue || pts > maxPts)
      maxPts = pts;
    lastDuration = int32_t(packet->duration);
    haveEntry = true;
    if (pts != kNoValue && pts > maxDts && !read.late.Add(pts))
      return FrameIndexResult::kFailed;
  }
  if (!haveEntry)
    return FrameIndexResult::kFailed;

  int64_t endTime = 0;
  if (mpegVideo)
    endTime = maxDts;
  else if (stream->duration != 0 && stream->duration != kNoValue)
    endTime = stream->duration;
  else
    endTime = lastDuration + (maxPts != kNoValue ? maxPts : maxDts);

  LVector<int64_t>& late = read.late;
  for (uint64_t i = 0; i < late.count;) {
    if (late[i] <= maxDts) {
      late[i] = late[late.count - 1];
      --late.count;
    } else {
      ++i;
    }
  }
  if (late.count >= 2)
    qsort(late.data, late.count, sizeof(int64_t), CompareTimes);
  for (uint64_t i = 0; i < late.count; ++i) {
    VideoFrameIndexEntry trailing;
    trailing.decodeTime = late[i];
    trailing.presentTime = late[i];
    trailing.position = -1;
    trailing.keyFrame = 0;
    if (!AddEntry(&entries, trailing))
      return FrameIndexResult::kFailed;
  }
  late.Clear();
  index->durationMs =
      lib.av_rescale_rnd(endTime, int64_t(timeBase.num) * 1000, timeBase.den, AV_ROUND_UP);
  if (lib.av_seek_frame(read.format, streamIndex, toStream(-offsetUs), AVSEEK_FLAG_ANY) < 0)
    return FrameIndexResult::kFailed;
  return FrameIndexResult::kDone;
}

}  // namespace

FrameIndexResult BuildVideoFrameIndex(LWaitInterface* progress,
                                      const char* path,
                                      VideoFrameIndex* index) {
  const FrameIndexResult result = BuildIndex(progress, path, index);
  if (result != FrameIndexResult::kDone) {
    // A cancelled or failed build hands back nothing, and frees what it had taken.
    index->entries = LVector<VideoFrameIndexEntry>();
    index->durationMs = 0;
  }
  return result;
}

namespace {

// What tells a file apart from its later versions: the file itself, its size and its
// modification time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0;

  bool operator==(const FileIdentity&) const = default;
};

bool IdentifyFile(const char* path, FileIdentity* out) {
  struct stat st;
  if (stat(path, &st) != 0)
    return false;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->size = st.st_size;
  out->modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool CopyIndex(const VideoFrameIndex& from, VideoFrameIndex* to) {
  to->entries.Clear();
  if (!to->entries.Reserve(from.entries.count))
    return false;
  if (from.entries.count)
    memcpy(to->entries.data, from.entries.data, from.entries.count * sizeof(VideoFrameIndexEntry));
  to->entries.count = from.entries.count;
  to->durationMs = from.durationMs;
  return true;
}

// The one kept index, for the file it was built of.
struct KeptIndex {
  std::mutex lock;
  bool valid = false;
  char path[kPathSize] = {};
  FileIdentity identity;
  VideoFrameIndex index;
};

KeptIndex& Kept() {
  static KeptIndex kept;
  return kept;
}

}  // namespace

FrameIndexResult BuildAndKeepVideoFrameIndex(LWaitInterface* progress,
                                             const char* path,
                                             VideoFrameIndex* index) {
  FileIdentity before, after;
  const bool identified = IdentifyFile(path, &before);
  const FrameIndexResult result = BuildVideoFrameIndex(progress, path, index);
  // Kept only when the file did not change while it was read.
  VideoFrameIndex copy;
  const bool keep = result == FrameIndexResult::kDone && identified && strlen(path) < kPathSize &&
                    IdentifyFile(path, &after) && after == before && CopyIndex(*index, &copy);
  KeptIndex& kept = Kept();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (keep) {
    kept.index = std::move(copy);
    memcpy(kept.path, path, strlen(path) + 1);
    kept.identity = before;
    kept.valid = true;
  } else if (kept.valid && strcmp(kept.path, path) == 0) {
    kept.valid = false;
    kept.index = VideoFrameIndex();
  }
  return result;
}

FrameIndexResult ReuseOrBuildVideoFrameIndex(LWaitInterface* progress,
                                             const char* path,
                                             VideoFrameIndex* index) {
  FileIdentity now;
  if (IdentifyFile(path, &now)) {
    KeptIndex& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.valid && strcmp(kept.path, path) == 0 && kept.identity == now &&
        CopyIndex(kept.index, index))
      return FrameIndexResult::kDone;
  }
  return BuildAndKeepVideoFrameIndex(progress, path, index);
}
