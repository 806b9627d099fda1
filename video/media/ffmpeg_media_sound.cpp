// FfmpegMediaFile: sound packets timed, decoded (by FFmpeg or a codec component), made
// interleaved, converted to float and stored in the sample ring; reading from the ring with
// silence where the stream has gaps; seeking a file that has only sound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/codecs/sample_conversions.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_media_file.h"

namespace {

constexpr AVRational kSoundMicroseconds = {1, 1000000};
constexpr int64_t kSoundTenSecondsUs = 10000000;
// Sound decoding pauses while the ring has less room than this.
constexpr uint64_t kRingReserveBytes = 192000;
// A gap of at least this many milliseconds between one sound packet's end and the next one's
// start is played as silence.
constexpr int64_t kGapMs = 62;
constexpr int kMaxEmptyPackets = 100;

FfmpegLibrary& SoundLibrary() {
  return *FfmpegLibrary::Instance();
}

void ConvertDoubleToFloat(const uint8_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    double x;
    memcpy(&x, in + i * 8, 8);
    out[i] = float(x);
  }
}

}  // namespace

uint64_t FfmpegMediaFile::RingFilledBytes() const {
  return ringSize_ == 0 ? 0 : (ringWrite_ + ringSize_ - ringRead_) % ringSize_;
}

int64_t FfmpegMediaFile::HeldSeekMs(int64_t ms) {
  constexpr int64_t kFarthestMs = 1000000000000;
  return std::clamp(ms, -kFarthestMs, kFarthestMs);
}

int64_t FfmpegMediaFile::SampleFrameAt(int64_t ms) const {
  if (ringSize_ == 0)
    return 0;
  // A damaged header's rate of millions of samples a second, times the farthest seek, would not
  // fit: the time is held where the frame fits with room to count on.
  const int64_t limit = INT64_MAX / 2 / sampleRate_;
  return int64_t(sampleRate_) * std::clamp(ms, -limit, limit) / 1000;
}

uint64_t FfmpegMediaFile::RingFreeBytes() const {
  return ringSize_ == 0 ? 0 : (ringRead_ + 2 * ringSize_ - ringWrite_ - 1) % ringSize_;
}

int64_t FfmpegMediaFile::FillSoundBuffer(int64_t wantedFrames) {
  if (!format_ || soundStreamIndex_ < 0 || (!soundContext_ && !componentDecoder_) || ringSize_ == 0)
    return 0;
  const int64_t halfSecond = int64_t(sampleRate_) * channels_ / 2;
  const int64_t target =
      wantedFrames > 0 ? std::min(wantedFrames * channels_, halfSecond) : halfSecond;
  int emptyPackets = 0;
  int64_t available = 0;
  for (;;) {
    std::lock_guard<std::recursive_mutex> lock(decodeLock_);
    available = int64_t(RingFilledBytes() / 4) + silenceDebt_;
    if (emptyPackets >= kMaxEmptyPackets || available >= target ||
        RingFreeBytes() < kRingReserveBytes)
      break;
    {
      std::lock_guard<std::recursive_mutex> queue(soundQueueLock_);
      soundPacket_ = soundQueue_.Pop();
    }
    if (soundPacket_) {
      DecodeSoundPacket(soundPacket_);
      SoundLibrary().api.av_packet_free(&soundPacket_);
      continue;
    }
    ++emptyPackets;
    if (endOfFile_) {
      if (!DrainSound()) {
        soundEnded_ = true;
        if (videoStreamIndex_ < 0)
          videoEnded_ = true;
        available = int64_t(RingFilledBytes() / 4) + silenceDebt_;
        break;
      }
      continue;
    }
    (void)ReadPacket();
  }
  return available;
}

