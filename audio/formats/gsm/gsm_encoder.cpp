/*
 * Turns 160 float samples into the parameters of one GSM frame. The samples are conditioned, eight
 * reflection coefficients are fitted and coded, and the frame is filtered to a residual with the
 * coefficients a decoder will rebuild from those codes. Each 40-sample sub-block is then predicted
 * from rebuilt history, and the remainder is coded as 13 pulses on one of four grids. The pulses
 * are decoded again at once, because the next prediction must start from the decoder's values.
 * State carries over, so a stream's frames must be encoded in order.
 */
#include "audio/formats/gsm/gsm_encoder.h"

#include <cmath>
#include <cstring>

#include "audio/formats/gsm/gsm_arithmetic.h"
#include "audio/formats/gsm/gsm_lar.h"
#include "audio/formats/gsm/gsm_rpe.h"

namespace {

// Input conversion: floats scaled to 2^19 per unit, offset compensation with 1023/1024 of the
// previous value, pre-emphasis with 880/1024, then down to the standard's level (/32).
constexpr float kInputScale = 524288.0f;
constexpr float kLargestInput = 1048575.0f;  // 2^20 - 1: the scaled value of 2.0
constexpr int64_t kPreemphasis = 880;
constexpr int32_t kLevelShift = 5;

constexpr int32_t kAutocorrelationLags = 9;
constexpr int32_t kEncoderMinLag = 40;
constexpr int32_t kEncoderMaxLag = 120;
constexpr int32_t kGridCount = 4;
constexpr int32_t kGridSpacing = 3;
constexpr int32_t kWeightingTaps = 11;
// Weighting filter of the RPE coder (impulse response, x 8192).
constexpr int32_t kWeighting[kWeightingTaps] = {-134, -374, 0, 2054, 5741, 8192,
                                                5741, 2054, 0, -374, -134};
// Decision levels of the long-term gain.
constexpr int16_t kGainDecisionLevels[3] = {6554, 16384, 26214};
// Inverse mantissas used to scale the pulses (table 4.5 of the standard).
constexpr int16_t kInverseMantissas[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};

// A ratio is coded as (a * lar / 2^15 + b + 256) >> 9, clipped to smallest..largest and stored
// minus smallest, so codes start at 0: limits of -32 and 31 give codes 0..63.
struct LarQuantizer {
  int16_t a;
  int16_t b;
  int16_t largest;
  int16_t smallest;
};
constexpr LarQuantizer kLarQuantizers[kGsmLarCount] = {
    {20480, 0, 31, -32}, {20480, 0, 31, -32},   {20480, 2048, 15, -16}, {20480, -2560, 15, -16},
    {13964, 94, 7, -8},  {15360, -1792, 7, -8}, {8534, -341, 3, -4},    {9036, -1144, 3, -4}};

void ConvertInput(GsmEncoderState* state, const float* in, int16_t* out) {
  for (int32_t k = 0; k < kGsmFrameSamples; ++k) {
    float scaled = in[k] * kInputScale;
    if (!(scaled > -kLargestInput))  // also catches NaN
      scaled = std::isnan(scaled) ? 0.0f : -kLargestInput;
    if (scaled > kLargestInput)
      scaled = kLargestInput;
    const int32_t x = int32_t(scaled);
    const int64_t d = int64_t(x - state->previousX) * 1024;
    // The accumulator holds the running value times 1024 and loses 1/1024 a sample, so a constant
    // offset fades: from a zero state, a step to 1000 gives 1000, then 999.
    const int64_t y = (d + state->accumulator + 512) >> 10;
    state->accumulator = d + state->accumulator - y;
    const int64_t emphasized =
        (y - ((state->previousY * kPreemphasis + 512) >> 10) + 16) >> kLevelShift;
    state->previousX = x;
    state->previousY = y;
    out[k] = gsm::Saturate(emphasized);
  }
}

// Autocorrelation of the frame over 9 lags, on a copy scaled down to keep the sums in range; `s`
// keeps the rounding of that scaling, as the reference does.
void Autocorrelation(int16_t* s, int64_t acf[kAutocorrelationLags]) {
  int16_t largest = 0;
  for (int32_t k = 0; k < kGsmFrameSamples; ++k) {
    int16_t magnitude = gsm::Abs(s[k]);
    if (magnitude > largest)
      largest = magnitude;
  }
  int32_t scale = 0;
  // A peak of 32767 gives Norm 0 and scale 4, so samples are multiplied by 2048 / 32768; a peak
  // below 2048 needs no scaling.
  if (largest != 0)
    scale = 4 - gsm::Norm(int64_t(largest) << 16);
  if (scale > 0) {
    const int16_t factor = int16_t(16384 >> (scale - 1));
    for (int32_t k = 0; k < kGsmFrameSamples; ++k)
      s[k] = gsm::MultR(s[k], factor);
  }
  // Scaled below 2^12, 160 products of the samples stay inside 32 bits.
  for (int32_t lag = 0; lag < kAutocorrelationLags; ++lag) {
    int32_t sum = 0;
    for (int32_t k = lag; k < kGsmFrameSamples; ++k)
      sum += int32_t(s[k]) * s[k - lag];
    acf[lag] = int64_t(sum) << 1;
  }
  if (scale > 0) {
    for (int32_t k = 0; k < kGsmFrameSamples; ++k)
      s[k] = int16_t(s[k] << scale);
  }
}

// Schur recursion in 16-bit arithmetic: 8 reflection coefficients.
void ReflectionCoefficients(const int64_t acf[kAutocorrelationLags], int16_t r[kGsmLarCount]) {
  memset(r, 0, sizeof(int16_t) * kGsmLarCount);
  if (acf[0] == 0)
    return;
  // Lag 0 has the largest magnitude, so the shift that normalises it fits the other lags into 16
  // bits too.
  const int32_t shift = gsm::Norm(acf[0]);
  int16_t p[kAutocorrelationLags];
  int16_t kk[kAutocorrelationLags];
  for (int32_t i = 0; i < kAutocorrelationLags; ++i)
    p[i] = int16_t((acf[i] << shift) >> 16);
  for (int32_t i = 1; i < kGsmLarCount; ++i)
    kk[i] = p[i];
  for (int32_t n = 1; n <= kGsmLarCount; ++n) {
    int16_t temp = gsm::Abs(p[1]);
    // Div needs a numerator no larger than its denominator, so the recursion ends where that
    // fails.
    if (p[0] < temp)
      return;  // the remaining coefficients stay 0
    int16_t rn = gsm::Div(temp, p[0]);
    if (p[1] > 0)
      rn = int16_t(-rn);
    r[n - 1] = rn;
    if (n == kGsmLarCount)
      return;
    p[0] = gsm::Add(p[0], gsm::MultR(p[1], rn));
    for (int32_t m = 1; m <= kGsmLarCount - n; ++m) {
      // Ascending m leaves p[m + 1] at its old value, which the kk update below needs as well.
      p[m] = gsm::Add(p[m + 1], gsm::MultR(kk[m], rn));
      kk[m] = gsm::Add(kk[m], gsm::MultR(p[m + 1], rn));
    }
  }
}

// Reflection coefficients to log-area ratios (piecewise linear), then quantised and coded.
void CodeLars(const int16_t r[kGsmLarCount], uint8_t larc[kGsmLarCount]) {
  for (int32_t i = 0; i < kGsmLarCount; ++i) {
    int16_t magnitude = gsm::Abs(r[i]);
    // The pieces meet at the thresholds: 22118 gives 11059 by either of the first two formulas,
    // and 31130 gives 20071 or 20072 by the last two.
    if (magnitude < 22118)
      magnitude = int16_t(magnitude >> 1);
    else if (magnitude < 31130)
      magnitude = int16_t(magnitude - 11059);
    else
      magnitude = int16_t((magnitude - 26112) << 2);
    const int16_t lar = r[i] < 0 ? int16_t(-magnitude) : magnitude;

    const LarQuantizer& q = kLarQuantizers[i];
    // For the first coefficient, r = 16384 gives lar 8192, then 5120 after scaling, 10 after
    // rounding to steps of 512, and code 42.
    int16_t temp = gsm::Mult(q.a, lar);
    temp = gsm::Add(temp, q.b);
    temp = gsm::Add(temp, 256);
    temp = int16_t(temp >> 9);
    larc[i] = uint8_t(temp > q.largest    ? q.largest - q.smallest
                      : temp < q.smallest ? 0
                                          : temp - q.smallest);
  }
}

void ShortTermAnalysis(GsmEncoderState* state,
                       const int16_t rp[kGsmLarCount],
                       int16_t* s,
                       int32_t count) {
  int16_t* u = state->u;
  for (int32_t k = 0; k < count; ++k) {
    int16_t di = s[k];
    int16_t sav = di;
    for (int32_t i = 0; i < kGsmLarCount; ++i) {
      // Both sums need the previous sample's u[i], and sav is formed before di changes; the
      // decoder's lattice reverses these steps.
      const int16_t ui = u[i];
      u[i] = sav;
      sav = gsm::Add(ui, gsm::MultR(rp[i], di));
      di = gsm::Add(di, gsm::MultR(rp[i], ui));
    }
    s[k] = di;
  }
}

// Lag and gain of the long-term predictor for the sub-block `d` against the history `dp`
// (dp[-120..-1]).
void LongTermParameters(const int16_t* d, const int16_t* dp, uint8_t* bcOut, uint8_t* ncOut) {
  int16_t dmax = 0;
  for (int32_t k = 0; k < kGsmSubBlockSamples; ++k) {
    int16_t magnitude = gsm::Abs(d[k]);
    if (magnitude > dmax)
      dmax = magnitude;
  }
  int32_t temp = 0;
  if (dmax != 0)
    temp = gsm::Norm(int64_t(dmax) << 16);
  // A peak of 32767 is shifted by 6 to 511; peaks up to 511 are not shifted.
  const int32_t scale = temp > 6 ? 0 : 6 - temp;

  int16_t wt[kGsmSubBlockSamples];
  for (int32_t k = 0; k < kGsmSubBlockSamples; ++k)
    wt[k] = int16_t(d[k] >> scale);

  // |wt| < 2^9 once scaled and |dp| <= 2^15, so 40 products stay well inside 32 bits.
  int64_t best = 0;
  int32_t lag = kEncoderMinLag;
  for (int32_t lambda = kEncoderMinLag; lambda <= kEncoderMaxLag; ++lambda) {
    int32_t sum = 0;
    for (int32_t k = 0; k < kGsmSubBlockSamples; ++k)
      sum += int32_t(wt[k]) * dp[k - lambda];
    // Strictly greater keeps the shortest lag on a tie, and 40 when nothing correlates positively.
    if (sum > best) {
      lag = lambda;
      best = sum;
    }
  }
  *ncOut = uint8_t(lag);
  best <<= 1;
  // The power below is taken from dp / 8, which divides products by 64, while the correlation is
  // already divided by 2^scale; the remaining shift puts both on one scale.
  best >>= 6 - scale;

  int64_t power = 0;
  for (int32_t k = 0; k < kGsmSubBlockSamples; ++k) {
    int64_t value = dp[k - lag] >> 3;
    power += value * value;
  }
  power <<= 1;

  if (best <= 0) {
    *bcOut = 0;
    return;
  }
  if (best >= power) {
    *bcOut = 3;
    return;
  }
  // Here 0 < best < power, so the shift that normalises power also keeps best within 16 bits.
  const int32_t shift = gsm::Norm(power);
  const int16_t r = int16_t((best << shift) >> 16);
  const int16_t s = int16_t((power << shift) >> 16);
  uint8_t bc = 0;
  // The levels are about 0.2, 0.5 and 0.8 of 32768: a ratio of 0.6 passes two of them and gets
  // code 2.
  while (bc < 3 && r > gsm::Mult(s, kGainDecisionLevels[bc]))
    ++bc;
  *bcOut = bc;
}

void WeightingFilter(const int16_t* e, int16_t x[kGsmSubBlockSamples]) {
  // `e` has 5 zero samples on each side of the sub-block.
  for (int32_t k = 0; k < kGsmSubBlockSamples; ++k) {
    // Starting at 4096 rounds the shift by 13. The weights' magnitudes add up to 24798, so 16-bit
    // input keeps the sum below 2^30, but the filter can amplify by more than 2, hence the
    // saturation.
    int32_t sum = 4096;
    for (int32_t i = 0; i < kWeightingTaps; ++i)
      sum += e[k + i - 5] * kWeighting[i];
    sum >>= 13;
    x[k] = gsm::Saturate(sum);
  }
}

// Picks the grid with the most energy and returns its 13 samples.
int32_t SelectGrid(const int16_t x[kGsmSubBlockSamples], int16_t xm[kGsmPulses]) {
  int64_t bestEnergy = 0;
  int32_t best = 0;
  // Grids start at samples 0 to 3 and step by 3, so the last one ends at sample 39; a tie keeps
  // the lower grid.
  for (int32_t m = 0; m < kGridCount; ++m) {
    int64_t energy = 0;
    for (int32_t i = 0; i < kGsmPulses; ++i) {
      int64_t value = x[m + kGridSpacing * i] >> 2;
      energy += value * value;
    }
    energy <<= 1;
    if (m == 0 || energy > bestEnergy) {
      best = m;
      bestEnergy = energy;
    }
  }
  for (int32_t i = 0; i < kGsmPulses; ++i)
    xm[i] = x[best + kGridSpacing * i];
  return best;
}

// APCM quantisation of the 13 pulses: the coded block maximum, then 3-bit pulse codes.
void QuantizePulses(const int16_t xm[kGsmPulses],
                    GsmSubBlock* sub,
                    int16_t* mantissa,
                    int16_t* exponent) {
  int16_t xmax = 0;
  for (int32_t i = 0; i < kGsmPulses; ++i) {
    int16_t magnitude = gsm::Abs(xm[i]);
    if (magnitude > xmax)
      xmax = magnitude;
  }
  int32_t exp = 0;
  // exp counts the bits of xmax above the lowest nine, up to 6: 1000 gives exp 1 and the code
  // (1000 >> 6) + 8 = 23, while 32767 gives 63, the largest.
  int32_t temp = xmax >> 9;
  bool reached = false;
  for (int32_t i = 0; i <= 5; ++i) {
    reached = reached || temp <= 0;
    temp >>= 1;
    if (!reached)
      ++exp;
  }
  const int16_t xmaxc = gsm::Add(xmax >> (exp + 5), int16_t(exp << 3));
  sub->xmaxc = uint8_t(xmaxc);

  // Pulses are scaled by the maximum recovered from its code, not by xmax, since a decoder has
  // only the code.
  GsmMaxExponentMantissa(xmaxc, exponent, mantissa);
  const int32_t normalization = 6 - *exponent;
  const int16_t inverse = kInverseMantissas[*mantissa];
  for (int32_t i = 0; i < kGsmPulses; ++i) {
    int16_t value = int16_t(xm[i] << normalization);
    value = gsm::Mult(value, inverse);
    value = int16_t(value >> 12);
    // The offset makes every code non-negative.
    sub->xmc[i] = uint8_t((value + 4) & 7);
  }
}

}  // namespace

