/*
 * Gives packets a reusable buffer and derives their times from the bytes already delivered.
 */
#include "audio/processes/audio_encoder_stream.h"

uint8_t* EncodedAudioPacket::Reserve(size_t bytes) {
  if (bytes > capacity) {
    buffer = std::make_unique<uint8_t[]>(bytes);
    capacity = bytes;
  }
  data = buffer.get();
  return buffer.get();
}

void AudioEncoderStream::StampPacket(EncodedAudioPacket* packet, size_t bytes) {
  // At 44100 Hz and 16000 bytes per second, 4000 earlier bytes give 11025; the 128-bit product
  // cannot overflow.
  packet->timeStampSamples =
      byteRate_ > 0 ? int64_t(__int128(rate_) * bytesDelivered_ / byteRate_) : 0;
  packet->size = bytes;
  packet->keyFrame = true;
  packet->timeBase = rate_;
  bytesDelivered_ += int64_t(bytes);
}
