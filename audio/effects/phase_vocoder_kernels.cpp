#include "audio/effects/phase_vocoder_kernels.h"

#include <cmath>

#include "audio/effects/fast_trig.h"
#include "audio/effects/vector_clones.h"

namespace phase_vocoder {

TARVEL_VECTOR_CLONES void LoadSwappedWindowed(const float* samples,
                                              uint32_t channels,
                                              int64_t size,
                                              const double* window,
                                              const double* ramp,
                                              double* re,
                                              double* im) {
  const int64_t half = size / 2;
  // Two straight runs (the window's second half first) rather than one loop with a wrap.
  for (int64_t part = 0; part < 2; ++part) {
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

TARVEL_VECTOR_CLONES void SplitRealSpectra(double* re,
                                           double* im,
                                           int64_t size,
                                           double* otherRe,
                                           double* otherIm,
                                           double* magnitude,
                                           double* phase) {
  const int64_t half = size / 2;
  // Bin 0 is its own mirror.
  otherRe[0] = im[0];
  otherIm[0] = 0.0;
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

TARVEL_VECTOR_CLONES void InstantaneousFrequencies(const double* phase,
                                                   const double* previous,
                                                   int64_t count,
                                                   double binOmega,
                                                   double hop,
                                                   double perHop,
                                                   double* frequency) {
  for (int64_t k = 0; k < count; ++k) {
    const double omega = binOmega * static_cast<double>(k);
    frequency[k] = fast_trig::PrincipalAngle(phase[k] - previous[k] - omega * hop) * perHop + omega;
  }
}

TARVEL_VECTOR_CLONES void PolarToRectangular(double* phase,
                                             const double* magnitude,
                                             int64_t begin,
                                             int64_t end,
                                             double* re,
                                             double* im) {
  for (int64_t k = begin; k < end; ++k) {
    const double angle = fast_trig::PrincipalAngle(phase[k]);
    double sine, cosine;
    fast_trig::SinCos(angle, &sine, &cosine);
    phase[k] = angle;
    re[k] = magnitude[k] * cosine;
    im[k] = magnitude[k] * sine;
  }
}

TARVEL_VECTOR_CLONES void HalfSpectrumOfRealSignal(const double* re,
                                                   const double* im,
                                                   int64_t half,
                                                   const double* cosine,
                                                   const double* sine,
                                                   double* zr,
                                                   double* zi) {
  const double* mirrorRe = re + half;
  const double* mirrorIm = im + half;
  for (int64_t k = 0; k < half; ++k) {
    const double ar = re[k];
    const double ai = im[k];
    const double br = mirrorRe[-k];
    const double bi = -mirrorIm[-k];
    const double dr = ar - br;
    const double di = ai - bi;
    const double oddRe = dr * cosine[k] - di * sine[k];
    const double oddIm = dr * sine[k] + di * cosine[k];
    zr[k] = ar + br - oddIm;
    zi[k] = ai + bi + oddRe;
  }
}

}  // namespace phase_vocoder
