/*
 * Array kernels for the steps of a phase vocoder around its Fourier transforms, which are not done
 * here. On the way in, a frame is windowed two ways into one complex array, and after the
 * transform the two spectra are separated and peaks and true frequencies are found. On the way
 * out, magnitudes and phases become a spectrum again, which is packed for a half-length inverse
 * transform, unpacked and added to the output. The kernels keep no state; callers own all arrays,
 * and those marked __restrict must not overlap.
 */
#include "audio/effects/phase_vocoder_kernels.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/fast_trig.h"
#include "core/system/vector_clones.h"

namespace phase_vocoder {

// Stores the samples times the window as real parts and times the ramp as imaginary parts, so that
// one complex transform serves both; SplitRealSpectra takes them apart. Swapping the halves puts
// the middle of the frame at index 0, which makes phases relative to the centre. The size must be
// even, and of interleaved input one channel is read, the one samples points at.
TARVEL_VECTOR_CLONES void LoadSwappedWindowed(const float* __restrict samples,
                                              uint32_t channels,
                                              int64_t size,
                                              const double* __restrict window,
                                              const double* __restrict ramp,
                                              double* __restrict re,
                                              double* __restrict im) {
  const int64_t half = size / 2;
  // Two straight runs (the window's second half first) rather than one loop with a wrap.
  for (int64_t part = 0; part < 2; ++part) {
    // With size 8, inputs 4 to 7 go to places 0 to 3, then inputs 0 to 3 to places 4 to 7.
    const int64_t from = part == 0 ? half : 0;
    double* outRe = re + (part == 0 ? 0 : half);
    double* outIm = im + (part == 0 ? 0 : half);
    const float* x = samples + from * channels;
    const double* w = window + from;
    const double* t = ramp + from;
    if (channels == 1) {
      for (int64_t i = 0; i < half; ++i) {
        const double sample = static_cast<double>(x[i]);
        outRe[i] = sample * w[i];
        outIm[i] = sample * t[i];
      }
    } else {
      for (int64_t i = 0; i < half; ++i) {
        const double sample = static_cast<double>(x[i * channels]);
        outRe[i] = sample * w[i];
        outIm[i] = sample * t[i];
      }
    }
  }
}

// The spectrum of a real signal has conjugate mirror bins, so half the sum of bin k and its
// conjugated mirror is the first spectrum, and the difference gives the second. For 3+2i with
// mirror 1+4i the first is 2-i and the second 3-i. Results cover bins 0 to size/2 - 1; the bin at
// size/2 is left as it was.
TARVEL_VECTOR_CLONES void SplitRealSpectra(double* __restrict re,
                                           double* __restrict im,
                                           int64_t size,
                                           double* __restrict otherRe,
                                           double* __restrict otherIm,
                                           double* __restrict magnitude,
                                           double* __restrict phase) {
  const int64_t half = size / 2;
  // Bin 0 is its own mirror.
  otherRe[0] = im[0];
  otherIm[0] = 0.0;
  // Cleared only after its value has gone to otherRe[0].
  im[0] = 0.0;
  magnitude[0] = std::fabs(re[0]);
  phase[0] = fast_trig::Atan2(0.0, re[0]);
  // The mirror bins N-k, read backwards, lie above N/2 and are never written.
  const double* mirrorRe = re + size;
  const double* mirrorIm = im + size;
  for (int64_t k = 1; k < half; ++k) {
    const double zr = re[k];
    const double zi = im[k];
    const double mr = mirrorRe[-k];
    const double mi = mirrorIm[-k];
    const double xr = 0.5 * (zr + mr);
    const double xi = 0.5 * (zi - mi);
    otherRe[k] = 0.5 * (zi + mi);
    otherIm[k] = 0.5 * (mr - zr);
    re[k] = xr;
    im[k] = xi;
    magnitude[k] = std::sqrt(xr * xr + xi * xi);
    phase[k] = fast_trig::Atan2(xi, xr);
  }
}

// Returns how many peaks were found and lists their bins in rising order. The first and last bins
// are never listed, as a peak needs a neighbour on both sides. Rejected candidates are written
// too, so the array may need room for one entry more than is returned.
TARVEL_VECTOR_CLONES int32_t PickPeaks(const double* __restrict magnitude,
                                       int64_t count,
                                       double floorRatio,
                                       int32_t* __restrict peaks) {
  const double* m = magnitude;
  // The largest magnitude in four running maxima, so that the loop runs as vector code.
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    for (int lane = 0; lane < 4; ++lane)
      lanes[lane] = m[k + lane] > lanes[lane] ? m[k + lane] : lanes[lane];
  }
  // Takes the bins left over when count is not a multiple of four.
  for (; k < count; ++k)
    lanes[0] = m[k] > lanes[0] ? m[k] : lanes[0];
  const double loudest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  const double floor = loudest * floorRatio;
  // Every bin is written as a candidate and kept by advancing the count, so the loop has no
  // branch to mispredict on noisy spectra.
  int32_t found = 0;
  double earlier = 0.0;  // d_(k-2); bin 2 has none and counts as not rising
  for (int64_t k = 2; k < count; ++k) {
    const double before = m[k - 1] - m[k - 2];
    // A flat top of two equal bins still counts: 1, 3, 3, 2 reports the second 3. With three equal
    // bins both differences are 0 and nothing is reported.
    const bool rising = (before > 0.0) | ((before == 0.0) & (earlier > 0.0));
    // The candidate is bin k - 1, and the floor is compared with bin k after it. Single & and |
    // evaluate all the tests without branching.
    const bool peak = (m[k] - m[k - 1] < 0.0) & rising & (m[k] > floor);
    peaks[found] = static_cast<int32_t>(k - 1);
    found += peak;
    earlier = before;
  }
  return found;
}

