#include "export/encoders/sound_stream_encoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/formats/mp3/mp3_frame_header.h"

namespace {

constexpr size_t kMp3HeaderBytes = 4;
constexpr size_t kMp3CrcBytes = 2;
constexpr size_t kMp3TagIdBytes = 4;
// Samples before the input's first one in a decoded MP3 stream: LAME's encoder delay (its input
// and output rates being the same) and the delay of the MP3 decoder's synthesis filter.
constexpr int64_t kLameEncoderDelay = 576;
constexpr int64_t kMp3DecoderDelay = 529;

// A "Xing" or "Info" frame: the tag that follows the frame's side information. LAME opens its
// stream with such a frame left all zeros after the header, to be filled in a file's first bytes
// once the stream is over; a stream's first frame like that is the tag too.
bool IsMp3TagFrame(const Mp3FrameHeader& header,
                   const uint8_t* frame,
                   size_t frameBytes,
                   bool firstFrame) {
  if (firstFrame && std::all_of(frame + kMp3HeaderBytes, frame + frameBytes,
                                [](uint8_t byte) { return byte == 0; }))
    return true;
  const size_t at =
      kMp3HeaderBytes + (header.protectedByCrc ? kMp3CrcBytes : 0) + size_t(header.SideInfoBytes());
  if (at + kMp3TagIdBytes > frameBytes)
    return false;
  return memcmp(frame + at, "Xing", kMp3TagIdBytes) == 0 ||
         memcmp(frame + at, "Info", kMp3TagIdBytes) == 0;
}

}  // namespace

SoundStreamEncoder::SoundStreamEncoder(std::unique_ptr<AudioEncoderStream> stream,
                                       bool mp3Frames,
                                       int64_t primingSamples)
    : stream_(std::move(stream)),
      mp3Frames_(mp3Frames),
      primingSamples_(mp3Frames ? kLameEncoderDelay + kMp3DecoderDelay : primingSamples) {}

bool SoundStreamEncoder::EncodeSamples(const float* samples, int64_t frames) {
  if (ended_ || stream_->IsFailed())
    return false;
  stream_->PrepareBlock(samples, frames);
  for (;;) {
    if (!stream_->Write(samples, frames))
      return false;
    GatherPackets();
    if (stream_->IsBlockDone(frames)) {
      inputFrames_ += frames;
      return true;
    }
  }
}

bool SoundStreamEncoder::EncodeLeadInSilence(int64_t frames, int channels) {
  if (frames <= 0)
    return true;
  const std::vector<float> silence(size_t(frames) * size_t(channels), 0.0f);
  const int64_t counted = inputFrames_;
  const bool encoded = EncodeSamples(silence.data(), frames);
  inputFrames_ = counted;
  return encoded;
}

bool SoundStreamEncoder::HasPendingOutput() {
  if (!ended_) {
    ended_ = true;
    if (stream_->Finish())
      GatherPackets();
  }
  return !ready_.empty();
}

bool SoundStreamEncoder::TakeNextPacket(EncodedPacket* packet) {
  if (ready_.empty())
    return false;
  *packet = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

bool SoundStreamEncoder::GetPlayedRange(int64_t* leadingSamples, int64_t* playedSamples) {
  if (primingSamples_ == 0 || (ended_ && inputFrames_ == 0))
    return false;
  *leadingSamples = primingSamples_;
  *playedSamples = ended_ ? inputFrames_ : -1;
  return true;
}

void SoundStreamEncoder::GatherPackets() {
  while (stream_->GetPacket(&audioPacket_)) {
    if (!mp3Frames_) {
      Queue(audioPacket_.data, audioPacket_.size, audioPacket_.timeStampSamples,
            audioPacket_.keyFrame);
      continue;
    }
    mp3Bytes_.insert(mp3Bytes_.end(), audioPacket_.data, audioPacket_.data + audioPacket_.size);
    QueueMp3Frames();
  }
}

void SoundStreamEncoder::Queue(const uint8_t* data,
                               uint64_t size,
                               int64_t timeSamples,
                               bool keyFrame) {
  EncodedPacket packet;
  packet.ownedBuffer = std::make_unique<uint8_t[]>(size);
  if (size > 0)
    memcpy(packet.ownedBuffer.get(), data, size);
  packet.data = packet.ownedBuffer.get();
  packet.size = size;
  packet.presentationTime = timeSamples;
  packet.decodingTime = timeSamples;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = audioPacket_.timeBase > 0 ? audioPacket_.timeBase : 1;
  packet.flags = keyFrame ? kPacketKeyFrame : 0;
  ready_.push_back(std::move(packet));
}

void SoundStreamEncoder::QueueMp3Frames() {
  size_t at = 0;
  while (mp3Bytes_.size() - at >= kMp3HeaderBytes) {
    Mp3FrameHeader header;
    if (!header.Parse(mp3Bytes_.data() + at)) {
      ++at;  // not a frame start: look for the next sync
      continue;
    }
    const size_t frameBytes = size_t(header.FrameBytes());
    if (frameBytes < kMp3HeaderBytes) {
      ++at;
      continue;
    }
    if (mp3Bytes_.size() - at < frameBytes)
      break;
    // LAME opens its stream with an empty tag frame meant to be filled in a file's first bytes: in
    // a track it would only play as silence.
    const bool firstFrame = !frameSeen_;
    frameSeen_ = true;
    if (!IsMp3TagFrame(header, mp3Bytes_.data() + at, frameBytes, firstFrame)) {
      Queue(mp3Bytes_.data() + at, frameBytes, mp3TimeSamples_, true);
      mp3TimeSamples_ += header.SamplesPerFrame();
    }
    at += frameBytes;
  }
  mp3Bytes_.erase(mp3Bytes_.begin(), mp3Bytes_.begin() + ptrdiff_t(at));
}
