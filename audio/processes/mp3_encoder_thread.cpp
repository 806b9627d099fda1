/*
 * Encodes on the calling thread. Write feeds the samples to the stream and then drains the packets
 * they completed into the owner before it returns, and Finish does the same with the stream's
 * tail. One packet object is refilled for each handover.
 */
#include "audio/processes/mp3_encoder_thread.h"

Mp3EncoderThread::Mp3EncoderThread(AudioPacketWriter* owner,
                                   int32_t rateHz,
                                   int channels,
                                   int kbps,
                                   const Mp3EncoderSettings& settings,
                                   bool* failed,
                                   LameFunctions* lame)
    : owner_(owner),
      channels_(channels > 0 ? channels : 1),
      stream_(rateHz, channels, kbps, settings, failed, lame) {}

Mp3EncoderThread::~Mp3EncoderThread() {
  // Waits here, while Run is still this class's override.
  StopAndWait();
}

bool Mp3EncoderThread::Write(const uint8_t* samples, size_t bytes) {
  // Only whole frames count: for 2 channels, 20 bytes / 8 gives 2 frames.
  const int64_t frames = int64_t(bytes / (size_t(channels_) * sizeof(float)));
  const bool written = stream_.Write(reinterpret_cast<const float*>(samples), frames);
  PassPackets();
  return written;
}

void Mp3EncoderThread::Finish() {
  (void)stream_.Finish();  // a failed stream has no packets left to pass
  PassPackets();
  finished_ = true;
}

void Mp3EncoderThread::PassPackets() {
  while (stream_.GetPacket(&packet_))
    owner_->WriteAudioPacket(packet_.data, packet_.size);
}
