/*
 * Turns interleaved float frames into compressed audio files. For AMR and ADTS, the base sink cuts
 * the input into pieces, hands each to the subclass's encoder and stores the packets that are
 * ready; MP3 goes through its own writer. Finish has to be called to end the encoder's input and
 * store the last packets, since the destructor only closes the descriptor. Once the shared error
 * flag is set, nothing more is encoded or stored. Each factory puts a converter in front when the
 * encoder's rate or channels differ from the caller's.
 */
#include "tools/soundtool/encoder_sinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "audio/codecs/conform_sink.h"
#include "audio/codecs/mp3_encoder_settings.h"
#include "audio/codecs/mp3_file_writer.h"
#include "audio/formats/pcm_format.h"
#include "audio/processes/aac_stream_encoder.h"
#include "audio/processes/amr_encoder_process.h"
#include "audio/stream/sound_sink_base.h"
#include "core/files/fd_io.h"

namespace {

constexpr int32_t kAmrRateHz = 8000;
constexpr int kAmrBitRate = 12200;
constexpr int kAacKbps = 128;
// Pieces written to a tool between collecting its output, so that neither pipe fills up.
constexpr int64_t kPieceFrames = 4096;

// A sink that writes an encoder's packets to a file; the encoder comes from the subclass.
class EncodedFileSink : public LSoundSinkBase {
 public:
  EncodedFileSink(const char* path, int32_t rateHz, uint8_t channels)
      : LSoundSinkBase(rateHz,
                       channels,
                       open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (descriptor_ < 0)
      FailWithSystemError();
  }
  // Finish sets the descriptor to -1, so this closes only a file that was never finished.
  ~EncodedFileSink() override {
    if (descriptor_ >= 0)
      close(descriptor_);
  }

  void Write(const float* in, int64_t frames) override {
    // The encoder's input has ended by then, so a late write becomes an error.
    if (finished_)
      error_ = 1;
    // 10000 frames go as pieces of 4096, 4096 and 1808; an error ends the loop before the next
    // piece.
    for (int64_t done = 0; !error_ && done < frames; done += kPieceFrames) {
      const int64_t piece = std::min(frames - done, kPieceFrames);
      if (!Encode(in + done * channels_, piece))
        error_ = 1;
      Collect(false);
      framesWritten_ += piece;
    }
  }

  // A repeated call skips the work and gives the same result, as the destructor and later calls
  // see the descriptor already gone.
  bool Finish() override {
    if (!finished_) {
      finished_ = true;
      if (!error_ && !EndInput())
        error_ = 1;
      // The final collection may block for packets, so it runs only after the input was ended
      // without an error.
      if (!error_)
        Collect(true);
      // A write error may be reported only by close, so its result counts towards success.
      if (descriptor_ >= 0 && close(descriptor_) != 0)
        FailWithSystemError();
      descriptor_ = -1;
    }
    return !error_;
  }

 protected:
  virtual bool Encode(const float* in, int64_t frames) = 0;
  virtual bool EndInput() = 0;
  // Writes every packet that is ready (waiting for the rest once the input has ended).
  virtual void Collect(bool ended) = 0;

  void Store(const uint8_t* bytes, size_t size) {
    if (!error_ && !WriteFully(descriptor_, bytes, size))
      FailWithSystemError();
  }

 private:
  bool finished_ = false;
};

class AmrFileSink : public EncodedFileSink {
 public:
  explicit AmrFileSink(const char* path) : EncodedFileSink(path, kAmrRateHz, 1) {
    if (!error_ && !process_.Start(kAmrBitRate))
      error_ = 1;
    // The file's signature is stored in the constructor so that it comes before any packet.
    static const uint8_t kHeader[] = {'#', '!', 'A', 'M', 'R', '\n'};
    Store(kHeader, sizeof kHeader);
  }

