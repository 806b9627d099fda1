/*
 * Turns the in-memory WAV files of a container into one stream. The constructor hands each list
 * node to AddChannel, which writes it to a temporary file and opens that with the WAV reader, and
 * then derives rate, channel count and amplitude from the opened inputs. The first failure sets
 * status_ and ends construction, so a caller checks the status before it reads. Read goes straight
 * to a single input, or gathers several one after another through scratch_ into the interleaved
 * output.
 */
#include "dictation/dct/dct_channel_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio/formats/wav_reader.h"
#include "core/files/file_copy.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "dictation/dct/dct_file.h"

namespace {
constexpr int64_t kScratchFrames = 8192;
}

DctChannelStream::DctChannelStream(LWaitInterface* reporter, const BlockList& channels)
    : LSoundSourceBase(kDefaultSourceRateHz, kDefaultSourceChannels, kDefaultMaxAmplitude) {
  // Lives as long as the constructor body because `reporter` may point to it until the last
  // channel is added.
  LDefaultWait quiet;
  if (!reporter)
    reporter = &quiet;
  int count = 0;
  for (BlockListNode* node = channels.head; node; node = node->next)
    ++count;
  // Checked before the folder is created, so a refused list leaves nothing on disk.
  if (count == 0 || count > kDctMaxChannels) {
    status_ = kSourceBadFormat;
    return;
  }
  if (!folder_.Create("")) {
    status_ = kSourceCannotOpen;
    return;
  }
  int index = 0;
  for (BlockListNode* node = channels.head; node; node = node->next, ++index) {
    // Each channel gets an equal slice of the progress: of four channels, the one with index 2
    // covers 0.5 to 0.75.
    ProgressRangeWait piece(reporter, static_cast<double>(index) / count, 1.0 / count);
    if (!AddChannel(&piece, *node))
      return;
  }

  int32_t rate = 0;
  float peak = 0.0f;
  for (const Channel& channel : inputs_) {
    rate = std::max(rate, channel.source.GetRate());
    peak = std::max(peak, channel.source.GetMaxAmplitude());
  }
  rate_ = rate > 0 ? rate : kDefaultSourceRateHz;
  // A single input keeps its own channel count, while several inputs give one output channel each.
  channels_ = count == 1 ? inputs_[0].source.GetChannels() : static_cast<uint8_t>(count);
  maxAmplitude_ = peak > 0.0f ? peak : kDefaultMaxAmplitude;
  // A single input reads directly into the caller's buffer and needs no scratch space.
  if (count > 1)
    if (!scratch_.Allocate(kScratchFrames * kDctMaxChannels))
      status_ = kSourceNoBuffer;
}

DctChannelStream::~DctChannelStream() = default;

bool DctChannelStream::AddChannel(LWaitInterface* reporter, const BlockListNode& data) {
  Channel channel;
  int fd = -1;
  // The open has no O_CREAT, so it succeeds only on a file that NewCopyFile has already made.
  if (!folder_.NewCopyFile(channel.path.text, ".wav") ||
      (fd = open(channel.path, O_WRONLY | O_TRUNC | O_CLOEXEC)) == -1) {
    status_ = kSourceCannotOpen;
    return false;
  }
  int written = WriteWithProgress(reporter, fd, data.buffer.data, data.size);
  close(fd);
  if (written != kResultDone) {
    status_ = kSourceCannotOpen;
    return false;
  }
  channel.source = OpenWavFile(channel.path);
  if (channel.source.GetStatus() != kSourceUsable) {
    status_ = channel.source.GetStatus();
    return false;
  }
  // Added only once its source is usable, so Read and Seek need not check the inputs again.
  if (!inputs_.Add(std::move(channel))) {
    status_ = kSourceNoBuffer;
    return false;
  }
  return true;
}

void DctChannelStream::Read(float* out, int64_t frames) {
  if (inputs_.count == 0) {
    memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * channels_);
    return;
  }
  if (inputs_.count == 1) {
    inputs_[0].source->Read(out, frames);
    return;
  }
  const int64_t outChannels = channels_;
  for (uint64_t c = 0; c < inputs_.count; ++c) {
    LSoundSourceBase& input = *inputs_[c].source;
    const int64_t inChannels = input.GetChannels();
    int64_t available = std::max<int64_t>(0, input.GetLength() - input.GetPosition());
    // The buffer is counted in floats, so the frames that fit depend on the input: a stereo one
    // gets 8192 * kDctMaxChannels / 2.
    const int64_t scratchFrames = kScratchFrames * kDctMaxChannels / inChannels;
    int64_t done = 0;
    while (done < frames) {
      int64_t step = std::min<int64_t>({frames - done, available, scratchFrames});
      if (step <= 0)
        break;
      input.Read(scratch_.data, step);  // the channel's first (only) channel is taken
      // Output and input have different strides. With two channels, frame 3 of the second one
      // lands in out[7].
      for (int64_t f = 0; f < step; ++f)
        out[(done + f) * outChannels + static_cast<int64_t>(c)] = scratch_[f * inChannels];
      done += step;
      available -= step;
    }
    for (; done < frames; ++done)  // a shorter channel ends in silence
      out[done * outChannels + static_cast<int64_t>(c)] = 0.0f;
  }
}

int64_t DctChannelStream::GetPosition() {
  return inputs_.count ? inputs_[0].source->GetPosition() : 0;
}

int64_t DctChannelStream::GetLength() {
  return inputs_.count ? inputs_[0].source->GetLength() : 0;
}

void DctChannelStream::Seek(int64_t frame) {
  // The clamp parks a shorter input at its end, where Read finds nothing available and fills with
  // silence. With lengths 4 and 2, Seek(3) puts the second input at 2.
  for (const Channel& input : inputs_)
    input.source->Seek(std::min(frame, input.source->GetLength()));
}

void CreateDctSoundSource(LSoundSource& out, LWaitInterface* reporter, const BlockList& channels) {
  out = MakeSource<DctChannelStream>(reporter, channels);
}
