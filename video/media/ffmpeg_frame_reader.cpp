#include "video/media/ffmpeg_frame_reader.h"

#include <algorithm>
#include <cstdlib>

#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "platform/ffmpeg/decoder_call.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"

namespace {

constexpr AVRational kSeekMicroseconds = {1, 1000000};

FfmpegLibrary& Library() {
  return *FfmpegLibrary::Instance();
}

// The image format whose plane layout `formatId` has: full-range 4:2:0 lays out its planes as
// 4:2:0 does.
int32_t LayoutOf(int32_t formatId) {
  return formatId == kImageFormatYuvj420 ? kImageFormatYuv420 : formatId;
}

}  // namespace

FfmpegFrameReader::~FfmpegFrameReader() {
  FfmpegLibrary& lib = Library();
  if (packet_ && lib.api.av_packet_free)
    lib.api.av_packet_free(&packet_);
  FreePrivateCopy();
  if (extraFrame_ && lib.avcodec_free_frame)
    lib.avcodec_free_frame(&extraFrame_);
}

bool FfmpegFrameReader::OpenWithIndex(const char* path, const VideoFrameIndex& index) {
  indexDurationMs_ = index.durationMs;
  indexEntries_.Clear();
  if (!indexEntries_.Reserve(index.entries.count))
    return false;
  for (const VideoFrameIndexEntry& entry : index.entries)
    (void)indexEntries_.Add(entry);  // room is reserved
  positionedEntries_ = indexEntries_.count;
  while (positionedEntries_ > 0 && indexEntries_[positionedEntries_ - 1].position < 0)
    --positionedEntries_;
  return Open(path);
}

bool FfmpegFrameReader::ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) {
  const bool waiting = pendingSeekMs_ >= 0 && frameReady_ && currentTimeMs_ == pendingSeekMs_;
  pendingSeekMs_ = -1;
  if (!waiting && !DecodeNextFrame())
    return false;
  frameReady_ = false;
  const AVFrame* picture = CurrentFrame();
  if (!picture || picture->width <= 0 || picture->height <= 0)
    return false;
  frame->time = currentTimeMs_;
  // The frame takes the picture's own size and layout, never the stream's: a stream may change
  // size part way, and a smaller picture read by the stream's size is read past its planes.
  const uint64_t strides[3] = {uint64_t(std::abs(picture->linesize[0])),
                               uint64_t(std::abs(picture->linesize[1])),
                               uint64_t(std::abs(picture->linesize[2]))};
  LImageFormat format = outputFormat_;
  format.width = picture->width;
  format.height = picture->height;
  format.SetStrides(strides[0], strides[1], strides[2]);
  LImageBuffer& image = frame->image;
  const LImageBufferStore* store = image.GetStore();
  if (store && store->GetData() == picture->data[0] && image.GetFormat() == format)
    return true;  // the buffer already shows this picture
  uint8_t* const planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
  image.CopyFormatAndAttach(format, planes, strides[0], strides[1], strides[2]);
  return true;
}

bool FfmpegFrameReader::DeliverPicture(AVFrame* picture) {
  // The frames go out described by the output's pixel format: a picture of another sampling (a
  // stream that changes it part way) read by the output's layout would be read past its planes
  // or in wrong colours.
  const int32_t pictureFormatId = FfmpegPixelFormatToImageFormat(
      Ffmpeg2NumberFromAvPixelFormat(AVPixelFormat(picture->format)));
  if (ConvertsPictures() || LayoutOf(pictureFormatId) == LayoutOf(outputFormat_.formatId))
    return FfmpegInputFile::DeliverPicture(picture);
  const AVPixelFormat output =
      AvPixelFormatFromFfmpeg2Number(ImageFormatToFfmpegPixelFormat(outputFormat_.formatId));
  if (output == AV_PIX_FMT_NONE || !ConvertToLayout(picture, output))
    return false;
  currentFrame_ = extraFrames_[0];
  return true;
}

