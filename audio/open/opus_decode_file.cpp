/*
 * Turns an Ogg Opus file into a WAV and opens that as the sound source. Bytes go from Run through
 * the Ogg sync layer to TakePage, which splits pages into packets, and then to TakePacket, which
 * treats each as a header, a comment packet or audio. A header creates a decoder and points
 * output_ at the one WAV writer, so the links of a chain share a file. Cancelling or failing
 * deletes the WAV, while stopped_ ends the loops early but still counts as decoded.
 */
#include "audio/open/opus_decode_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/codecs/conform_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/open/open_sound_file_services.h"
#include "audio/open/opus_functions.h"
#include "audio/open/opus_head.h"
#include "audio/stream/silence_source.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"

namespace {

constexpr int32_t kOpusRateHz = 48000;
constexpr int kMaxPacketSamples = 5760;  // 120 ms at 48 kHz
constexpr int kReadBytes = 200;
constexpr int kSetGainRequest = 4034;
constexpr int kUnimplemented = -5;

// Whether the page's last packet ends on it (no packet carries on into the next page).
bool PageEndsWithPacket(const ogg_page& page) {
  // Byte 26 holds the number of segments and their sizes follow from byte 27, so the last size is
  // at 26 + segments. A size of 255 means the packet goes on: sizes 255, 40 end a packet here, 40,
  // 255 do not.
  const int segments = page.header[26];
  return segments > 0 && page.header[26 + segments] < 255;
}

// One decode of a file: the Ogg layers, the current link's decoder and the one WAV writer.
class OpusFileDecoder {
 public:
  OpusFileDecoder(OpusFunctions& f, LWaitInterface* wait) : f_(f), wait_(wait) {
    f_.ogg_sync_init(&sync_);
  }
  // Also frees a decoder left by a cancel or an error in the middle of a link. The stream state is
  // cleared only if a page has initialised it.
  ~OpusFileDecoder() {
    EndLink();
    if (streamStarted_)
      f_.ogg_stream_clear(&stream_);
    f_.ogg_sync_clear(&sync_);
  }

  // 0 decoded, 1 cancelled, 2 failed.
  int Run(FILE* file, int64_t fileBytes, const char* wavPath) {
    wavPath_ = wavPath;
    int64_t bytesRead = 0;
    while (!stopped_) {
      char* buffer = f_.ogg_sync_buffer(&sync_, kReadBytes);
      const size_t n = buffer ? fread(buffer, 1, kReadBytes, file) : 0;
      if (n == 0)
        break;
      f_.ogg_sync_wrote(&sync_, long(n));
      bytesRead += int64_t(n);
      ogg_page page;
      // One read may complete several pages or none, so the pages are drained before reading
      // again.
      while (!stopped_ && f_.ogg_sync_pageout(&sync_, &page) == 1) {
        if (!TakePage(&page))
          return kOpusFailed;
      }
      if (wait_) {
        wait_->SetProgress(fileBytes > 0 ? double(bytesRead) / double(fileBytes) : 1.0);
        if (wait_->IsCancelled())
          return kOpusCancelled;
      }
    }
    // A file in which no link got as far as opening the output counts as failed, not as an empty
    // sound.
    if (ferror(file) || !firstLinkSeen_)
      return kOpusFailed;
    return FinishSink(writer_) ? kOpusDecoded : kOpusFailed;
  }

 private:
  bool TakePage(ogg_page* page) {
    const int serial = f_.ogg_page_serialno(page);
    if (!streamStarted_) {
      f_.ogg_stream_init(&stream_, serial);
      streamStarted_ = true;
    } else if (serial != stream_.serialno) {
      // A page with another serial number belongs to another stream. Without the reset the stream
      // layer would refuse it.
      f_.ogg_stream_reset_serialno(&stream_, serial);
    }
    if (f_.ogg_stream_pagein(&stream_, page) != 0)
      return true;  // a page the stream does not take is skipped
    const int packetsOnPage = f_.ogg_page_packets(page);
    int index = 0;
    ogg_packet packet;
    while (!stopped_ && f_.ogg_stream_packetout(&stream_, &packet) == 1) {
      ++index;
      const bool lastOnPage = index == packetsOnPage && PageEndsWithPacket(*page);
      if (!TakePacket(packet, packetsOnPage == 1 && lastOnPage, lastOnPage))
        return false;
    }
    return true;
  }

  bool TakePacket(const ogg_packet& packet, bool onlyOnPage, bool lastOnPage) {
    // A header is looked for only between links, and it must fill its page alone. The length test
    // keeps memcmp inside the packet.
    if (!decoder_ && packet.bytes >= 8 && memcmp(packet.packet, "OpusHead", 8) == 0)
      return onlyOnPage && StartLink(packet);
    if (!decoder_)
      return true;  // no link started: nothing to decode it with
    // The packet after the header holds the comments and is dropped undecoded. It must end its
    // page, because audio starts on a new one.
    if (expectComments_) {
      expectComments_ = false;
      return lastOnPage;
    }
    if (!DecodePacket(packet))
      return false;
    // The last packet still carries audio, so the link ends only after it has been decoded.
    if (packet.e_o_s)
      EndLink();  // a chained stream starts again with its own header
    return true;
  }

