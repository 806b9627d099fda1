#include "audio/codecs/g711_wav_writer.h"

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/g711.h"
#include "core/files/fd_io.h"
#include "core/memory/memory.h"

namespace {

// The open-phase header runs inside the raw sink's constructor, before the writer's own members
// exist, so it learns the tag through the context pointer: one of these.
constexpr uint16_t kALawTag = kWavTagALaw;
constexpr uint16_t kMuLawTag = kWavTagMuLaw;

constexpr uint32_t kFmtChunkBytes = 18;
constexpr uint32_t kFactChunkBytes = 4;
constexpr uint32_t kBitsPerSample = 8;

}  // namespace

G711WavWriter::G711WavWriter(const char* path,
                             int32_t rateHz,
                             uint8_t channels,
                             uint16_t formatTag,
                             int64_t startFrames)
    : LRawFileSink(path,
                   rateHz,
                   channels,
                   1,
                   startFrames,
                   &G711WavWriter::WriteHeader,
                   const_cast<uint16_t*>(formatTag == kWavTagALaw ? &kALawTag : &kMuLawTag)),
      formatTag_(formatTag) {
  buffer_.reset(NewArrayNoThrow(uint64_t(channels_) * kBlockFrames));
  // A header that could not be written leaves the raw sink with no header at all.
  if (GetDescriptor() < 0 || GetHeaderBytes() != kHeaderBytes || !buffer_)
    error_ = 1;
}

G711WavWriter::~G711WavWriter() {
  (void)Finish();  // no one reads a result here: callers that need it use FinishSink first
}

int64_t G711WavWriter::WriteHeader(LRawFileSink* sink, int32_t phase, void* context) {
  const uint16_t tag = *static_cast<const uint16_t*>(context);
  const uint32_t channels = sink->GetChannels();
  // Sizes past 4 GiB cannot be told in the header; they stop at the largest that can.
  const uint64_t frames = uint64_t(sink->GetFramesWritten());
  const uint64_t maxData = UINT32_MAX - kRiffSizeOverData;
  const uint64_t dataBytes = frames * channels < maxData ? frames * channels : maxData;
  const uint32_t factFrames = frames < UINT32_MAX ? uint32_t(frames) : UINT32_MAX;

  uint8_t header[kHeaderBytes];
  memcpy(header, "RIFF", 4);
  StoreLE32(header + 4, uint32_t(dataBytes + kRiffSizeOverData));
  memcpy(header + 8, "WAVEfmt ", 8);
  StoreLE32(header + 16, kFmtChunkBytes);
  StoreLE16(header + 20, tag);
  StoreLE16(header + 22, channels);
  StoreLE32(header + 24, uint32_t(sink->GetRate()));
  StoreLE32(header + 28, uint32_t(uint64_t(uint32_t(sink->GetRate())) * channels));
  StoreLE16(header + 32, channels);
  StoreLE16(header + 34, kBitsPerSample);
  StoreLE16(header + 36, 0);
  memcpy(header + 38, "fact", 4);
  StoreLE32(header + 42, kFactChunkBytes);
  StoreLE32(header + 46, factFrames);
  memcpy(header + 50, "data", 4);
  StoreLE32(header + 54, uint32_t(dataBytes));
  const bool written = WriteFully(sink->GetDescriptor(), header, sizeof header);
  if (phase == kRawHeaderFinal && !written) {
    // The final phase runs from Finish, while the whole writer exists.
    static_cast<G711WavWriter*>(sink)->FailWithSystemError();
  }
  return written ? kHeaderBytes : -1;
}

void G711WavWriter::Write(const float* in, int64_t frames) {
  if (!in || frames <= 0)
    return;
  if (finished_ || GetDescriptor() < 0 || !buffer_) {
    error_ = 1;  // nowhere to put these frames
    return;
  }
  using Encode = void (*)(const float*, uint8_t*, uint64_t);
  const Encode encode = formatTag_ == kWavTagALaw ? static_cast<Encode>(&ALawEncode)
                                                  : static_cast<Encode>(&MuLawEncode);
  for (int64_t done = 0; done < frames;) {
    const int64_t n = frames - done < kBlockFrames ? frames - done : kBlockFrames;
    const float* samples = in + done * channels_;
    const uint64_t count = uint64_t(n) * channels_;
    encode(samples, buffer_.get(), count);
    framesWritten_ += n;
    if (!WriteFully(GetDescriptor(), buffer_.get(), count))
      FailWithSystemError();
    done += n;
  }
}

bool G711WavWriter::Finish() {
  if (!finished_) {
    finished_ = true;
    // Rewrites the header and closes; a failure sets the error flag, which the result below reads.
    (void)LRawFileSink::Finish();
  }
  return !HasError();
}

LSoundSink CreateG711WavWriter(const char* path,
                               int32_t rateHz,
                               uint8_t channels,
                               uint16_t formatTag,
                               int64_t startFrames) {
  if (formatTag != kWavTagALaw && formatTag != kWavTagMuLaw)
    return LSoundSink();  // a failed null sink
  return MakeSink<G711WavWriter>(path, rateHz, channels, formatTag, startFrames);
}
