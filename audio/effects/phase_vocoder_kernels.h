#pragma once

#include <cstdint>

// The per-bin loops of the time-stretch, written without branches or library calls so that they
// run as vector code (compiled for both plain x86-64 and AVX2/FMA, the processor picks). Each
// works on whole arrays; `re`/`im` pairs are the real and imaginary parts of a spectrum. Pure
// functions on the caller's arrays; any thread.
namespace phase_vocoder {

// Frame i of the window centred on index 0 (the halves swapped, N = `size` points): from the
// interleaved `samples` (channel stride `channels`), re[i] = x[j] x window[j] and
// im[i] = x[j] x ramp[j] with j = i + N/2 modulo N.
void LoadSwappedWindowed(const float* samples,
                         uint32_t channels,
                         int64_t size,
                         const double* window,
                         const double* ramp,
                         double* re,
                         double* im);

// Separates z, the transform of a + i b for two real frames a and b of N = `size` points, into
// their spectra for bins 0..N/2-1: A stays in re/im, B goes to otherRe/otherIm; A's magnitudes and
// phases (atan2) go to `magnitude` and `phase`. Reads bins N/2+1..N-1 of z, leaves them as they
// were.
void SplitRealSpectra(double* re,
                      double* im,
                      int64_t size,
                      double* otherRe,
                      double* otherIm,
                      double* magnitude,
                      double* phase);

// Lists in `peaks` (rising) the bins k - 1 of m_0..m_(count-1) where the magnitude stops rising:
// d_k = m_k - m_(k-1) < 0 and d_(k-1) > 0, or d_(k-1) = 0 and d_(k-2) > 0, for k from 2, and
// m_k, the bin after the peak, is above floorRatio times the largest magnitude. Returns how many.
int32_t PickPeaks(const double* magnitude, int64_t count, double floorRatio, int32_t* peaks);

// frequency[k] = principal(phase[k] - previous[k] - omega_k x hop) x perHop + omega_k with
// omega_k = k x binOmega, for k below `count`.
void InstantaneousFrequencies(const double* phase,
                              const double* previous,
                              int64_t count,
                              double binOmega,
                              double hop,
                              double perHop,
                              double* frequency);

// For k from `begin` below `end`: phase[k] becomes its principal value and
// re[k] + i im[k] = magnitude[k] x e^(i phase[k]).
void PolarToRectangular(double* phase,
                        const double* magnitude,
                        int64_t begin,
                        int64_t end,
                        double* re,
                        double* im);

// The half-size complex spectrum whose inverse transform gives the even samples of the real
// signal with spectrum re/im (bins 0..half, conjugate-symmetric beyond) as its real part and the
// odd samples as its imaginary part: z_k = E_k + i O_k with E_k = X_k + X_(k+N/2) and
// O_k = (X_k - X_(k+N/2)) e^(2 pi i k / N), X_(k+N/2) being the conjugate of X_(N/2-k).
// `cosine`/`sine` hold cos/sin(2 pi k / N). Worked out in double; z is written as `Real`, double
// or float (the inverse transform's precision), both built.
template <typename Real>
void HalfSpectrumOfRealSignal(const double* re,
                              const double* im,
                              int64_t half,
                              const double* cosine,
                              const double* sine,
                              Real* zr,
                              Real* zi);

// The real signal back from the half-size inverse transform: out[2k] = even[k] and
// out[2k + 1] = odd[k] for k below `half`.
template <typename Real>
void Interleave(const Real* even, const Real* odd, int64_t half, double* out);

// sum[i] += values[i] for i below `count`.
void AddTo(const double* values, int64_t count, double* sum);

}  // namespace phase_vocoder
