// speexdec3x64.so: the Speex decoder component library, on Debian's libspeex and libogg. Its one
// entry point is called like a program's main function:
//
//   DecodeSpeex(3, {"speexdec", IN, OUT})
//
// Decodes the Ogg Speex file IN into a 16-bit WAV file OUT at the stream's rate and channels:
// the encoder's look-ahead (told by the first audio page's granule position) and the decoder's
// delay are dropped at the start and the last page's granule position ends the audio, so the output
// holds exactly the samples that were encoded. Returns 0, or 1 on bad arguments, a file that is not
// Ogg Speex, or a write error.

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <cstdio>
#include <vector>

#include "tools/tool_io/wav16_writer.h"

namespace {

constexpr int kReadBytes = 4096;
constexpr int kMaxFrameSamples = 2000;

// One Speex stream being decoded into the WAV file.
class SpeexFileDecoder {
 public:
  SpeexFileDecoder() {
    speex_bits_init(&bits_);
    ogg_sync_init(&sync_);
  }
  ~SpeexFileDecoder() {
    if (stereo_)
      speex_stereo_state_destroy(stereo_);
    if (decoder_)
      speex_decoder_destroy(decoder_);
    if (streamStarted_)
      ogg_stream_clear(&stream_);
    ogg_sync_clear(&sync_);
    speex_bits_destroy(&bits_);
  }

  bool Run(FILE* in, const char* outputPath) {
    outputPath_ = outputPath;
    bool ok = true;
    while (ok) {
      char* buffer = ogg_sync_buffer(&sync_, kReadBytes);
      const size_t n = fread(buffer, 1, kReadBytes, in);
      if (n == 0)
        break;
      ogg_sync_wrote(&sync_, long(n));
      ogg_page page;
      while (ok && ogg_sync_pageout(&sync_, &page) == 1)
        ok = TakePage(&page);
    }
    return ok && decoder_ && !ferror(in) && wav_.Close();
  }

 private:
  bool TakePage(ogg_page* page) {
    if (!streamStarted_) {
      ogg_stream_init(&stream_, ogg_page_serialno(page));
      streamStarted_ = true;
    }
    if (ogg_page_serialno(page) != stream_.serialno)
      return true;  // another logical stream of the file
    ogg_stream_pagein(&stream_, page);
    const int64_t granule = ogg_page_granulepos(page);
    if (!skipKnown_ && decoder_ && packets_ >= 2 + extraHeaders_ && granule > 0) {
      // The first audio page's granule position counts the samples it holds less the encoder's
      // look-ahead, which is dropped together with the decoder's own delay.
      const int64_t held = int64_t(ogg_page_packets(page)) * framesPerPacket_ * frameSize_;
      int delay = 0;
      speex_decoder_ctl(decoder_, SPEEX_GET_LOOKAHEAD, &delay);
      skip_ = int(held > granule ? held - granule : 0) + delay;
      skipKnown_ = true;
    }
    if (ogg_page_eos(page) && granule >= 0)
      endSample_ = granule;
    ogg_packet packet;
    bool ok = true;
    while (ok && ogg_stream_packetout(&stream_, &packet) == 1)
      ok = TakePacket(&packet);
    return ok;
  }

  bool TakePacket(ogg_packet* packet) {
    const int64_t index = packets_++;
    if (index == 0)
      return StartDecoder(packet);
    if (index < 2 + extraHeaders_)
      return true;  // the comments and extra headers
    speex_bits_read_from(&bits_, reinterpret_cast<char*>(packet->packet), int(packet->bytes));
    for (int f = 0; f < framesPerPacket_; ++f) {
      spx_int16_t output[kMaxFrameSamples * 2];
      const int result = speex_decode_int(decoder_, &bits_, output);
      if (result < 0 || speex_bits_remaining(&bits_) < 0)
        break;  // the end of the stream, or a damaged packet
      if (channels_ == 2)
        speex_decode_stereo_int(output, frameSize_, stereo_);
      if (!WriteFrame(output))
        return false;
    }
    return true;
  }

  bool StartDecoder(ogg_packet* packet) {
    SpeexHeader* header =
        speex_packet_to_header(reinterpret_cast<char*>(packet->packet), int(packet->bytes));
    if (!header)
      return false;
    const SpeexMode* mode = header->mode >= 0 && header->mode < SPEEX_NB_MODES
                                ? speex_lib_get_mode(header->mode)
                                : nullptr;
    int rate = header->rate;
    channels_ = header->nb_channels;
    framesPerPacket_ = header->frames_per_packet > 0 ? header->frames_per_packet : 1;
    extraHeaders_ = header->extra_headers;
    speex_header_free(header);
    if (!mode || (channels_ != 1 && channels_ != 2) || rate <= 0)
      return false;
    decoder_ = speex_decoder_init(mode);
    if (!decoder_)
      return false;
    int enhance = 1;
    speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(decoder_, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &frameSize_);
    if (frameSize_ <= 0 || frameSize_ > kMaxFrameSamples)
      return false;
    if (channels_ == 2) {
      // Stereo travels in-band: the decoder hands it to the stereo state.
      stereo_ = speex_stereo_state_init();
      SpeexCallback callback = {};
      callback.callback_id = SPEEX_INBAND_STEREO;
      callback.func = speex_std_stereo_request_handler;
      callback.data = stereo_;
      speex_decoder_ctl(decoder_, SPEEX_SET_HANDLER, &callback);
    }
    return wav_.Open(outputPath_, rate, channels_);
  }

  // Writes one decoded frame, less the look-ahead still to drop and anything past the end.
  bool WriteFrame(const spx_int16_t* output) {
    int from = 0;
    if (skip_ > 0) {
      from = skip_ < frameSize_ ? skip_ : frameSize_;
      skip_ -= from;
    }
    int64_t count = frameSize_ - from;
    if (endSample_ >= 0 && written_ + count > endSample_)
      count = endSample_ > written_ ? endSample_ - written_ : 0;
    written_ += count;
    return count == 0 || wav_.Write(output + from * channels_, size_t(count));
  }

  ogg_sync_state sync_;
  ogg_stream_state stream_;
  bool streamStarted_ = false;
  bool skipKnown_ = false;
  SpeexBits bits_;
  void* decoder_ = nullptr;
  SpeexStereoState* stereo_ = nullptr;
  int channels_ = 1;
  int frameSize_ = 0;
  int framesPerPacket_ = 1;
  int extraHeaders_ = 0;
  int skip_ = 0;
  int64_t packets_ = 0;
  int64_t endSample_ = -1;
  int64_t written_ = 0;
  const char* outputPath_ = "";
  Wav16Writer wav_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int DecodeSpeex(int argc, char** argv) {
  if (argc != 3 || !argv[1] || !argv[2])
    return 1;
  FILE* in = fopen(argv[1], "rb");
  if (!in)
    return 1;
  bool ok;
  {
    SpeexFileDecoder decoder;
    ok = decoder.Run(in, argv[2]);
  }
  fclose(in);
  if (!ok)
    remove(argv[2]);
  return ok ? 0 : 1;
}
