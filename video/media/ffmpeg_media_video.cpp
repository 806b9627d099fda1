// FfmpegMediaFile: reading packets into the two queues, decoding pictures with a time budget,
// frame-exact seeking and the conversion of decoded pictures.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "image/transform/mirror_image_buffer.h"
#include "platform/ffmpeg/decoder_call.h"
#include "platform/runloop/run_loop.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_media_file.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

// Packets flow from the demuxer through ReadPacket into a video and a sound queue. DecodeNextFrame
// takes them from the video queue, feeds the decoder and sets frameReady_ or returns when time,
// ring room or stream runs out, and ReadFrame hands the picture out with its time. ConvertPicture
// stands between the two and leaves its result in currentFrame_. Seek does not decode: it moves
// the demuxer if needed and sets seekInProgress_, and the following DecodeNextFrame and ReadFrame
// calls settle which of targetPicture_ and afterPicture_ is shown. Those two pointers and
// decodedPicture_ pick the source, so they must be set before ConvertPicture runs.
constexpr AVRational kVideoMicroseconds = {1, 1000000};
// Video decoding waits while the sound ring has less room than this.
constexpr uint64_t kSoundRingReserveBytes = 1152000;
// Without a time limit, a call gives up after this many empty reads of the video queue.
constexpr int kVideoMaxEmptyPackets = 99;

FfmpegLibrary& VideoLibrary() {
  return *FfmpegLibrary::Instance();
}

// Milliseconds to stream units of `base`, through microseconds, rounded toward zero.
int64_t MsToStreamUnits(FfmpegLibrary& lib, int64_t ms, AVRational base) {
  // For 1010 ms and a base of 1/12800 this gives 1010000 us, and the next step 1010000 * 12800 /
  // 1000000 = 12928 units.
  const int64_t us = lib.av_rescale(ms, 1000000, 1000);
  return lib.av_rescale_rnd(us, base.den, int64_t(base.num) * 1000000, AV_ROUND_ZERO);
}

int64_t UsToStreamUnits(FfmpegLibrary& lib, int64_t us, AVRational base) {
  return lib.av_rescale_rnd(us, base.den, int64_t(base.num) * 1000000, AV_ROUND_ZERO);
}

// The plane layout of `format`: the full-range YUV formats lie out their planes as the video-range
// ones of the same sampling do.
AVPixelFormat PlaneLayoutOf(AVPixelFormat format) {
  // Formats without a full-range twin come back unchanged, so two formats can be compared by
  // passing both through here.
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    default:
      return format;
  }
}

}  // namespace

// Many of these members are made only when a file needs them, hence the null checks before the
// frees.
FfmpegMediaFile::~FfmpegMediaFile() {
  FfmpegLibrary& lib = VideoLibrary();
  if (componentOutput_)
    lib.av_freep(&componentOutput_);
  // These two packets have been taken out of their queues, so clearing the queues would not free
  // them.
  for (AVPacket** packet : {&videoPacket_, &soundPacket_})
    if (*packet)
      lib.api.av_packet_free(packet);
  videoQueue_.Clear();
  soundQueue_.Clear();
  componentDecoder_.Reset();
  FreeCodecContext(&soundContext_, true);
  for (AVFrame** frame : {&layoutFrame_, &deinterlaceFrame_})
    if (*frame)
      lib.avcodec_free_frame(frame);
  for (uint8_t** buffer : {&layoutBuffer_, &deinterlaceBuffer_})
    if (*buffer)
      lib.av_freep(buffer);
}

