// amrdec2 and amrdec3x64: the AMR-NB decoder tools, on Debian's libopencore-amrnb. One program
// under two names:
//
//   amrdec2 -x IN OUT      (the decoder process of the media reader; IN and OUT may be "-")
//   amrdec3x64 IN OUT      (the whole-file decoder of the sound file opener)
//
// Reads an AMR-NB file (the header "#!AMR\n", then stored frames each led by its header byte) and
// writes 160 16-bit native-order samples at 8000 Hz mono per frame. Output is flushed after each
// frame so that a process reading it gets each frame as it is decoded. Exit status 0, or 1 on bad
// arguments, a file that is not AMR-NB, or I/O errors.

#include <opencore-amrnb/interf_dec.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Speech bytes of frame types 0-8; the other types carry none.
constexpr unsigned char kSpeechBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr int kFrameSamples = 160;

FILE* OpenStream(const char* name, const char* mode, FILE* standard) {
  return strcmp(name, "-") == 0 ? standard : fopen(name, mode);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  int first = argc > 1 && strcmp(argv[1], "-x") == 0 ? 2 : 1;
  if (argc - first != 2) {
    fprintf(stderr, "usage: %s [-x] IN OUT\n", argv[0]);
    return 1;
  }
  FILE* in = OpenStream(argv[first], "rb", stdin);
  FILE* out = OpenStream(argv[first + 1], "wb", stdout);
  if (!in || !out) {
    perror(argv[0]);
    return 1;
  }
  char header[6];
  if (fread(header, 1, sizeof header, in) != sizeof header || memcmp(header, "#!AMR\n", 6) != 0) {
    fprintf(stderr, "%s: not an AMR-NB file\n", argv[0]);
    return 1;
  }
  void* decoder = Decoder_Interface_init();
  if (!decoder)
    return 1;
  bool ok = true;
  unsigned char frame[32];
  short samples[kFrameSamples];
  while (ok && fread(frame, 1, 1, in) == 1) {
    size_t speech = kSpeechBytes[frame[0] >> 3 & 15];
    if (fread(frame + 1, 1, speech, in) != speech)
      break;  // a cut last frame is dropped
    Decoder_Interface_Decode(decoder, frame, samples, 0);
    ok = fwrite(samples, sizeof(short), kFrameSamples, out) == kFrameSamples && fflush(out) == 0;
  }
  Decoder_Interface_exit(decoder);
  ok = ok && !ferror(in) && fflush(out) == 0;
  if (out != stdout)
    ok = fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
