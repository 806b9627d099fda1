/*
 * Converts float blocks to 16-bit samples, pipes them through the encoder process and numbers the
 * packets that come back. Finish closes the tool's input and sets finished_, which switches
 * GetPacket from polling to waiting reads. A failed start or write sets failed_, and Write and
 * Finish then refuse further work.
 */
#include "audio/processes/aac_stream_encoder.h"

#include "audio/formats/pcm_format.h"

AacStreamEncoder::AacStreamEncoder(int32_t rateHz,
                                   int channels,
                                   int kbps,
                                   bool option,
                                   size_t* headerBytes)
    : AudioEncoderStream(rateHz, channels, kbps) {
  failed_ = !process_.Start(rateHz, channels, kbps, option);
  // Must follow Start, which stores the rate and channels before it launches the tool, so the
  // header is filled even when the launch fails.
  const size_t size = process_.MakeHeader(header_);
  if (headerBytes)
    *headerBytes = size;
}

bool AacStreamEncoder::Write(const float* samples, int64_t frames) {
  if (failed_)
    return false;
  if (!samples || frames <= 0)
    return true;
  const uint64_t count = uint64_t(frames) * uint64_t(channels_);
  pcm_.resize(count);
  // The tool reads little-endian samples, which is this machine's order.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  ConvertFloatToInt16(samples, pcm_.data(), count);
  failed_ = !process_.Write(reinterpret_cast<const uint8_t*>(pcm_.data()), count * 2);
  return !failed_;
}

bool AacStreamEncoder::Finish() {
  if (failed_)
    return false;
  process_.Close();
  finished_ = true;
  return true;
}

bool AacStreamEncoder::GetPacket(EncodedAudioPacket* packet) {
  uint8_t* out = packet->Reserve(kMaxPacketBytes);
  const size_t bytes = finished_ ? process_.ReadPacketBlocking(out, kMaxPacketBytes)
                                 : process_.ReadPacket(out, kMaxPacketBytes);
  if (bytes == 0)
    return false;
  // Sets the size, key-frame flag and time base; its time from the bit rate is replaced below, so
  // the order matters. The third packet gets 2 x 1024 = 2048.
  StampPacket(packet, bytes);
  // The frames vary in size, each of the same length: a packet's time is the frames before it.
  packet->timeStampSamples = packetsDelivered_ * kFrameSamples;
  ++packetsDelivered_;
  return true;
}