 private:
  bool Encode(const float* in, int64_t frames) override {
    // The sink is mono, so the frame count is also the sample count; each sample takes two bytes
    // below.
    pcm_.resize(size_t(frames));
    ConvertFloatToInt16(in, pcm_.data(), uint64_t(frames));
    return process_.Write(reinterpret_cast<const uint8_t*>(pcm_.data()), pcm_.size() * 2);
  }
  bool EndInput() override {
    process_.Close();
    return true;
  }
  void Collect(bool ended) override {
    uint8_t frame[64];
    size_t size;
    while ((size = ended ? process_.ReadPacketBlocking(frame, sizeof frame)
                         : process_.ReadPacket(frame, sizeof frame)) > 0)
      Store(frame, size);
  }

  AmrEncoderProcess process_;
  std::vector<int16_t> pcm_;
};

class AdtsFileSink : public EncodedFileSink {
 public:
  AdtsFileSink(const char* path, int32_t rateHz, uint8_t channels)
      : EncodedFileSink(path, rateHz, channels),
        stream_(rateHz, channels, kAacKbps, false, nullptr) {
    if (stream_.IsFailed())
      error_ = 1;
  }

 private:
  bool Encode(const float* in, int64_t frames) override { return stream_.Write(in, frames); }
  bool EndInput() override { return stream_.Finish(); }
  // The flag is not needed: Finish calls EndInput before the last collection, and the same loop
  // takes what is left.
  void Collect(bool) override {
    while (stream_.GetPacket(&packet_)) {
      uint8_t header[7];
      WriteAdtsHeader(header, packet_.size);
      Store(header, sizeof header);
      Store(packet_.data, packet_.size);
    }
  }

  // The 7-byte ADTS header (no checksum) of a packet, with the rate index and channel
  // configuration of the stream's AudioSpecificConfig.
  void WriteAdtsHeader(uint8_t* out, size_t packetBytes) const {
    const uint8_t* config = stream_.Header();
    // The config holds 5 bits of object type, 4 of rate index and 4 of channels. Bytes 0x12 0x10
    // give rate index 4 (44100 Hz) and 2 channels.
    const int rateIndex = (config[0] & 7) << 1 | config[1] >> 7;
    const int channelConfig = config[1] >> 3 & 15;
    // The length field counts the header too and is split over three bytes. A 300-byte packet
    // gives 307: low bits 0 in out[3], 38 in out[4], and 3 in the top bits of out[5], making it
    // 0x7F.
    const size_t length = packetBytes + 7;
    constexpr int kLowComplexityProfile = 1;  // object type 2, less one
    out[0] = 0xFF;
    out[1] = 0xF1;
    out[2] = uint8_t(kLowComplexityProfile << 6 | rateIndex << 2 | (channelConfig >> 2 & 1));
    out[3] = uint8_t((channelConfig & 3) << 6 | (length >> 11 & 3));
    out[4] = uint8_t(length >> 3);
    out[5] = uint8_t((length & 7) << 5 | 0x1F);
    out[6] = 0xFC;
  }

  AacStreamEncoder stream_;
  EncodedAudioPacket packet_;
};

// `sink` made to take `rateHz` and `channels`.
LSoundSink Conformed(LSoundSink sink, int32_t rateHz, uint8_t channels) {
  // A 44100 Hz stereo source for AMR gets a converter to 8000 Hz mono here; a matching sink is
  // returned as it is.
  if (sink->GetRate() != rateHz || sink->GetChannels() != channels)
    ConformSink(rateHz, channels, sink);
  return sink;
}

}  // namespace

LSoundSink CreateMp3Output(const char* path, int32_t rateHz, uint8_t channels) {
  return Conformed(MakeSink<Mp3FileWriter>(path, Mp3EncoderSettings::Load(), rateHz, channels),
                   rateHz, channels);
}

LSoundSink CreateAmrOutput(const char* path, int32_t rateHz, uint8_t channels) {
  return Conformed(MakeSink<AmrFileSink>(path), rateHz, channels);
}

LSoundSink CreateAdtsOutput(const char* path, int32_t rateHz, uint8_t channels) {
  // The encoder's channel configurations reach six channels; more are mixed down to stereo.
  const uint8_t encoded = channels > 6 ? 2 : channels;
  return Conformed(MakeSink<AdtsFileSink>(path, rateHz, encoded), rateHz, channels);
}