// Compares the phase advance since the previous frame with the advance a tone at the bin's centre
// would make, and turns the difference into a frequency correction. With binOmega 0.1, hop 10 and
// perHop 0.1, bin 2 expects 2.0; a measured 2.3 gives 0.3 * 0.1 + 0.2 = 0.23. Without the wrap,
// whole turns would count as frequency.
TARVEL_VECTOR_CLONES void InstantaneousFrequencies(const double* __restrict phase,
                                                   const double* __restrict previous,
                                                   int64_t count,
                                                   double binOmega,
                                                   double hop,
                                                   double perHop,
                                                   double* __restrict frequency) {
  // A 32-bit index: its conversion to double has a vector instruction, a 64-bit one has not.
  for (int32_t k = 0; k < static_cast<int32_t>(count); ++k) {
    const double omega = binOmega * static_cast<double>(k);
    frequency[k] = fast_trig::PrincipalAngle(phase[k] - previous[k] - omega * hop) * perHop + omega;
  }
}

// Works on bins from begin up to but not including end. The wrapped angle is stored back, so
// phases that a caller keeps adding to do not grow and lose precision.
TARVEL_VECTOR_CLONES void PolarToRectangular(double* __restrict phase,
                                             const double* __restrict magnitude,
                                             int64_t begin,
                                             int64_t end,
                                             double* __restrict re,
                                             double* __restrict im) {
  for (int64_t k = begin; k < end; ++k) {
    const double angle = fast_trig::PrincipalAngle(phase[k]);
    double sine, cosine;
    fast_trig::SinCos(angle, &sine, &cosine);
    phase[k] = angle;
    re[k] = magnitude[k] * cosine;
    im[k] = magnitude[k] * sine;
  }
}

// Packs the spectrum of a real signal of 2 * half samples into a complex one of half bins, whose
// inverse transform has the even samples as real and the odd ones as imaginary parts. Bin 0 reads
// its mirror at index half, so re and im need half + 1 entries. Sums are not halved, which leaves
// a factor of two in the scale: bins 10 and 2 at the ends, with cosine 1 and sine 0, give 12+8i.
template <typename Real>
TARVEL_VECTOR_CLONES void HalfSpectrumOfRealSignal(const double* __restrict re,
                                                   const double* __restrict im,
                                                   int64_t half,
                                                   const double* __restrict cosine,
                                                   const double* __restrict sine,
                                                   Real* __restrict zr,
                                                   Real* __restrict zi) {
  const double* mirrorRe = re + half;
  const double* mirrorIm = im + half;
  for (int64_t k = 0; k < half; ++k) {
    const double ar = re[k];
    const double ai = im[k];
    const double br = mirrorRe[-k];
    // The mirror bin is conjugated here, so the lines below are plain sums and differences.
    const double bi = -mirrorIm[-k];
    const double dr = ar - br;
    const double di = ai - bi;
    const double oddRe = dr * cosine[k] - di * sine[k];
    const double oddIm = dr * sine[k] + di * cosine[k];
    zr[k] = static_cast<Real>(ar + br - oddIm);
    zi[k] = static_cast<Real>(ai + bi + oddRe);
  }
}

// Undoes the packing after the inverse transform: even samples a, b and odd samples c, d come out
// as a, c, b, d. The output needs 2 * half entries.
template <typename Real>
TARVEL_VECTOR_CLONES void Interleave(const Real* __restrict even,
                                     const Real* __restrict odd,
                                     int64_t half,
                                     double* __restrict out) {
  for (int64_t k = 0; k < half; ++k) {
    out[2 * k] = static_cast<double>(even[k]);
    out[2 * k + 1] = static_cast<double>(odd[k]);
  }
}

// Adds instead of storing, so that overlapping frames build up in the same output.
TARVEL_VECTOR_CLONES void AddTo(const double* __restrict values,
                                int64_t count,
                                double* __restrict sum) {
  for (int64_t i = 0; i < count; ++i)
    sum[i] += values[i];
}

// The template bodies are in this source file, so other files can link only to the types named
// here; a further Real type needs its own lines.
template void HalfSpectrumOfRealSignal(const double*,
                                       const double*,
                                       int64_t,
                                       const double*,
                                       const double*,
                                       double*,
                                       double*);
template void HalfSpectrumOfRealSignal(const double*,
                                       const double*,
                                       int64_t,
                                       const double*,
                                       const double*,
                                       float*,
                                       float*);
template void Interleave(const double*, const double*, int64_t, double*);
template void Interleave(const float*, const float*, int64_t, double*);

}  // namespace phase_vocoder
