/*
 * Checks the file header, then turns one stored frame at a time into a block of samples through a
 * single decoder instance, which lives from the header check to the end of the loop.
 */
#include "amr_stream_decode.h"

#include <opencore-amrnb/interf_dec.h>

#include <cstring>

namespace {

// Speech bytes of frame types 0-8; the other types carry none.
constexpr unsigned char kSpeechBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr int kFrameSamples = 160;

}  // namespace

AmrDecodeResult DecodeAmrStream(FILE* in, FILE* out) {
  char header[6];
  if (fread(header, 1, sizeof header, in) != sizeof header || memcmp(header, "#!AMR\n", 6) != 0)
    return AmrDecodeResult::kNotAmr;
  void* decoder = Decoder_Interface_init();
  if (!decoder)
    return AmrDecodeResult::kFailed;
  bool ok = true;
  unsigned char frame[32];
  short samples[kFrameSamples];
  while (ok && fread(frame, 1, 1, in) == 1) {
    // Bits 3 to 6 of the header byte are the frame type: 0x3C gives 7, so 31 speech bytes follow,
    // which with the header just fill `frame`.
    size_t speech = kSpeechBytes[frame[0] >> 3 & 15];
    if (fread(frame + 1, 1, speech, in) != speech)
      break;  // a cut last frame is dropped
    Decoder_Interface_Decode(decoder, frame, samples, 0);
    ok = fwrite(samples, sizeof(short), kFrameSamples, out) == kFrameSamples && fflush(out) == 0;
  }
  Decoder_Interface_exit(decoder);
  // A short read ends the loop at a cut frame and on a read error alike; only ferror tells them
  // apart.
  ok = ok && !ferror(in) && fflush(out) == 0;
  return ok ? AmrDecodeResult::kDecoded : AmrDecodeResult::kFailed;
}