bool FfmpegFrameReader::ConvertToLayout(const AVFrame* picture, AVPixelFormat format) {
  FfmpegLibrary& lib = Library();
  AVFrame* layout = extraFrames_[0];
  const int width = picture->width;
  const int height = picture->height;
  if (!layout || width <= 0 || height <= 0 || !lib.sws_scale || !lib.av_frame_unref ||
      !lib.api.av_frame_get_buffer || !lib.api.sws_getContext)
    return false;
  const bool refit = layout->format != format || layout->width != width ||
                     layout->height != height || !layout->data[0];
  if (refit) {
    lib.av_frame_unref(layout);
    layout->format = format;
    layout->width = width;
    layout->height = height;
    if (lib.api.av_frame_get_buffer(layout, 0) < 0)
      return false;
  }
  if (refit || !secondScaler_ || layoutSourceFormat_ != picture->format) {
    if (secondScaler_)
      lib.api.sws_freeContext(secondScaler_);
    secondScaler_ =
        lib.api.sws_getContext(width, height, AVPixelFormat(picture->format), width, height, format,
                               SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    layoutSourceFormat_ = picture->format;
  }
  return secondScaler_ && lib.sws_scale(secondScaler_, picture->data, picture->linesize, 0, height,
                                        layout->data, layout->linesize) > 0;
}

bool FfmpegFrameReader::PrimeAndRewind() {
  if (!format_ || videoStreamIndex_ < 0)
    return false;
  // The index counts from the file's start, the decoder from the video stream's own: where the
  // sound starts earlier (an Opus stream's pre-skip), the two differ by a constant.
  const AVStream* stream = format_->streams[videoStreamIndex_];
  const int64_t streamStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  indexShift_ =
      streamStart - Library().av_rescale_q(-startOffsetUs_, kSeekMicroseconds, stream->time_base);
  if (indexDurationMs_ > 0)
    durationMs_ = std::max<int64_t>(indexDurationMs_ - StreamToMsUp(indexShift_), 1);
  return PrimeDecoder() && Seek(0);
}

int64_t FfmpegFrameReader::StreamToMsUp(int64_t time) const {
  const AVRational base = format_->streams[videoStreamIndex_]->time_base;
  return Library().av_rescale_rnd(time, int64_t(base.num) * 1000, base.den, AV_ROUND_UP);
}

int64_t FfmpegFrameReader::IndexToFileTime(int64_t indexTime) const {
  const AVRational base = format_->streams[videoStreamIndex_]->time_base;
  return indexTime - Library().av_rescale_q(startOffsetUs_, kSeekMicroseconds, base);
}

bool FfmpegFrameReader::SeekToEntry(uint64_t k, bool raise) {
  FfmpegLibrary& lib = Library();
  const VideoFrameIndexEntry entry = indexEntries_[k];
  if (byteSeek_)
    return lib.av_seek_frame(format_, videoStreamIndex_, entry.position,
                             AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) >= 0;
  int64_t time = IndexToFileTime(entry.decodeTime);
  if (raise && time < 0)
    time = 0;
  return lib.av_seek_frame(format_, videoStreamIndex_, time, AVSEEK_FLAG_BACKWARD) >= 0;
}

uint64_t FfmpegFrameReader::EntryOfPacket(int64_t position) const {
  const uint64_t none = indexEntries_.count;
  // A picture that starts inside a packet of the container has no byte position of its own (the
  // index gave it the position of the one before): it is the entry after the packet before it.
  if (position < 0)
    return packetEntry_ < none ? packetEntry_ + 1 : none;
  // The entries with a byte position come first, in the file's order; the first of them at this
  // position is the packet's own.
  const VideoFrameIndexEntry* first = indexEntries_.data;
  const VideoFrameIndexEntry* found = std::lower_bound(
      first, first + positionedEntries_, position,
      [](const VideoFrameIndexEntry& entry, int64_t at) { return entry.position < at; });
  return found < first + positionedEntries_ ? uint64_t(found - first) : none;
}

void FfmpegFrameReader::FreePrivateCopy() {
  if (copyBuffer_ && Library().av_free)
    Library().av_free(copyBuffer_);
  copyBuffer_ = nullptr;
  copyMs_ = -1;
}

bool FfmpegFrameReader::KeepPrivateCopy(int64_t ms) {
  FfmpegLibrary& lib = Library();
  const AVFrame* picture = CurrentFrame();
  auto getSize = reinterpret_cast<int (*)(AVPixelFormat, int, int)>(
      lib.LookUp(ffmpeg::kAvCodec, "avpicture_get_size"));
  if (!picture || !getSize || !lib.avpicture_fill || !lib.av_picture_copy || !lib.api.av_malloc)
    return false;
  // The copy takes the picture's own size and layout, never the stream's: a damaged stream's
  // pictures can be smaller than it announced, and would be read past their rows.
  const AVPixelFormat pixelFormat = AVPixelFormat(picture->format);
  const int width = picture->width;
  const int height = picture->height;
  if (width <= 0 || height <= 0)
    return false;
  const int size = getSize(pixelFormat, width, height);
  if (size <= 0)
    return false;
  if (!extraFrame_ && !(extraFrame_ = lib.avcodec_alloc_frame()))
    return false;
  FreePrivateCopy();
  copyBuffer_ = static_cast<uint8_t*>(lib.api.av_malloc(size_t(size)));
  if (!copyBuffer_)
    return false;
  auto* copy = reinterpret_cast<FfmpegPicture*>(extraFrame_);
  if (lib.avpicture_fill(copy, copyBuffer_, pixelFormat, width, height) < 0) {
    FreePrivateCopy();
    return false;
  }
  extraFrame_->format = pixelFormat;
  extraFrame_->width = width;
  extraFrame_->height = height;
  lib.av_picture_copy(copy, reinterpret_cast<const FfmpegPicture*>(picture), pixelFormat, width,
                      height);
  copyMs_ = ms;
  return true;
}

// Seeking through the index. The target is the entry whose decoding time is the last one not
// after the requested time; when it lies in the current group of pictures the reader decodes
// forwards from where it is, otherwise it seeks back to the key frame before it. Each decode
// pass reads until the frame of the target time comes out. A pass that overshoots (the key frame
// lay after frames shown before it) seeks one entry further back and tries again; the third pass
// takes the last frame before the target from a private copy.
bool FfmpegFrameReader::Seek(int64_t ms) {
  endOfStream_ = false;
  FfmpegLibrary& lib = Library();
  if (!videoContext_ || !format_ || indexEntries_.count == 0 || !lib.av_rescale ||
      !lib.av_rescale_rnd || !lib.av_rescale_q || !lib.av_seek_frame)
    return false;
  const AVRational base = format_->streams[videoStreamIndex_]->time_base;
  const int64_t targetUs = lib.av_rescale(ms, 1000000, 1000);
  const int64_t target =
      lib.av_rescale_rnd(targetUs, base.den, int64_t(base.num) * 1000000, AV_ROUND_DOWN);
  const uint64_t a = FindIndexEntry(indexEntries_, target + indexShift_, 0);
  const uint64_t c = FindIndexEntry(
      indexEntries_, currentStreamTime_ >= 0 ? currentStreamTime_ + indexShift_ : -1, 0);
  const int64_t targetDts = indexEntries_[a].decodeTime;
  // The target frame's time as the decoder tells it.
  const int64_t targetMs = StreamToMsUp(targetDts - indexShift_);
  if (a == c && decoded_) {
    frameReady_ = true;
    pendingSeekMs_ = currentTimeMs_;
    return true;
  }
  bool forwardRoad = false;
  if (currentStreamTime_ >= 0 && a > c) {
    forwardRoad = true;
    for (uint64_t i = c + 1; i < a; ++i)
      if (indexEntries_[i].keyFrame)
        forwardRoad = false;
  }
  if (forwardRoad)
    pendingSeekMs_ = targetMs;
  uint64_t k = FindIndexEntry(indexEntries_, targetDts, kIndexBackToKeyFrame);
  const int64_t present = indexEntries_[k].presentTime;
  if (present != AV_NOPTS_VALUE && present > targetDts)
    k = FindIndexEntry(indexEntries_, indexEntries_[k].decodeTime - 1, kIndexBackToKeyFrame);
  if (indexEntries_[k].presentTime == AV_NOPTS_VALUE)
    k = FindIndexEntry(indexEntries_, indexEntries_[k].decodeTime - 1, kIndexBackToKeyFrame);
  if (!forwardRoad) {
    if (!SeekToEntry(k, true)) {
      if (ms > 1000)
        return false;
      if (currentTimeMs_ >= ms)
        (void)SeekToEntry(0, true);
    }
    RestartTiming();
    pendingSeekMs_ = targetMs;
  }
  return DecodeToPending(k, forwardRoad, targetMs, a + 1 == indexEntries_.count);
}

bool FfmpegFrameReader::FindKeyFrame(KeyFrameQuery* query) {
  FfmpegLibrary& lib = Library();
  if (!videoContext_ || !format_ || indexEntries_.count == 0 || !lib.av_rescale_rnd ||
      !lib.av_rescale_q || !lib.av_seek_frame)
    return false;
  const AVRational base = format_->streams[videoStreamIndex_]->time_base;
  const int64_t target =
      lib.av_rescale_rnd(query->ms, base.den, int64_t(base.num) * 1000, AV_ROUND_DOWN);
  auto shownAt = [&](uint64_t i) {
    const VideoFrameIndexEntry& entry = indexEntries_[i];
    return entry.presentTime != AV_NOPTS_VALUE ? entry.presentTime : entry.decodeTime;
  };
  uint64_t k = FindIndexEntry(indexEntries_, target + indexShift_, kIndexBackToKeyFrame);
  // The entries go by decoding time: a key frame decoded before `ms` may be shown after it.
  if (k > 0 && shownAt(k) > target + indexShift_)
    k = FindIndexEntry(indexEntries_, indexEntries_[k].decodeTime - 1, kIndexBackToKeyFrame);
  const int64_t shown = shownAt(k);
  query->keyMs = StreamToMsUp(shown - indexShift_);
  if (!query->move)
    return true;
  endOfStream_ = false;
  // FFmpeg seeks back from the time it is given to the key frame shown at or before it: the key
  // frame's presentation time, not its decoding time, lands on the key frame itself.
  const int64_t seekTime = IndexToFileTime(shown);
  const bool sought =
      byteSeek_ ? SeekToEntry(k, true)
                : lib.av_seek_frame(format_, videoStreamIndex_, std::max<int64_t>(seekTime, 0),
                                    AVSEEK_FLAG_BACKWARD) >= 0;
  // A seek that landed on an earlier key frame decodes on to this one.
  auto decodeToKeyFrame = [&] {
    RestartTiming();
    copyMs_ = -1;
    do {
      if (!DecodeNextFrame())
        return false;
    } while (currentTimeMs_ < query->keyMs);
    return true;
  };
  bool reached = sought && decodeToKeyFrame();
  // A container that seeks by decoding times (an MPEG program stream) lands past a key frame that
  // is shown after it is decoded, and the decoder starts at the next one, or runs into the end:
  // the seek goes again, by the key frame's decoding time.
  if ((!reached || currentTimeMs_ > query->keyMs) && !byteSeek_) {
    endOfStream_ = false;
    reached = SeekToEntry(k, true) && decodeToKeyFrame();
  }
  if (!reached)
    return false;
  // The next ReadFrame hands out this picture.
  frameReady_ = true;
  pendingSeekMs_ = currentTimeMs_;
  query->keyMs = currentTimeMs_;
  return true;
}

void FfmpegFrameReader::ShowPrivateCopy() {
  // The copy itself becomes the current picture: the decoder's own pictures stay untouched.
  currentFrame_ = extraFrame_;
  currentTimeMs_ = copyMs_;
  pendingSeekMs_ = copyMs_;
}

void FfmpegFrameReader::RestartTiming() {
  FfmpegLibrary& lib = Library();
  if (lib.avcodec_flush_buffers)
    ffmpeg::CallDecoder(lib.avcodec_flush_buffers, videoContext_);
  // Pictures decoded after the seek are timed afresh and none is held back as earlier.
  expectedTimeUs_ = AV_NOPTS_VALUE;
  currentTimeUs_ = AV_NOPTS_VALUE;
  referenceTimeMs_ = INT64_MIN;
  packetPending_ = false;
  draining_ = false;
  packetEntry_ = indexEntries_.count;
}

bool FfmpegFrameReader::DecodeToPending(uint64_t k,
                                        bool forwardRoad,
                                        int64_t targetMs,
                                        bool lastEntry) {
  FfmpegLibrary& lib = Library();
  if (!packet_ && !(packet_ = lib.api.av_packet_alloc()))
    return false;
  int tries = 0;
  copyMs_ = -1;  // a copy kept by an earlier seek is no frame of this one
  for (;;) {
    frameReady_ = false;
    decoded_ = false;
    currentTimeMs_ = 0;
    lib.api.av_packet_unref(packet_);
    const bool read = lib.av_read_frame(format_, packet_) >= 0;
    if (read && packet_->stream_index != videoStreamIndex_)
      continue;
    if (!read)
      packet_->stream_index = videoStreamIndex_;
    // After a byte seek the packets' own times are not trusted: each takes the decoding time of
    // its entry in the index, in the file's time as the decoder reads it.
    int64_t forced = -1;
    if (byteSeek_ && read) {
      packetEntry_ = EntryOfPacket(packet_->pos);
      if (packetEntry_ < indexEntries_.count)
        forced = IndexToFileTime(indexEntries_[packetEntry_].decodeTime);
    }
    (void)DecodePacket(packet_, byteSeek_, true, nullptr, forced);
    if (!frameReady_) {
      if (!read) {
        // The stream ended before the target's time: at the last entry that is the last frame,
        // which was kept.
        if (lastEntry && copyMs_ >= 0) {
          ShowPrivateCopy();
          frameReady_ = true;
          return true;
        }
        endOfStream_ = true;
        return false;
      }
      continue;
    }
    NoteDecodedFrame();
    if (!CurrentFrame())
      continue;
    const int64_t f = currentTimeMs_;
    const int64_t p = pendingSeekMs_;
    if (f < p) {
      if (tries == 2 || lastEntry)
        (void)KeepPrivateCopy(f);
      continue;
    }
    if (f == p || (k == 0 && !forwardRoad)) {
      pendingSeekMs_ = f;
      return true;
    }
    if (tries == 2) {
      if (copyMs_ >= 0)
        ShowPrivateCopy();
      pendingSeekMs_ = currentTimeMs_;
      return true;
    }
    if (tries == 0 && !forwardRoad && k > 0)
      --k;
    if (!SeekToEntry(k, false))
      return false;
    RestartTiming();
    pendingSeekMs_ = targetMs;
    ++tries;
    forwardRoad = false;
  }
}

bool FfmpegFrameReader::DecodeNextFrame() {
  FfmpegLibrary& lib = Library();
  if (!format_ || !videoContext_ || !lib.api.av_packet_alloc)
    return false;
  if (!packet_ && !(packet_ = lib.api.av_packet_alloc()))
    return false;
  frameReady_ = false;
  while (!frameReady_) {
    if (!packetPending_ && !draining_) {
      lib.api.av_packet_unref(packet_);
      if (lib.av_read_frame(format_, packet_) < 0) {
        draining_ = true;
      } else if (packet_->stream_index != videoStreamIndex_) {
        continue;
      } else if (byteSeek_) {
        packetEntry_ = EntryOfPacket(packet_->pos);  // a later seek may decode on from here
      }
    }
    if (draining_) {
      // An empty packet hands out the pictures still inside the decoder, one a call.
      lib.api.av_packet_unref(packet_);
      packet_->stream_index = videoStreamIndex_;
      int got = 0;
      if (DecodePacket(packet_, true, true, &got, -1) < 0 || !decoderGaveFrame_) {
        endOfStream_ = true;
        return false;
      }
      continue;
    }
    int got = 0;
    const int used = DecodePacket(packet_, true, true, &got, -1);
    // A full decoder took no bytes: the same packet goes again after this picture.
    packetPending_ = used == 0 && packet_->size > 0;
    if (used < 0)
      packetPending_ = false;
  }
  NoteDecodedFrame();
  return true;
}

void FfmpegFrameReader::NoteDecodedFrame() {
  const AVRational base = format_->streams[videoStreamIndex_]->time_base;
  currentStreamTime_ =
      Library().av_rescale_rnd(currentTimeMs_, base.den, int64_t(base.num) * 1000, AV_ROUND_DOWN);
  decoded_ = true;
}