void GsmEncodeFrame(GsmEncoderState* state, const float in[kGsmFrameSamples], GsmFrame* frame) {
  int16_t s[kGsmFrameSamples];
  ConvertInput(state, in, s);

  int64_t acf[kAutocorrelationLags];
  Autocorrelation(s, acf);
  int16_t r[kGsmLarCount];
  ReflectionCoefficients(acf, r);
  CodeLars(r, frame->larc);

  int16_t* previous = state->larpp[state->current];
  state->current ^= 1;
  int16_t* current = state->larpp[state->current];
  // Filtering uses the ratios as decoded from their codes, so the decoder's inverse filter works
  // with the same coefficients.
  GsmDecodeLars(frame->larc, current);
  int32_t start = 0;
  for (int32_t segment = 0; segment < kGsmLarSegments; ++segment) {
    int16_t rp[kGsmLarCount];
    GsmSegmentCoefficients(segment, previous, current, rp);
    ShortTermAnalysis(state, rp, s + start, kGsmLarSegmentSamples[segment]);
    start += kGsmLarSegmentSamples[segment];
  }

  // Sub-block residual with 5 zero samples on either side for the weighting filter.
  int16_t e[kGsmSubBlockSamples + 10] = {};
  for (int32_t j = 0; j < kGsmSubBlocks; ++j) {
    GsmSubBlock& sub = frame->sub[j];
    const int16_t* d = s + j * kGsmSubBlockSamples;
    // Sub-blocks extend the history in place, so lags in the second can reach samples rebuilt for
    // the first.
    int16_t* dp = state->history + GsmEncoderState::kHistorySamples + j * kGsmSubBlockSamples;

    LongTermParameters(d, dp, &sub.bc, &sub.nc);
    const int16_t gain = kGsmGainLevels[sub.bc];
    int16_t dpp[kGsmSubBlockSamples];
    for (int32_t k = 0; k < kGsmSubBlockSamples; ++k) {
      dpp[k] = gsm::MultR(gain, dp[k - sub.nc]);
      e[5 + k] = gsm::Sub(d[k], dpp[k]);
    }

    int16_t x[kGsmSubBlockSamples];
    WeightingFilter(e + 5, x);
    int16_t xm[kGsmPulses];
    sub.mc = uint8_t(SelectGrid(x, xm));
    int16_t mantissa;
    int16_t exponent;
    QuantizePulses(xm, &sub, &mantissa, &exponent);

    // Local decoding: the quantised excitation rebuilds the residual history.
    int16_t pulses[kGsmPulses];
    GsmInversePulses(sub.xmc, mantissa, exponent, pulses);
    GsmPlacePulses(sub.mc, pulses, e + 5);
    // This is the sum the decoder's long-term synthesis forms, which keeps the two histories in
    // step.
    for (int32_t k = 0; k < kGsmSubBlockSamples; ++k)
      dp[k] = gsm::Add(e[5 + k], dpp[k]);
  }
  // The four sub-blocks added 160 samples; the last 120 are as far back as the longest lag
  // reaches.
  memmove(state->history, state->history + kGsmFrameSamples,
          sizeof(int16_t) * GsmEncoderState::kHistorySamples);
}