void FfmpegMediaFile::ReadSound(float* destination, int64_t frames) {
  if (!format_ || soundStreamIndex_ < 0 || (!soundContext_ && !componentDecoder_) ||
      ringSize_ == 0 || channels_ == 0 || sampleRate_ == 0)
    return;
  (void)FillSoundBuffer(frames);
  // The display player's thread seeks the file while the sound's thread reads it: the read's
  // position, debt and ring move together.
  std::lock_guard<std::recursive_mutex> lock(decodeLock_);
  samplePosition_ += frames;
  int64_t remaining = frames * channels_;
  float* out = destination;
  if (silenceDebt_ > 0) {
    const int64_t zeros = std::min(remaining, silenceDebt_);
    memset(out, 0, size_t(zeros) * sizeof(float));
    silenceDebt_ -= zeros;
    remaining -= zeros;
    out += zeros;
    if (remaining == 0)
      return;
  }
  const int64_t copied = std::min<int64_t>(remaining, int64_t(RingFilledBytes() / 4));
  uint64_t bytes = uint64_t(copied) * 4;
  auto* target = reinterpret_cast<uint8_t*>(out);
  const uint64_t first = std::min(bytes, ringSize_ - ringRead_);
  memcpy(target, ring_.data + ringRead_, first);
  memcpy(target + first, ring_.data, bytes - first);
  ringRead_ = (ringRead_ + bytes) % ringSize_;
  remaining -= copied;
  out += copied;
  // The ring ran dry: the silence played now is owed back by the sound that comes late.
  memset(out, 0, size_t(remaining) * sizeof(float));
  silenceDebt_ -= remaining;
}

void FfmpegMediaFile::TimeSoundPacket(AVPacket* packet) {
  FfmpegLibrary& lib = SoundLibrary();
  const AVRational base = format_->streams[soundStreamIndex_]->time_base;
  const int64_t shift =
      lib.av_rescale_q(soundStartOffsetUs_ + timeCorrectionUs_, kSoundMicroseconds, base);
  if (packet->dts != AV_NOPTS_VALUE)
    packet->dts += shift;
  if (packet->pts != AV_NOPTS_VALUE)
    packet->pts += shift;

  // The first packet after opening or a seek places the sound on the time line: sound before the
  // seek stamp is skipped, a late start is preceded by silence.
  if (!firstPacketSeen_) {
    bool skipping = false;
    if (packet->pts != AV_NOPTS_VALUE) {
      if (sampleRate_ == 0)
        return;
      const AVRational sampleBase = {1, sampleRate_};
      const int64_t seekPos = lib.av_rescale_q(seekStampUs_, kSoundMicroseconds, sampleBase);
      int64_t packetPos = lib.av_rescale_q(packet->pts, base, sampleBase);
      ruledPacketPos_ = packetPos;
      // After a first packet that gave no sound, the sound starts where that packet stood (not
      // before the seek stamp), unless this packet stands earlier.
      if (hasEmptyFirstPacket_)
        packetPos = std::min(packetPos, std::max(emptyFirstPacketPos_, seekPos));
      hasEmptyFirstPacket_ = false;
      if (packetPos < seekPos) {
        samplesToSkip_ += int64_t(channels_) * (seekPos - packetPos);
        skipping = true;
      } else if (packetPos > seekPos) {
        const int64_t gap = packetPos - seekPos;
        silenceDebt_ = gap / sampleRate_ < 61 ? gap * channels_ : 60 * int64_t(channels_);
      }
    }
    // The start skip of the codec applies once, unless the stream's own start already drops
    // those samples.
    if (!startSkipApplied_) {
      startSkipApplied_ = true;
      if (!skipping)
        samplesToSkip_ += audioStartSkip_;
    }
    firstPacketSeen_ = true;
  }

  if (packet->dts != AV_NOPTS_VALUE && nextSoundTimeUs_ != AV_NOPTS_VALUE) {
    const int64_t t = lib.av_rescale_q(packet->dts, base, kSoundMicroseconds);
    const int64_t jump = t - nextSoundTimeUs_;
    if (std::llabs(jump) > kSoundTenSecondsUs ||
        (lastSoundTimeUs_ != AV_NOPTS_VALUE && t + 1 < lastSoundTimeUs_)) {
      timeCorrectionUs_ -= jump;
      const int64_t back = lib.av_rescale_q(jump, kSoundMicroseconds, base);
      packet->dts -= back;
      if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= back;
    }
  }
  // A packet that starts well after the previous one ended follows a gap in the stream: the gap
  // is played as silence, in the ring just before this packet's sound.
  if (packet->dts != AV_NOPTS_VALUE) {
    const int64_t t = lib.av_rescale_q(packet->dts, base, kSoundMicroseconds);
    if (packetEndUs_ != AV_NOPTS_VALUE && t - packetEndUs_ >= kGapMs * 1000)
      InsertSilence((t - packetEndUs_) * sampleRate_ / 1000000);
    packetEndUs_ = packet->duration > 0
                       ? t + lib.av_rescale_q(packet->duration, base, kSoundMicroseconds)
                       : AV_NOPTS_VALUE;
  }
  if (nextSoundTimeUs_ == AV_NOPTS_VALUE)
    nextSoundTimeUs_ = lastSoundTimeUs_;
  if (packet->dts != AV_NOPTS_VALUE)
    lastSoundTimeUs_ = nextSoundTimeUs_ = lib.av_rescale_q(packet->dts, base, kSoundMicroseconds);
}

