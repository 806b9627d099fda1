// The audio channels of a DCT container as one source, over arbitrary channel files: the input
// holds up to 33 channels (WAV files as the container carries them), parted by lines "%%". A
// usable stream is read through, sought within its length and read again; every read moves it by
// exactly what it read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dictation/dct/dct_channel_stream.h"
#include "dictation/dct/dct_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  DctTask task;
  for (size_t at = 0, parts = 0; at <= size && parts <= size_t(kDctMaxChannels); ++parts) {
    size_t end = input.find("\n%%\n", at);
    if (end == input.npos)
      end = size;
    if (!task.AddChannel(reinterpret_cast<const uint8_t*>(input.data()) + at, end - at))
      abort();
    at = end + 4;
  }
  LSoundSource stream;
  CreateDctSoundSource(stream, nullptr, task.channels);
  if (stream.GetStatus() != kSourceUsable)
    return 0;
  const int64_t length = stream->GetLength();
  constexpr int64_t kBlock = 997, kBudget = 20000;
  std::unique_ptr<float[]> buffer(new float[size_t(kBlock) * stream.GetChannels()]);
  auto read = [&](int64_t frames) {
    const int64_t before = stream->GetPosition();
    stream->Read(buffer.get(), frames);
    if (stream->GetPosition() != before + frames)
      abort();
  };
  for (int64_t done = 0; done < length && done < kBudget; done += kBlock)
    read(std::min(kBlock, length - done));
  for (int64_t target : {int64_t(0), length / 2, length - 1, length}) {
    if (target < 0)
      continue;
    stream->Seek(target);
    if (stream->GetPosition() != target)
      abort();
    read(std::min<int64_t>(7, length - target));
  }
  return 0;
}
