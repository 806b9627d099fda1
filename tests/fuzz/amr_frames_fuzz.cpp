// The AMR frame splitter over arbitrary packets: the whole frames it counts lie within the packet,
// their header bytes give exactly the bytes it names, and what it leaves is less than a frame. The
// AMR decoder tool reads the same bytes as a file, once as they are and once behind the file
// header: it must decode exactly the frames the splitter counts, 160 samples each, and nothing
// from a file without the header.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/processes/amr_decoder_process.h"
#include "tools/amrdec/amr_stream_decode.h"

namespace {

constexpr char kAmrHeader[] = "#!AMR\n";
constexpr size_t kAmrHeaderBytes = sizeof kAmrHeader - 1;
constexpr size_t kDecodedFrameBytes = 160 * sizeof(short);

// Runs the tool's decoding over `file`: what it found, and the bytes it wrote.
AmrDecodeResult DecodeFile(const std::string& file, size_t* written) {
  FILE* in = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
  char* output = nullptr;
  size_t outputBytes = 0;
  FILE* out = open_memstream(&output, &outputBytes);
  if (!in || !out)
    abort();
  const AmrDecodeResult result = DecodeAmrStream(in, out);
  fclose(in);
  fclose(out);
  free(output);
  *written = outputBytes;
  return result;
}

size_t FramesIn(const uint8_t* data, size_t size) {
  size_t frames = 0;
  (void)AmrDecoderProcess::WholeFrames(data, size, &frames);
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t frames = 0;
  const size_t whole = AmrDecoderProcess::WholeFrames(data, size, &frames);
  if (whole > size)
    abort();
  size_t at = 0;
  for (size_t i = 0; i < frames; ++i)
    at += AmrDecoderProcess::FrameBytes(data[at]);
  if (at != whole || (whole < size && AmrDecoderProcess::FrameBytes(data[whole]) <= size - whole))
    abort();

  const std::string packet(reinterpret_cast<const char*>(data), size);
  size_t written = 0;
  if (DecodeFile(kAmrHeader + packet, &written) != AmrDecodeResult::kDecoded ||
      written != frames * kDecodedFrameBytes)
    abort();
  const bool headed = size >= kAmrHeaderBytes && memcmp(data, kAmrHeader, kAmrHeaderBytes) == 0;
  const size_t expected =
      headed ? FramesIn(data + kAmrHeaderBytes, size - kAmrHeaderBytes) * kDecodedFrameBytes : 0;
  const AmrDecodeResult plain = DecodeFile(packet, &written);
  if (plain != (headed ? AmrDecodeResult::kDecoded : AmrDecodeResult::kNotAmr) ||
      written != expected)
    abort();
  return 0;
}
