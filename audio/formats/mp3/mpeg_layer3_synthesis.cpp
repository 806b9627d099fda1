#include "audio/formats/mp3/mpeg_layer3_synthesis.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/system/vector_clones.h"

namespace {

constexpr int kSynthesisSb = kMpegLayer3Subbands;
// Largest float below 2^31: output values are limited to the int32 range before conversion.
constexpr float kMaxOutput = 2147483520.0f;

constexpr int kHalfSb = kSynthesisSb / 2;

// Eight floats that the compiler keeps as one AVX register where it may, as two SSE registers
// elsewhere.
using Float8 = float __attribute__((vector_size(32)));
constexpr int kRowVectors = kHalfSb / 8;

// The 32-point cosine transform X[m] = sum_k x[k] cos(pi m (2k + 1) / 64) split by the symmetry of
// its rows: with s[k] = x[k] + x[31 - k] and d[k] = x[k] - x[31 - k] (k < 16), X[2p] = sum_k s[k]
// even[k][p] and X[2p + 1] = sum_k d[k] odd[k][p]: two 16 x 16 products over whole vectors.
struct DctMatrices {
  Float8 even[kHalfSb][kRowVectors];
  Float8 odd[kHalfSb][kRowVectors];
  DctMatrices() {
    for (int k = 0; k < kHalfSb; ++k) {
      for (int p = 0; p < kHalfSb; ++p) {
        even[k][p / 8][p % 8] = float(std::cos(std::numbers::pi * p * (2 * k + 1) / 32.0));
        odd[k][p / 8][p % 8] = float(std::cos(std::numbers::pi * (2 * p + 1) * (2 * k + 1) / 64.0));
      }
    }
  }
};

const DctMatrices& Matrices() {
  static const DctMatrices matrices;
  return matrices;
}

// X of the 32 values at `x` into `out`.
inline void Dct32(const float* x, float* out, const DctMatrices& m) {
  Float8 even[kRowVectors] = {};
  Float8 odd[kRowVectors] = {};
  for (int k = 0; k < kHalfSb; ++k) {
    const float sum = x[k] + x[kSynthesisSb - 1 - k];
    const float diff = x[k] - x[kSynthesisSb - 1 - k];
    for (int r = 0; r < kRowVectors; ++r) {
      even[r] += sum * m.even[k][r];
      odd[r] += diff * m.odd[k][r];
    }
  }
  for (int r = 0; r < kRowVectors; ++r) {
    const Float8 low = __builtin_shufflevector(even[r], odd[r], 0, 8, 1, 9, 2, 10, 3, 11);
    const Float8 high = __builtin_shufflevector(even[r], odd[r], 4, 12, 5, 13, 6, 14, 7, 15);
    memcpy(out + 16 * r, &low, sizeof low);
    memcpy(out + 16 * r + 8, &high, sizeof high);
  }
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
  const DctMatrices& matrices = Matrices();
  float* history = history_[channel];
  int& position = position_[channel];
  for (int slot = 0; slot < slots; ++slot) {
    // Matrixing: V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] for i = 0..63, from one 32-point
    // cosine transform X by the symmetries of the cosine.
    float x[kSynthesisSb];
    Dct32(samples + slot * kSynthesisSb, x, matrices);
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
