/*
 * Mixes interleaved frames from one channel count to another. Create picks a kernel by the two
 * counts and wraps it in MixSource; Read then pulls blocks of input into work_ and has the virtual
 * Mix turn them into output frames. The constructor scales the maximum amplitude by WeightSum, so
 * the kernels' weights, that table and the choices in Create must change together.
 */
#include "audio/effects/channel_mix_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

constexpr float g = LChannelMixSource::kMinus3Db;

// Channel order of 5.1 and 7.1 sources; 7.1 adds the side pair as channels 6 and 7.
enum Surround { kFL = 0, kFR = 1, kFC = 2, kLFE = 3, kSL = 4, kSR = 5, kSideL = 6, kSideR = 7 };

// One conversion: `Kernel::Mix(in, out, inChannels, outChannels)` mixes one frame.
template <typename Kernel>
class MixSource : public LChannelMixSource {
 public:
  MixSource(const LSoundSource& input, uint8_t channels) : LChannelMixSource(input, channels) {}

 protected:
  // The kernel is a template argument, so the virtual call is made once per block and not per
  // frame. The two pointers advance by different strides.
  void Mix(const float* in, float* out, int64_t frames) const override {
    const uint32_t inChannels = inputChannels_;
    const uint32_t outChannels = channels_;
    for (int64_t i = 0; i < frames; ++i, in += inChannels, out += outChannels)
      Kernel::Frame(in, out, inChannels, outChannels);
  }
};

struct MonoToStereo {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) { out[0] = out[1] = in[0]; }
};

struct StereoToMono {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) { out[0] = in[0] + in[1]; }
};

// The weights add up to g + 3 * 0.5 + 2 * 0.5 * g = 1.5 + 2g, about 2.916, as in WeightSum.
struct SixToMono {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = g * in[kFC] + 0.5f * (in[kFL] + in[kFR] + in[kLFE] + g * (in[kSL] + in[kSR]));
  }
};

// The side pair weighs 0.25 a channel, which adds 0.5 to the six-channel sum: 2 + 2g, about 3.416.
struct EightToMono {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = g * in[kFC] + 0.5f * (in[kFL] + in[kFR] + in[kLFE] + 0.5f * (in[kSideL] + in[kSideR]) +
                                   g * (in[kSL] + in[kSR]));
  }
};

struct AnyToMono {
  static void Frame(const float* in, float* out, uint32_t inChannels, uint32_t) {
    float sum = 0.0f;
    for (uint32_t c = 0; c < inChannels; ++c)
      sum += in[c];
    out[0] = sum;
  }
};

struct FourToStereo {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = 0.5f * (in[0] + in[2]);
    out[1] = 0.5f * (in[1] + in[3]);
  }
};

struct SixToStereo {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = in[kFL] + g * (in[kFC] + in[kSL]) + 0.5f * in[kLFE];
    out[1] = in[kFR] + g * (in[kFC] + in[kSR]) + 0.5f * in[kLFE];
  }
};

struct EightToStereo {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = in[kFL] + g * (in[kFC] + in[kSL]) + 0.5f * (in[kSideL] + in[kLFE]);
    out[1] = in[kFR] + g * (in[kFC] + in[kSR]) + 0.5f * (in[kSideR] + in[kLFE]);
  }
};

// The first four channels are copied; the last two reach a weight sum of 2g, about 1.416, the
// largest here.
struct EightToSix {
  static void Frame(const float* in, float* out, uint32_t, uint32_t) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[3];
    out[4] = g * (in[kSL] + in[kSideL]);
    out[5] = g * (in[kSR] + in[kSideR]);
  }
};

// Two channels to five gives inputs 0, 1, 0, 1, 0; three to two drops the third. inChannels must
// not be 0, which Read ensures by returning silence for such a stage.
struct Wrapped {
  static void Frame(const float* in, float* out, uint32_t inChannels, uint32_t outChannels) {
    for (uint32_t c = 0; c < outChannels; ++c)
      out[c] = in[c % inChannels];
  }
};

}  // namespace

LChannelMixSource::LChannelMixSource(const LSoundSource& input, uint8_t channels)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    channels,
                    StageFormatOf(input).maxAmplitude *
                        WeightSum(StageFormatOf(input).channels, channels ? channels : 1)),
      inputChannels_(StageFormatOf(input).channels) {
  // Keeps an earlier failure set by the base class, such as the bad format of a target of 0.
  if (status_ == kSourceUsable && IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  if (inputChannels_ == 0) {
    status_ = kSourceNoChannels;
    return;
  }
  // Sized by the input's channels, not the output's: six channels need 6 * 8192 = 49152 floats.
  work_.data = AllocFloatArray(static_cast<uint64_t>(inputChannels_) * kBlockFrames);
  if (!work_.data)
    status_ = kSourceNoBuffer;
}

LChannelMixSource* LChannelMixSource::Create(const LSoundSource& input, uint8_t channels) {
  const uint32_t from = StageFormatOf(input).channels;
  // A target of 0 counts as 1 for picking the kernel, but the 0 itself is passed on to the
  // constructor, so the stage still ends up with a bad format.
  const uint32_t to = channels ? channels : 1;
  if (to == 1) {
    switch (from) {
      case 2:
        return new MixSource<StereoToMono>(input, channels);
      case 6:
        return new MixSource<SixToMono>(input, channels);
      case 8:
        return new MixSource<EightToMono>(input, channels);
      default:
        return new MixSource<AnyToMono>(input, channels);
    }
  }
  if (from == 1 && to == 2)
    return new MixSource<MonoToStereo>(input, channels);
  if (to == 2 && from == 4)
    return new MixSource<FourToStereo>(input, channels);
  if (to == 2 && from == 6)
    return new MixSource<SixToStereo>(input, channels);
  if (to == 2 && from == 8)
    return new MixSource<EightToStereo>(input, channels);
  if (to == 6 && from == 8)
    return new MixSource<EightToSix>(input, channels);
  return new MixSource<Wrapped>(input, channels);
}

float LChannelMixSource::WeightSum(uint32_t from, uint32_t to) {
  if (to == 1) {
    switch (from) {
      case 6:
        return 1.5f + 2.0f * g;
      case 8:
        return 2.0f + 2.0f * g;
      default:
        // Input channels are added at weight 1, so three give 3; the floor of 1 keeps 0 channels
        // from making the maximum 0.
        return static_cast<float>(std::max<uint32_t>(from, 1));
    }
  }
  if (to == 2 && from == 6)
    return 1.5f + 2.0f * g;
  if (to == 2 && from == 8)
    return 2.0f + 2.0f * g;
  if (to == 6 && from == 8)
    return 2.0f * g;
  // Copies, and the 4-to-2 mix whose weights sum to 1.
  return 1.0f;
}

void LChannelMixSource::Read(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  // Must come before the memset below, where a negative count would turn into a huge size.
  if (frames < 1)
    return;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  while (frames > 0) {
    // For example, 20000 frames are done as 8192, 8192 and 3616.
    const int64_t count = std::min(frames, kBlockFrames);
    input_->Read(work_.data, count);
    Mix(work_.data, out, count);
    out += count * channels;
    frames -= count;
  }
}
