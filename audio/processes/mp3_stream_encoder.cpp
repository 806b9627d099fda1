/*
 * Makes MP3 packets by running an MP3 writer without a file and draining the bytes it has pending.
 * The sink handle owns the writer, and a plain typed pointer reaches it. Failure is sticky: once
 * it is set, writing, finishing and packet reading all return false.
 */
#include "audio/processes/mp3_stream_encoder.h"

#include <utility>

Mp3StreamEncoder::Mp3StreamEncoder(int32_t rateHz, int channels, int kbps, bool* failed)
    : Mp3StreamEncoder(rateHz, channels, kbps, SettingsForKbps(kbps), failed) {}

Mp3StreamEncoder::Mp3StreamEncoder(int32_t rateHz,
                                   int channels,
                                   int kbps,
                                   const Mp3EncoderSettings& settings,
                                   bool* failed,
                                   LameFunctions* lame)
    : AudioEncoderStream(rateHz, channels, kbps) {
  const uint8_t count = static_cast<uint8_t>(channels);
  // A given function table is moved from, so the caller should not use its own afterwards.
  sink_ = lame ? MakeSink<Mp3FileWriter>(std::move(*lame), nullptr, settings, rateHz, count)
               : MakeSink<Mp3FileWriter>(nullptr, settings, rateHz, count);
  writer_ = static_cast<Mp3FileWriter*>(sink_.Get());
  failed_ = writer_->IsFailed();
  // Packets are timed by the writer's rate, which may differ from rateHz.
  rate_ = writer_->GetRate();
  if (failed)
    *failed = failed_;
}

Mp3EncoderSettings Mp3StreamEncoder::SettingsForKbps(int kbps) {
  Mp3EncoderSettings s;
  s.constantBitRate = 1;
  s.cbrBitRateKbps = static_cast<uint16_t>(kbps);
  s.highQuality = 1;
  s.vbrMinBitRateKbps = 32;
  s.vbrMaxBitRateKbps = 128;
  s.vbrQuality = 4;
  s.errorProtection = 0;
  // 24 kbps gives 3 (mono), 25 kbps gives 1.
  s.channelMode = kbps < 25 ? 3 : 1;
  s.quality = 3;
  s.bitRateControlMethod = 1;
  s.lowpass = 0;
  s.abrBitRateKbps = 32;
  return s;
}

bool Mp3StreamEncoder::Write(const float* samples, int64_t frames) {
  if (failed_)
    return false;
  writer_->Write(samples, frames);
  failed_ = writer_->IsFailed();
  return !failed_;
}

bool Mp3StreamEncoder::Finish() {
  if (failed_)
    return false;
  finished_ = true;
  // If this fails, GetPacket returns nothing more, even with bytes pending.
  failed_ = !writer_->Finish();
  return !failed_;
}

bool Mp3StreamEncoder::GetPacket(EncodedAudioPacket* packet) {
  if (failed_ || writer_->PendingBytes() == 0)
    return false;
  // Bytes beyond the limit wait for the next call, so callers loop until false.
  const size_t bytes = writer_->TakeEncoded(packet->Reserve(kMaxPacketBytes), kMaxPacketBytes);
  StampPacket(packet, bytes);
  return true;
}