// Reads one packet and files it by stream. True means that reading may go on, not that a packet
// was queued: it also comes back after a wait or after a packet of another stream. Callers have to
// look in the queue again.
bool FfmpegMediaFile::ReadPacket() {
  std::lock_guard<std::recursive_mutex> lock(readLock_);
  FfmpegLibrary& lib = VideoLibrary();
  if (endOfFile_ || !format_ || !lib.api.av_packet_alloc)
    return false;
  AVPacket* packet = lib.api.av_packet_alloc();
  if (!packet)
    return false;
  const int result = lib.av_read_frame(format_, packet);
  // EAGAIN means no data yet, not the end, so endOfFile_ stays false and the caller may try again
  // after a 10 ms pause.
  if (result == AVERROR(EAGAIN)) {
    lib.api.av_packet_free(&packet);
    // A signal can cut the sleep short; it then starts over with the full 10 ms.
    while (usleep(10000) != 0 && errno == EINTR) {
    }
    return true;
  }
  if (result < 0) {
    lib.api.av_packet_free(&packet);
    // A read error other than EAGAIN is treated like the end of the file. The flag stops further
    // reads until Seek clears it.
    endOfFile_ = true;
    return false;
  }
  if (packet->stream_index == videoStreamIndex_ && videoStreamIndex_ >= 0) {
    std::lock_guard<std::recursive_mutex> queue(videoQueueLock_);
    // The queue now holds the packet, so unlike in the last branch it is not freed here.
    videoQueue_.Push(packet);
  } else if (packet->stream_index == soundStreamIndex_ && soundStreamIndex_ >= 0) {
    std::lock_guard<std::recursive_mutex> queue(soundQueueLock_);
    soundQueue_.Push(packet);
  } else {
    lib.api.av_packet_free(&packet);
  }
  return true;
}

void FfmpegMediaFile::ClearPacketQueues() {
  {
    std::lock_guard<std::recursive_mutex> lock(videoQueueLock_);
    videoQueue_.Clear();
  }
  std::lock_guard<std::recursive_mutex> lock(soundQueueLock_);
  soundQueue_.Clear();
}

int64_t FfmpegMediaFile::GetFrameDurationMs() const {
  // The fraction is cut off: 25 fps gives 40 ms, 29.97 fps gives 33. An unknown rate also counts
  // as 33 ms.
  return frameRate_ > 0 ? int64_t(1000.0 / frameRate_) : 33;
}