int64_t FfmpegMediaFile::Interleave(const AVFrame* frame, AVSampleFormat packedFormat) {
  FfmpegLibrary& lib = SoundLibrary();
  const int sampleBytes = lib.api.av_get_bytes_per_sample(packedFormat);
  const int frameChannels = frame->ch_layout.nb_channels;
  const int64_t bytes = int64_t(frame->nb_samples) * frameChannels * sampleBytes;
  if (sampleBytes <= 0 || bytes <= 0)
    return -1;
  void* grown = lib.av_fast_realloc(componentOutput_, &componentOutputBytes_, size_t(bytes));
  if (!grown)
    return -1;
  componentOutput_ = static_cast<uint8_t*>(grown);
  uint8_t* out = componentOutput_;
  for (int i = 0; i < frame->nb_samples; ++i)
    for (int c = 0; c < frameChannels; ++c, out += sampleBytes)
      memcpy(out, frame->extended_data[c] + int64_t(i) * sampleBytes, size_t(sampleBytes));
  return bytes;
}

bool FfmpegMediaFile::StoreSamples(const uint8_t* bytes, int64_t count, AVSampleFormat format) {
  if (count <= 0)
    return true;
  if (scratch_.capacity < uint64_t(count) && !scratch_.Reserve(uint64_t(count)))
    return false;
  float* converted = scratch_.data;
  const AVCodecID codec =
      soundContext_ && !componentDecoder_ ? soundContext_->codec_id : AV_CODEC_ID_NONE;
  const uint64_t n = uint64_t(count);
  if (codec == AV_CODEC_ID_PCM_S8 || codec == AV_CODEC_ID_PCM_U8 || format == AV_SAMPLE_FMT_U8)
    ConvertU8ToFloat(bytes, converted, n);  // FFmpeg hands signed 8-bit PCM out as unsigned
  else if (codec == AV_CODEC_ID_PCM_S32LE || format == AV_SAMPLE_FMT_S32)
    ConvertInt32ToFloat(bytes, converted, n);
  else if (codec == AV_CODEC_ID_PCM_S32BE)
    ConvertInt32BEToFloat(bytes, converted, n);
  else if (format == AV_SAMPLE_FMT_FLT)
    memcpy(converted, bytes, n * sizeof(float));
  else if (format == AV_SAMPLE_FMT_DBL)
    ConvertDoubleToFloat(bytes, converted, n);
  else
    ConvertS16ToFloat(reinterpret_cast<const int16_t*>(bytes), converted, n);

  const int64_t skipped = std::min(count, samplesToSkip_);
  samplesToSkip_ -= skipped;
  const uint64_t rest = uint64_t(count - skipped);
  std::lock_guard<std::recursive_mutex> lock(decodeLock_);
  if (RingFreeBytes() / 4 < rest) {
    refusedSamples_ += int64_t(rest);
    return false;
  }
  const auto* source = reinterpret_cast<const uint8_t*>(converted + skipped);
  const uint64_t total = rest * 4;
  const uint64_t first = std::min(total, ringSize_ - ringWrite_);
  memcpy(ring_.data + ringWrite_, source, first);
  memcpy(ring_.data, source + first, total - first);
  ringWrite_ = (ringWrite_ + total) % ringSize_;
  return true;
}

