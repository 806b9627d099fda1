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

#include <csignal>
#include <cstdio>
#include <cstring>

#include "amr_stream_decode.h"

namespace {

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
  const AmrDecodeResult result = DecodeAmrStream(in, out);
  if (result == AmrDecodeResult::kNotAmr)
    fprintf(stderr, "%s: not an AMR-NB file\n", argv[0]);
  bool ok = result == AmrDecodeResult::kDecoded;
  if (out != stdout)
    ok = fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