// Runs rounds of fetching and decoding one packet until frameReady_ is set. With `info` it feeds a
// single packet, describes it and returns without handing out a picture. A limitMs of -1 means no
// time limit. False can mean a pause as well as the end; only videoEnded_ tells them apart.
bool FfmpegMediaFile::DecodeNextFrame(int64_t limitMs, bool keyFramesOnly, PacketInfo* info) {
  FfmpegLibrary& lib = VideoLibrary();
  if (!format_ || !videoContext_ || videoStreamIndex_ < 0 || !lib.api.av_packet_alloc)
    return false;
  if (!info && frameReady_)
    return true;
  const int64_t startMs = limitMs != -1 ? runloop::Main().NowMs() : 0;
  int emptyPackets = 0;
  // The last call gave out a pointer to this packet's bytes through `info`; that pointer is
  // invalid from here on.
  if (videoPacketReported_) {
    lib.api.av_packet_free(&videoPacket_);
    videoPacketReported_ = false;
  }
  for (;;) {
    if (!info && frameReady_)
      return true;
    if (videoEnded_)
      return false;
    if (limitMs != -1) {
      // When time is up, the latest picture is converted again and counts as success if there is
      // one. A limit of 0 ends here in the first round, before any decoding.
      if (runloop::Main().NowMs() - startMs >= limitMs)
        return info ? false : ConvertPicture();
    } else if (emptyPackets > kVideoMaxEmptyPackets) {
      // The count runs over the whole call and a video packet in between does not reset it. Rounds
      // that read only a sound packet count too.
      return false;
    }
    if (soundStreamIndex_ >= 0 && ringSize_ > 0 && RingFreeBytes() < kSoundRingReserveBytes)
      return false;
    // The packet a full decoder did not take comes first.
    if (!videoPacket_) {
      std::lock_guard<std::recursive_mutex> lock(videoQueueLock_);
      // Stays null when the queue is empty, which the next check relies on.
      videoPacket_ = videoQueue_.Pop();
    }
    if (!videoPacket_) {
      ++emptyPackets;
      // The result of the read is ignored because a failed read sets endOfFile_, and the next
      // round then takes the path below.
      if (!endOfFile_) {
        (void)ReadPacket();
        continue;
      }
      // Pictures still inside the decoder have no packet to describe and no key flag to test, so
      // these modes end without draining.
      if (keyFramesOnly || info) {
        videoEnded_ = true;
        return false;
      }
      // Drain the pictures still inside the decoder, one a round.
      AVPacket* empty = lib.api.av_packet_alloc();
      if (!empty)
        return false;
      // A packet without data asks the decoder for the pictures it still holds back.
      empty->stream_index = videoStreamIndex_;
      int got = 0;
      (void)DecodePacket(empty, timeRepair_, true, &got, -1);
      lib.api.av_packet_free(&empty);
      // Leaving the loop, rather than returning, lets a seek past the end still show the last
      // picture.
      if (!decoderGaveFrame_)
        break;
      // A drained picture may lie before the seek target and leave frameReady_ false, so the top
      // of the loop decides whether to go on.
      continue;
    }
    AVPacket* packet = videoPacket_;
    // Dropped before decoding, so the decoder sees key frames only.
    if (keyFramesOnly && !(packet->flags & AV_PKT_FLAG_KEY)) {
      lib.api.av_packet_free(&videoPacket_);
      continue;
    }
    if (info) {
      (void)DecodePacket(packet, timeRepair_, false, nullptr, -1);
      const AVRational base = format_->streams[videoStreamIndex_]->time_base;
      *info = {packet->pts,   packet->dts,  base.num,    base.den,
               packet->flags, packet->data, packet->size};
      // Feeding the packet may have completed a picture, but this mode reports packets, so it must
      // not be left marked as ready.
      frameReady_ = false;
      // The packet's bytes stay with the file until the next call.
      videoPacketReported_ = true;
      return true;
    }
    // A negative result frees the packet as well, so a damaged packet is skipped instead of being
    // fed again without end.
    const int used = DecodePacket(packet, timeRepair_, true, nullptr, -1);
    // A full decoder took nothing and handed out a picture: the packet goes again next round.
    if (!(used == 0 && decoderGaveFrame_))
      lib.api.av_packet_free(&videoPacket_);
  }
  // The end of the stream: the drain gave no picture.
  videoEnded_ = true;
  // A seek beyond the last picture ends here with the closest earlier one. In a clip of 75
  // pictures at 25 fps, a seek to 9000 ms shows the last one, at 74 * 40 = 2960 ms.
  if (!seekInProgress_ || !targetPicture_)
    return false;
  seekInProgress_ = false;
  // The picture keeps its own time here, not the time asked for.
  currentTimeMs_ = targetPictureMs_;
  referenceTimeMs_ = targetPictureMs_;
  // With seekInProgress_ now false, ConvertPicture reads decodedPicture_, so the picture must be
  // moved there before the call.
  decodedPicture_ = targetPicture_;
  targetPicture_ = afterPicture_ = nullptr;
  if (!ConvertPicture())
    return false;
  frameReady_ = true;
  return true;
}

// The argument is unused because ConvertPicture finds its source in the members. timeRepair_ stays
// off from a seek until the first picture arrives here.
bool FfmpegMediaFile::DeliverPicture(AVFrame*) {
  timeRepair_ = true;
  return ConvertPicture();
}

void FfmpegMediaFile::EndSeek() {
  seekInProgress_ = false;
  targetPicture_ = afterPicture_ = nullptr;
  // Set outright, so it can move back after a backward seek; plain reading in ReadFrame only lets
  // it grow.
  referenceTimeMs_ = currentTimeMs_;
}

