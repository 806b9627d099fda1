// amrenc3x64: the AMR-NB encoder tool of the codec processes, on Debian's libopencore-amrnb.
//
//   amrenc3x64 MODE IN OUT
//
// MODE is one of MR475 MR515 MR59 MR67 MR74 MR795 MR102 MR122; IN and OUT are files or "-" for
// the standard streams. Reads 16-bit native-order PCM at 8000 Hz mono and writes the AMR file
// header ("#!AMR\n") and one stored frame (header byte and speech bits) per 160 samples; a last
// partial block is padded with silence. Exit status 0, or 1 on bad arguments or I/O errors.

#include <opencore-amrnb/interf_enc.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kModeWords[] = {"MR475", "MR515", "MR59",  "MR67",
                                      "MR74",  "MR795", "MR102", "MR122"};
constexpr int kFrameSamples = 160;

int ModeFromWord(const char* word) {
  for (int i = 0; i < 8; ++i)
    if (strcmp(word, kModeWords[i]) == 0)
      return i;
  return -1;
}

FILE* OpenStream(const char* name, const char* mode, FILE* standard) {
  return strcmp(name, "-") == 0 ? standard : fopen(name, mode);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  int mode = argc == 4 ? ModeFromWord(argv[1]) : -1;
  if (mode < 0) {
    fprintf(stderr, "usage: amrenc3x64 MR475|MR515|MR59|MR67|MR74|MR795|MR102|MR122 IN OUT\n");
    return 1;
  }
  FILE* in = OpenStream(argv[2], "rb", stdin);
  FILE* out = OpenStream(argv[3], "wb", stdout);
  if (!in || !out) {
    perror("amrenc3x64");
    return 1;
  }
  void* encoder = Encoder_Interface_init(0);
  if (!encoder)
    return 1;
  bool ok = fwrite("#!AMR\n", 1, 6, out) == 6;
  short samples[kFrameSamples];
  unsigned char frame[64];
  size_t got;
  while (ok && (got = fread(samples, sizeof(short), kFrameSamples, in)) > 0) {
    if (got < kFrameSamples)
      memset(samples + got, 0, (kFrameSamples - got) * sizeof(short));
    int bytes = Encoder_Interface_Encode(encoder, static_cast<Mode>(mode), samples, frame, 0);
    ok = bytes > 0 &&
         fwrite(frame, 1, static_cast<size_t>(bytes), out) == static_cast<size_t>(bytes);
    // The process reading us collects frames as they come.
    ok = ok && fflush(out) == 0;
  }
  Encoder_Interface_exit(encoder);
  ok = ok && !ferror(in) && fflush(out) == 0;
  if (out != stdout)
    ok = fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