void FfmpegMediaFile::InsertSilence(int64_t frames) {
  std::lock_guard<std::recursive_mutex> lock(decodeLock_);
  const uint64_t wanted = uint64_t(std::max<int64_t>(frames, 0)) * channels_;
  const uint64_t stored = std::min<uint64_t>(wanted, RingFreeBytes() / 4);
  // What the ring cannot hold is owed and played before the ring's sound.
  silenceDebt_ += int64_t(wanted - stored);
  uint64_t bytes = stored * 4;
  const uint64_t first = std::min(bytes, ringSize_ - ringWrite_);
  memset(ring_.data + ringWrite_, 0, first);
  memset(ring_.data, 0, bytes - first);
  ringWrite_ = (ringWrite_ + bytes) % ringSize_;
}

bool FfmpegMediaFile::DecodeWithComponent(AVPacket* packet) {
  FfmpegLibrary& lib = SoundLibrary();
  const size_t wanted = std::max<size_t>(192000, size_t(packet->size));
  void* grown = lib.av_fast_realloc(componentOutput_, &componentOutputBytes_, wanted);
  if (!grown)
    return false;
  componentOutput_ = static_cast<uint8_t*>(grown);
  const size_t bytes = componentDecoder_->Decode(packet->data, size_t(packet->size),
                                                 componentOutput_, componentOutputBytes_);
  if (bytes == 0)
    return false;
  decodingStarted_ = true;
  const int64_t samples = int64_t(bytes / 2);
  nextSoundTimeUs_ += samples / channels_ * 1000000 / sampleRate_;
  return StoreSamples(componentOutput_, samples, AV_SAMPLE_FMT_S16);
}

void FfmpegMediaFile::DecodeSoundPacket(AVPacket* packet) {
  // A first packet that gives no sound (as Vorbis' first does, or one that fails) leaves the
  // placing on the time line to the next packet, as if it had not come.
  const bool first = !firstPacketSeen_;
  const int64_t skipBefore = samplesToSkip_, debtBefore = silenceDebt_;
  const bool startSkipBefore = startSkipApplied_;
  ruledPacketPos_ = AV_NOPTS_VALUE;
  auto rearm = [&] {
    if (ruledPacketPos_ != AV_NOPTS_VALUE) {
      hasEmptyFirstPacket_ = true;
      emptyFirstPacketPos_ = ruledPacketPos_;
    }
    firstPacketSeen_ = false;
    samplesToSkip_ = skipBefore;
    silenceDebt_ = debtBefore;
    startSkipApplied_ = startSkipBefore;
  };
  TimeSoundPacket(packet);
  if (packet->size < 1)
    return;
  if (componentDecoder_) {
    if (!DecodeWithComponent(packet) && first)
      rearm();
    return;
  }
  FfmpegLibrary& lib = SoundLibrary();
  AVFrame* frame = lib.avcodec_alloc_frame();
  if (!frame)
    return;
  uint8_t* const data = packet->data;
  const int size = packet->size;
  bool produced = false;
  while (packet->size > 0) {
    lib.avcodec_get_frame_defaults(frame);
    int got = 0;
    const int used = lib.avcodec_decode_audio4(soundContext_, frame, &got, packet);
    if (used < 0)
      break;
    decodingStarted_ = true;
    const int rate = soundContext_->sample_rate;
    const int frameChannels = soundContext_->ch_layout.nb_channels;
    if (rate == 0 || frameChannels == 0)
      break;
    if (got && frame->nb_samples > 0) {
      const auto format = static_cast<AVSampleFormat>(frame->format);
      const AVSampleFormat packed = lib.av_get_alt_sample_fmt(format, 0);
      const int64_t samples = int64_t(frame->nb_samples) * frameChannels;
      nextSoundTimeUs_ += int64_t(frame->nb_samples) * 1000000 / rate;
      const uint8_t* bytes = frame->extended_data[0];
      if (lib.api.av_sample_fmt_is_planar(format) && frameChannels > 1) {
        if (Interleave(frame, packed) < 0)
          break;
        bytes = componentOutput_;
      }
      produced = true;
      if (!StoreSamples(bytes, samples, packed))
        break;
    }
    if (used == 0 && !got)
      break;  // nothing taken and nothing given: the packet is done with
    packet->data += used;
    packet->size -= used;
  }
  packet->data = data;
  packet->size = size;
  lib.avcodec_free_frame(&frame);
  if (first && !produced)
    rearm();
}