// Hands out one picture and its time. After a seek it may take two calls to finish: the first
// gives the picture at the target, the second the one after it, which had to be decoded to know
// that the target was found.
bool FfmpegMediaFile::ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t limitMs) {
  const int64_t limit = limitMs == kNoLimit ? -1 : int64_t(limitMs);
  if (!frameReady_ && !DecodeNextFrame(limit, false, nullptr))
    return false;
  if (seekInProgress_ && !targetPicture_) {
    // No picture at the seek time: the one after it is handed out, stamped with the seek time
    // unless the picture at the target went first.
    if (afterPicture_ && !ConvertPicture())
      return false;
    seekInProgress_ = false;
    targetPicture_ = afterPicture_ = nullptr;
  }
  const AVFrame* picture = CurrentFrame();
  if (!picture)
    return false;
  // The image format takes unsigned strides, and FFmpeg may give negative line sizes: -96 becomes
  // 96 here, where a plain cast would give a huge number.
  const int strides[3] = {std::abs(picture->linesize[0]), std::abs(picture->linesize[1]),
                          std::abs(picture->linesize[2])};
  outputFormat_.SetStrides(uint64_t(strides[0]), uint64_t(strides[1]), uint64_t(strides[2]));
  uint8_t* const planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
  frame->image.CopyFormatAndAttach(outputFormat_, planes, uint64_t(strides[0]),
                                   uint64_t(strides[1]), uint64_t(strides[2]));
  frame->time = currentTimeMs_;
  frameReady_ = false;
  // The target picture has just gone out. Seeking to 1010 ms at 25 fps gives the picture of 1000
  // ms stamped 1010, then the waiting one stamped 1040. seekInProgress_ stays set so that the next
  // call converts afterPicture_.
  if (seekInProgress_ && targetPicture_) {
    targetPicture_ = nullptr;
    if (afterPicture_) {
      frameReady_ = true;
      currentTimeMs_ = afterPictureMs_;
    } else {
      EndSeek();
    }
  } else if (!seekInProgress_) {
    // Keeps the reference from going back when a picture carries an earlier time than the one
    // before it.
    referenceTimeMs_ = std::max(referenceTimeMs_, currentTimeMs_);
  }
  return true;
}