  // Sets every per-link value afresh, so nothing of the previous link's gain or pre-skip carries
  // over. On failure a created decoder stays in decoder_ for the destructor to free.
  bool StartLink(const ogg_packet& packet) {
    OpusHead head;
    if (!head.Parse(packet.packet, size_t(packet.bytes)))
      return false;
    int error = 0;
    decoder_ = f_.opus_multistream_decoder_create(kOpusRateHz, head.channels, head.streams,
                                                  head.coupledStreams, head.mapping, &error);
    if (!decoder_ || error != 0)
      return false;
    factor_ = 1.0f;
    // When the library does not know the gain request, DecodePacket scales the samples instead.
    // The gain is in 1/256 dB, hence 20 * 256 = 5120: -1536 gives 10^-0.3, about 0.501.
    if (f_.opus_multistream_decoder_ctl(decoder_, kSetGainRequest, int(head.outputGainQ8)) ==
        kUnimplemented)
      factor_ = float(std::pow(10.0, head.outputGainQ8 / 5120.0));
    channels_ = head.channels;
    preSkipLeft_ = head.preSkip;
    expectComments_ = true;
    buffer_ = std::make_unique<float[]>(size_t(channels_) * kMaxPacketSamples);
    return OpenOutput();
  }

  // The first link makes the WAV writer; a later one writes into it through a channel
  // conversion when its count differs.
  bool OpenOutput() {
    if (!firstLinkSeen_) {
      firstLinkSeen_ = true;
      firstChannels_ = channels_;
      writer_ = CreateWavWriter(wavPath_, kOpusRateHz, uint8_t(channels_), 16, 0);
      output_ = writer_;
      return !writer_->HasError();
    }
    output_ = writer_;
    if (channels_ != firstChannels_)
      ConformSink(kOpusRateHz, uint8_t(channels_), output_);
    // Returning true with stopped_ set lets Run leave its loops and finish the WAV as decoded. A
    // failing writer on the first link is an error instead, as there is nothing to keep.
    if (output_->HasError())
      stopped_ = true;  // keep what the earlier links gave
    return true;
  }

  bool DecodePacket(const ogg_packet& packet) {
    const int samples = f_.opus_multistream_decode_float(decoder_, packet.packet, int(packet.bytes),
                                                         buffer_.get(), kMaxPacketSamples, 0);
    if (samples < 0)
      return false;
    float* out = buffer_.get();
    if (factor_ != 1.0f) {
      for (int64_t i = 0; i < int64_t(samples) * channels_; ++i)
        out[i] *= factor_;
    }
    // The pre-skip may span packets. With 1000 to skip and packets of 960, the first is dropped
    // whole and the second loses 40 frames.
    const int skipped = std::min(samples, preSkipLeft_);
    preSkipLeft_ -= skipped;
    if (samples > skipped)
      output_->Write(out + int64_t(skipped) * channels_, samples - skipped);
    return true;
  }

  void EndLink() {
    if (decoder_)
      f_.opus_multistream_decoder_destroy(decoder_);
    decoder_ = nullptr;
    expectComments_ = false;
  }

  OpusFunctions& f_;
  LWaitInterface* wait_;
  const char* wavPath_ = "";
  ogg_sync_state sync_;
  // Valid only once streamStarted_ is true.
  ogg_stream_state stream_;
  bool streamStarted_ = false;
  bool stopped_ = false;
  OpusMSDecoder* decoder_ = nullptr;
  bool expectComments_ = false;
  float factor_ = 1.0f;
  int channels_ = 0;
  int preSkipLeft_ = 0;
  std::unique_ptr<float[]> buffer_;
  bool firstLinkSeen_ = false;
  int firstChannels_ = 0;
  LSoundSink writer_;
  // Where the current link writes: writer_ itself, or a conversion in front of it.
  LSoundSink output_;
};

// Decodes into the WAV: 0, 1 or 2.
int DecodeToWav(const char* componentPath,
                LWaitInterface* wait,
                const char* path,
                const char* wavPath) {
  OpusFunctions functions;
  if (!functions.Load(componentPath))
    return kOpusFailed;
  FILE* file = fopen(path, "rbe");
  if (!file)
    return kOpusFailed;
  struct stat info;
  // An unknown size becomes 0, for which Run reports full progress rather than dividing by it.
  const int64_t fileBytes = fstat(fileno(file), &info) == 0 ? int64_t(info.st_size) : 0;
  if (wait) {
    char name[kPathSize];
    char line[kPathSize + 16];
    (void)PathGetFileName(name, path);  // shown only
    snprintf(line, sizeof line, "Decoding %s", name);
    wait->SetStatusText(line, 0);
    wait->SetStatusText("Please wait...", 1);
  }
  int result;
  {
    OpusFileDecoder decoder(functions, wait);
    result = decoder.Run(file, fileBytes, wavPath);
  }
  fclose(file);
  return result;
}

}  // namespace

LSoundSource OpusDecodeFile(DecoderComponents& components,
                            LWaitInterface* wait,
                            const char* path,
                            const char* wavPath,
                            int* status) {
  char componentPath[kPathSize];
  if (!components.GetComponentPath(OpusFunctions::kComponentName, componentPath)) {
    *status = kOpusFailed;
    return MakeSource<LSilenceSource>(kSourceUnsupportedVariant);
  }
  *status = DecodeToWav(componentPath, wait, path, wavPath);
  if (*status != kOpusDecoded) {
    // Removes whatever part of the WAV was already written.
    unlink(wavPath);
    return LSoundSource();
  }
  LSoundSource source = OpenTempWavFile(wavPath);
  if (source.GetStatus() != kSourceUsable)
    *status = kOpusFailed;
  return source;
}