bool FfmpegMediaFile::DrainSound() {
  if (componentDecoder_ || !soundContext_)
    return false;
  FfmpegLibrary& lib = SoundLibrary();
  AVPacket* empty = lib.api.av_packet_alloc();
  AVFrame* frame = lib.avcodec_alloc_frame();
  bool stored = false;
  int got = 0;
  if (empty && frame && lib.avcodec_decode_audio4(soundContext_, frame, &got, empty) >= 0 && got &&
      frame->nb_samples > 0) {
    const int64_t stamp = lib.av_frame_get_best_effort_timestamp(frame);
    if (stamp >= 0) {
      empty->pts = empty->dts = stamp;
      TimeSoundPacket(empty);
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = lib.av_get_alt_sample_fmt(format, 0);
    const int frameChannels = frame->ch_layout.nb_channels;
    const uint8_t* bytes = frame->extended_data[0];
    bool ready = true;
    if (lib.api.av_sample_fmt_is_planar(format) && frameChannels > 1) {
      ready = Interleave(frame, packed) >= 0;
      bytes = componentOutput_;
    }
    if (lastSoundTimeUs_ != AV_NOPTS_VALUE && soundContext_->sample_rate > 0)
      nextSoundTimeUs_ =
          lastSoundTimeUs_ + int64_t(frame->nb_samples) * 1000000 / soundContext_->sample_rate;
    stored = ready && StoreSamples(bytes, int64_t(frame->nb_samples) * frameChannels, packed);
  }
  if (frame)
    lib.avcodec_free_frame(&frame);
  if (empty)
    lib.api.av_packet_free(&empty);
  return stored;
}

bool FfmpegMediaFile::SeekSound(int64_t ms) {
  FfmpegLibrary& lib = SoundLibrary();
  if (!format_ || soundStreamIndex_ < 0)
    return false;
  std::lock_guard<std::recursive_mutex> lock(decodeLock_);
  ms = HeldSeekMs(ms);
  const AVRational base = format_->streams[soundStreamIndex_]->time_base;
  const int64_t us = lib.av_rescale(ms, 1000000, 1000);
  const int64_t scale = int64_t(base.num) * 1000000;
  const int64_t start =
      std::max<int64_t>(0, lib.av_rescale_rnd(soundStartOffsetUs_, base.den, scale, AV_ROUND_ZERO));
  const int64_t target = lib.av_rescale_rnd(us, base.den, scale, AV_ROUND_ZERO);
  const int64_t ts = std::max<int64_t>(0, target - start);
  // To the packet at or before the time (FFmpeg's "any frame" seek lands after it in some
  // containers), so that the sound before the time is skipped and none after it is lost.
  if (lib.av_seek_frame(format_, soundStreamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // The seek stamp on the time line of the packets, which are shifted by the start offset.
  seekStampUs_ = lib.av_rescale_q(ts, base, kSoundMicroseconds) + soundStartOffsetUs_;
  if (ringSize_ > 0) {
    if (soundContext_ && !componentDecoder_)
      lib.avcodec_flush_buffers(soundContext_);
    EmptyRing();
  }
  ClearPacketQueues();
  firstPacketSeen_ = hasEmptyFirstPacket_ = false;
  decodingStarted_ = true;
  lastSoundTimeUs_ = seekStampUs_;
  nextSoundTimeUs_ = packetEndUs_ = AV_NOPTS_VALUE;
  expectedTimeUs_ = AV_NOPTS_VALUE;
  videoEnded_ = soundEnded_ = endOfFile_ = false;
  samplePosition_ = SampleFrameAt(ms);
  timeCorrectionUs_ = silenceDebt_ = samplesToSkip_ = 0;
  return true;
}