// Prepares the file so that the next reads give the picture shown at `ms`. With an index it first
// tries to do nothing or to decode forward, and moves the demuxer only when neither will do. True
// means the seek is set up, not that a picture is ready.
bool FfmpegMediaFile::Seek(int64_t ms) {
  FfmpegLibrary& lib = VideoLibrary();
  if (!format_ || (format_->iformat && strcasecmp(format_->iformat->name, "swf") == 0))
    return false;
  if (!videoContext_ || videoStreamIndex_ < 0)
    return SeekSound(ms);
  std::lock_guard<std::recursive_mutex> lock(decodeLock_);
  ms = HeldSeekMs(ms);
  const ffmpeg::Api& api = lib.api;
  AVStream* stream = format_->streams[videoStreamIndex_];
  const AVRational base = stream->time_base;
  int64_t target = MsToStreamUnits(lib, ms, base);
  const int64_t start = UsToStreamUnits(lib, startOffsetUs_, base);
  // The start offset is taken off and the result held at 0, so a time before the start seeks to
  // the beginning.
  int64_t seekTs = std::max<int64_t>(0, target - start);
  const int64_t soundPos = SampleFrameAt(ms);

  int64_t aim = seekTs;
  bool seekNeeded = true;
  // Some demuxers fill their index only once a seek is made, so one is tried before the entries
  // are counted again. If there are still fewer than two, the plain seek further down is used.
  if (api.avformat_index_get_entries_count(stream) < 2) {
    if (lib.av_seek_frame(format_, videoStreamIndex_, seekTs, AVSEEK_FLAG_BACKWARD) < 0)
      return false;
  }
  if (api.avformat_index_get_entries_count(stream) >= 2) {
    const int entries = api.avformat_index_get_entries_count(stream);
    const AVIndexEntry* firstKey = nullptr;
    for (int i = 0; i < entries && !firstKey; ++i) {
      const AVIndexEntry* entry = api.avformat_index_get_entry(stream, i);
      if (entry && (entry->flags & AVINDEX_KEYFRAME))
        firstKey = entry;
    }
    if (!firstKey)
      return false;
    // Nothing can be decoded before the first key frame, so the request moves to it. The 500
    // rounds to the nearest millisecond: 999700 us becomes 1000 ms, not 999.
    if (seekTs < firstKey->timestamp) {
      ms =
          (lib.av_rescale_q(firstKey->timestamp, base, kVideoMicroseconds) + 500 + startOffsetUs_) /
          1000;
      target = seekTs = firstKey->timestamp;
    }
    const int64_t currentTs = MsToStreamUnits(lib, currentTimeMs_, base) - start;
    // Picture and sound already stand at the target and the picture has not been read yet, so it
    // can be handed out as it is.
    if (frameReady_ && target == currentTs && soundPos == samplePosition_)
      return true;
    frameReady_ = false;
    // Finds the last key frame at or before the target, where decoding has to begin.
    const int k = api.av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    if (k < 0)
      return false;
    const int64_t keyTs = api.avformat_index_get_entry(stream, k)->timestamp;
    const int64_t keyMs =
        lib.av_rescale(lib.av_rescale_q(keyTs, base, kVideoMicroseconds) + startOffsetUs_, 1, 1000);
    // A key frame less than a second away is aimed at by its exact timestamp; a farther one is
    // left for the backward seek to find from the target. With a key at 2000 ms, 2500 aims at the
    // key and 3200 at the target.
    aim = std::llabs(keyMs - ms) < 1000 ? keyTs : target;
    // Decoding forward from here is cheaper than seeking when the target lies ahead in the same
    // group of pictures.
    if (currentTs < target && samplePosition_ <= soundPos &&
        api.av_index_search_timestamp(stream, currentTs, AVSEEK_FLAG_BACKWARD) == k) {
      seekNeeded = false;
      // Positions count one step per sample for all channels together, while the skip counts
      // single samples: 4800 steps in stereo are 9600.
      samplesToSkip_ = (soundPos - samplePosition_) * channels_;
      // Sound already in the ring, at 4 bytes a sample, is dropped at once and the rest as it is
      // decoded. If 6000 of 9600 samples are there, ringRead_ moves 24000 bytes and 3600 remain to
      // skip. The max with 1 avoids dividing by zero when there is no ring.
      const int64_t held = std::min<int64_t>(samplesToSkip_, int64_t(RingFilledBytes() / 4));
      ringRead_ = (ringRead_ + uint64_t(held) * 4) % std::max<uint64_t>(ringSize_, 1);
      samplesToSkip_ -= held;
    }
  }
  if (seekNeeded) {
    if (lib.av_seek_frame(format_, videoStreamIndex_, aim, AVSEEK_FLAG_BACKWARD) < 0)
      return false;
    firstPacketSeen_ = hasEmptyFirstPacket_ = false;
    decodingStarted_ = true;
    nextSoundTimeUs_ = packetEndUs_ = AV_NOPTS_VALUE;
    expectedTimeUs_ = AV_NOPTS_VALUE;
    // Queued packets, and the one held in videoPacket_, belong to the old position and would
    // otherwise be decoded before the new ones.
    ClearPacketQueues();
    if (videoPacket_)
      api.av_packet_free(&videoPacket_);
    videoPacketReported_ = false;
    silenceDebt_ = samplesToSkip_ = 0;
    if (soundStreamIndex_ >= 0 && ringSize_ > 0) {
      if (soundContext_ && !componentDecoder_)
        lib.avcodec_flush_buffers(soundContext_);
      EmptyRing();
      // The demuxer lands on `aim`, which can lie before the target, so the sound between them
      // must be skipped. From 2000 to 2500 ms at 48000 Hz stereo that is 500000 us * 96000 /
      // 1000000 = 48000 samples.
      seekStampUs_ = lib.av_rescale_q(aim, base, kVideoMicroseconds) + startOffsetUs_;
      // A seek stamp past the target (a key frame whose time was rounded to the millisecond
      // before it) leaves nothing to skip.
      samplesToSkip_ = std::max<int64_t>(
          0, lib.av_rescale(ms * 1000 - seekStampUs_, int64_t(channels_) * sampleRate_, 1000000));
    }
    // Without the flush, pictures from before the seek could still come out or serve as references
    // for the new ones.
    ffmpeg::CallDecoder(lib.avcodec_flush_buffers, videoContext_);
  }
  // Set on both paths, since decoding forward also has to pass over pictures until the target.
  seekInProgress_ = true;
  seekTargetMs_ = ms;
  targetPicture_ = afterPicture_ = nullptr;
  currentTimeMs_ = ms;
  samplePosition_ = soundPos;
  // A file that had been read to its end can be read again from here.
  videoEnded_ = soundEnded_ = endOfFile_ = false;
  timeRepair_ = false;
  timeCorrectionUs_ = 0;
  return true;
}

// The frame doubles as the switch: ConvertPicture deinterlaces as long as it exists.
void FfmpegMediaFile::SetUpDeinterlace() {
  if (deinterlaceFrame_)
    return;
  deinterlaceFrame_ = VideoLibrary().avcodec_alloc_frame();
}

