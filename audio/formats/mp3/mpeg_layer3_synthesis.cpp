#include "audio/formats/mp3/mpeg_layer3_synthesis.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/effects/vector_clones.h"

namespace {

constexpr int kSynthesisSb = kMpegLayer3Subbands;
// Largest float below 2^31: output values are limited to the int32 range before conversion.
constexpr float kMaxOutput = 2147483520.0f;

// Factors 1 / (2 cos(pi (2k + 1) / (2n))) of the fast cosine transform for n = 32, 16, 8, 4, 2,
// stored one level after another.
struct DctFactors {
  float values[32 + 16 + 8 + 4 + 2];
  DctFactors() {
    int offset = 0;
    for (int n = 32; n >= 2; n /= 2) {
      for (int k = 0; k < n / 2; ++k)
        values[offset + k] = float(0.5 / std::cos(std::numbers::pi * (2 * k + 1) / (2.0 * n)));
      offset += n / 2;
    }
  }
};

const DctFactors& Factors() {
  static const DctFactors factors;
  return factors;
}

// X[m] = sum_k x[k] cos(pi m (2k + 1) / (2N)), computed by recursive halving (even outputs from
// the sums, odd ones from the scaled differences).
template <int N>
inline void Dct(const float* x, float* out, const float* factors) {
  float sum[N / 2];
  float diff[N / 2];
  for (int k = 0; k < N / 2; ++k) {
    sum[k] = x[k] + x[N - 1 - k];
    diff[k] = (x[k] - x[N - 1 - k]) * factors[k];
  }
  float even[N / 2];
  float odd[N / 2];
  Dct<N / 2>(sum, even, factors + N / 2);
  Dct<N / 2>(diff, odd, factors + N / 2);
  for (int m = 0; m < N / 2; ++m) {
    out[2 * m] = even[m];
    out[2 * m + 1] = odd[m] + (m + 1 < N / 2 ? odd[m + 1] : 0.0f);
  }
}

template <>
inline void Dct<1>(const float* x, float* out, const float*) {
  out[0] = x[0];
}

}  // namespace

void MpegLayer3Synthesis::Reset() {
  memset(history_, 0, sizeof history_);
  position_[0] = position_[1] = 0;
}

TARVEL_VECTOR_CLONES void MpegLayer3Synthesis::Synthesize(int channel,
                                                          const float* samples,
                                                          int slots,
                                                          int32_t* out,
                                                          int stride) {
  const float* window = GetMpegLayer3Tables().window;
  const float* factors = Factors().values;
  float* history = history_[channel];
  int& position = position_[channel];
  for (int slot = 0; slot < slots; ++slot) {
    // Matrixing: V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] for i = 0..63, from one 32-point
    // cosine transform X by the symmetries of the cosine.
    float x[kSynthesisSb];
    Dct<kSynthesisSb>(samples + slot * kSynthesisSb, x, factors);
    position = (position - 64) & (kHistory - 1);
    float* v = history + position;
    for (int i = 0; i < 16; ++i)
      v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i <= 48; ++i)
      v[i] = -x[48 - i];
    for (int i = 49; i < 64; ++i)
      v[i] = -x[i - 48];
    memcpy(history + position + kHistory, v, 64 * sizeof(float));

    // Windowing: out[j] = sum over i = 0..7 of V[128 i + j] D[64 i + j] + V[128 i + 96 + j]
    // D[64 i + 32 + j].
    float sum[kSynthesisSb] = {};
    for (int i = 0; i < 8; ++i) {
      const float* v0 = v + 128 * i;
      const float* v1 = v0 + 96;
      const float* d0 = window + 64 * i;
      const float* d1 = d0 + 32;
      for (int j = 0; j < kSynthesisSb; ++j)
        sum[j] += v0[j] * d0[j] + v1[j] * d1[j];
    }
    int32_t* o = out + slot * kSynthesisSb * stride;
    for (int j = 0; j < kSynthesisSb; ++j) {
      float s = sum[j];
      s = s > kMaxOutput ? kMaxOutput : s < -kMaxOutput ? -kMaxOutput : s;
      o[j * stride] = int32_t(s);
    }
  }
}