// Keeps the buffer while format and size stay the same and otherwise replaces it.
// deinterlaceFrame_ must exist already.
bool FfmpegMediaFile::FitDeinterlaceBuffer(AVPixelFormat format, int width, int height) {
  FfmpegLibrary& lib = VideoLibrary();
  if (deinterlaceBuffer_ && deinterlaceFrame_->format == format &&
      deinterlaceFrame_->width == width && deinterlaceFrame_->height == height)
    return true;
  if (deinterlaceBuffer_)
    lib.av_freep(&deinterlaceBuffer_);
  // Alignment 1 means rows without padding: a 64x96 picture in 4:2:2 takes 64 * 96 * 2 = 12288
  // bytes.
  const int bytes = lib.api.av_image_get_buffer_size(format, width, height, 1);
  if (bytes <= 0)
    return false;
  deinterlaceBuffer_ = static_cast<uint8_t*>(lib.api.av_malloc(size_t(bytes)));
  if (!deinterlaceBuffer_ || lib.avpicture_fill(reinterpret_cast<FfmpegPicture*>(deinterlaceFrame_),
                                                deinterlaceBuffer_, format, width, height) < 0) {
    if (deinterlaceBuffer_)
      lib.av_freep(&deinterlaceBuffer_);
    return false;
  }
  // avpicture_fill sets only plane pointers and line sizes. These fields are needed by the check
  // at the top and by ConvertPicture, which reads them from its source.
  deinterlaceFrame_->format = format;
  deinterlaceFrame_->width = width;
  deinterlaceFrame_->height = height;
  return true;
}

// Passes the chosen picture through up to three steps: scaling to the output layout if it differs,
// deinterlacing, and the converter if there is one. Each step makes its result the new `source`,
// so later steps must read size and format from there.
bool FfmpegMediaFile::ConvertPicture() {
  FfmpegLibrary& lib = VideoLibrary();
  const ffmpeg::Api& api = lib.api;
  const AVFrame* source = decodedPicture_;
  if (seekInProgress_)
    source = targetPicture_ ? targetPicture_ : afterPicture_;
  if (!source || !videoContext_)
    return false;
  if (source->width <= 0 || source->height <= 0)
    return false;
  const bool primed = videoSource_ == nullptr;
  // Each picture is read by its own size and pixel format, never the stream's or the decoder's
  // latest: a stream may change either part way, and a picture read by another's is read past
  // its planes.
  const auto pictureFormat = AVPixelFormat(source->format);
  // Without a converter the pictures are handed out in the output's own format; with one, the
  // converter takes any.
  AVPixelFormat layoutFormat = pictureFormat;
  if (!scaler_) {
    const AVPixelFormat output =
        AvPixelFormatFromFfmpeg2Number(ImageFormatToFfmpegPixelFormat(outputFormat_.formatId));
    if (output != AV_PIX_FMT_NONE)
      layoutFormat = output;
  }

  // A picture whose layout differs from the first one's is scaled to the output size first.
  bool layoutChanged = false;
  // While videoSource_ is set, each picture overwrites the remembered line sizes, so only the size
  // and format test below can find a change. While it is null, the first picture's sizes are kept
  // and later ones compared with them.
  if (!primed || !lineSizesRemembered_) {
    std::copy_n(source->linesize, 4, rememberedLineSizes_);
    lineSizesRemembered_ = true;
    if (!primed && source->interlaced_frame)
      SetUpDeinterlace();
  } else {
    layoutChanged = !std::equal(source->linesize, source->linesize + 4, rememberedLineSizes_);
  }
  // Another size or plane layout than the output's is a change too, before priming as well.
  if (outputFormat_.width > 0 && outputFormat_.height > 0)
    layoutChanged = layoutChanged || source->width != outputFormat_.width ||
                    source->height != outputFormat_.height ||
                    PlaneLayoutOf(pictureFormat) != PlaneLayoutOf(layoutFormat);
  // For example, a 304x240 picture in a 320x240 stream is scaled up even if its line size stayed
  // at 320.
  if (layoutChanged) {
    SwsContext* scaler = api.sws_getContext(source->width, source->height, pictureFormat,
                                            outputFormat_.width, outputFormat_.height, layoutFormat,
                                            SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    const int bytes =
        api.av_image_get_buffer_size(layoutFormat, outputFormat_.width, outputFormat_.height, 1);
    if (!scaler || bytes <= 0) {
      if (scaler)
        api.sws_freeContext(scaler);
      return false;
    }
    // The buffer only grows, so a smaller need reuses it. A failed allocation records 0 bytes,
    // which makes the next picture try again.
    if (layoutBufferBytes_ < bytes) {
      if (layoutBuffer_)
        lib.av_freep(&layoutBuffer_);
      layoutBuffer_ = static_cast<uint8_t*>(api.av_malloc(size_t(bytes)));
      layoutBufferBytes_ = layoutBuffer_ ? bytes : 0;
    }
    if (!layoutFrame_)
      layoutFrame_ = lib.avcodec_alloc_frame();
    bool scaled = layoutBuffer_ && layoutFrame_ &&
                  lib.avpicture_fill(reinterpret_cast<FfmpegPicture*>(layoutFrame_), layoutBuffer_,
                                     layoutFormat, outputFormat_.width, outputFormat_.height) >= 0;
    if (scaled) {
      // The steps below treat this frame as the source and read these fields, which avpicture_fill
      // leaves alone.
      layoutFrame_->format = layoutFormat;
      layoutFrame_->width = outputFormat_.width;
      layoutFrame_->height = outputFormat_.height;
      scaled = lib.sws_scale(scaler, source->data, source->linesize, 0, source->height,
                             layoutFrame_->data, layoutFrame_->linesize) > 0;
    }
    api.sws_freeContext(scaler);
    if (!scaled)
      return false;
    source = layoutFrame_;
  } else if (outputFormat_.width == 0 || outputFormat_.height == 0) {
    outputFormat_.width = source->width;
    outputFormat_.height = source->height;
    AVRational sample = source->sample_aspect_ratio;
    // FFmpeg uses a zero here for an unknown sample shape; it is taken as square.
    if (sample.num == 0 || sample.den == 0)
      sample = {1, 1};
    int num = 0, den = 0;
    lib.api.av_reduce(&num, &den, int64_t(source->height) * sample.num,
                      int64_t(source->width) * sample.den, INT32_MAX);
    if (num >= 1 && den >= 1)
      outputFormat_.aspect = {num, den};
    if (source->interlaced_frame) {
      if (deinterlaceFrame_)
        lib.avcodec_free_frame(&deinterlaceFrame_);
      if (deinterlaceBuffer_)
        lib.av_freep(&deinterlaceBuffer_);
      SetUpDeinterlace();
    }
  }

  if (deinterlaceFrame_) {
    // Within the picture's own planes, into a buffer of its own size and format.
    const AVPixelFormat format = PlaneLayoutOf(AVPixelFormat(source->format));
    if (FitDeinterlaceBuffer(format, source->width, source->height) &&
        lib.avpicture_deinterlace(reinterpret_cast<FfmpegPicture*>(deinterlaceFrame_),
                                  reinterpret_cast<const FfmpegPicture*>(source), format,
                                  source->width, source->height) >= 0) {
      source = deinterlaceFrame_;
    } else {
      // On failure the picture goes on as it is. Freeing the frame also clears the pointer, which
      // turns deinterlacing off for later pictures until it is set up again.
      lib.avcodec_free_frame(&deinterlaceFrame_);
      if (deinterlaceBuffer_)
        lib.av_freep(&deinterlaceBuffer_);
    }
  }

  if (scaler_) {
    // Called for each picture because its size or format may differ from the one the converter was
    // last fitted to.
    if (!FitScaler(source->width, source->height, AVPixelFormat(source->format),
                   outputFormat_.width, outputFormat_.height))
      return false;
    if (lib.sws_scale(scaler_, source->data, source->linesize, 0, source->height,
                      pictureFrame_->data, pictureFrame_->linesize) <= 0)
      return false;
    currentFrame_ = pictureFrame_;
  } else {
    // No copy is made: currentFrame_ points at the decoder's frame or at one of the reused frames,
    // so its pixels last only until that frame is filled again.
    currentFrame_ = const_cast<AVFrame*>(source);
  }
  return true;
}
