/*
 * Turns a brush's colour stops into a function of position and samples that function into a
 * gradient for the canvas. Build has to succeed first, since Evaluate and ToGradient read nothing
 * but the table it fills. Apply and Restore bracket a solid fill with one saved canvas state and
 * must be paired.
 */
#include "gui/paint/fill_brush.h"

#include <algorithm>
#include <cmath>

#include "gui/paint/paint_context.h"
#include "platform/graphics/canvas.h"

namespace {

// Positions closer than this count as one.
constexpr float kFloatEpsilon = 1.1920929e-7f;
// Samples of the colour function per gradient; enough for any 8-bit ramp.
constexpr int kGradientSamples = 256;

}  // namespace

void LFillBrush::Apply(LPaintContext& context) const {
  if (!context.cg)
    return;
  context.cg->Save();
  context.cg->SetFillColor(colour.ToColor());
}

void LFillBrush::Restore(LPaintContext& context) const {
  if (context.cg)
    context.cg->Restore();
}

bool LGradientFunction::Build(const LFillBrush& brush) {
  const uint64_t count = std::min<uint64_t>(brush.stopCount, kGradientStopCount);
  if (count == 0)
    return false;
  for (uint64_t i = 0; i < kGradientStopCount; ++i) {
    // With 3 stops, entries 3 to 19 repeat stop 2, so Evaluate needs no stop count.
    const uint64_t from = std::min(i, count - 1);
    const LGuiColorAlpha& c = brush.stops[from];
    table_[i][0] = c.RedByte() / 255.0f;
    table_[i][1] = c.GreenByte() / 255.0f;
    table_[i][2] = c.BlueByte() / 255.0f;
    table_[i][3] = c.alpha / 255.0f;
    table_[i][4] = brush.positions[from];
  }
  return true;
}

void LGradientFunction::Evaluate(float t, float out[4]) const {
  if (t <= table_[0][4]) {
    std::copy(table_[0], table_[0] + 4, out);
    return;
  }
  int k = 1;
  // Halts at the last entry at the latest. For positions 0, 0.5 and 1, a t of 0.75 stops at k = 2
  // and gives the fraction 0.25 / 0.5 = 0.5.
  while (k < kGradientStopCount - 1 && table_[k][4] < t)
    ++k;
  if (t >= table_[k][4]) {
    std::copy(table_[k], table_[k] + 4, out);
    return;
  }
  const float span = table_[k][4] - table_[k - 1][4];
  const float fraction = std::fabs(span) < kFloatEpsilon ? 0.0f : (t - table_[k - 1][4]) / span;
  InterpolateTwoColours(table_[k - 1], table_[k], fraction, out);
}

gfx::Gradient LGradientFunction::ToGradient() const {
  gfx::Gradient gradient;
  gradient.stops.reserve(kGradientSamples + 1);
  // Both ends are included, which makes 257 samples.
  for (int i = 0; i <= kGradientSamples; ++i) {
    const double t = static_cast<double>(i) / kGradientSamples;
    float c[4];
    Evaluate(static_cast<float>(t), c);
    gradient.stops.push_back({t, gfx::Color{c[0], c[1], c[2], c[3]}});
  }
  return gradient;
}

void InterpolateTwoColours(const float c0[4], const float c1[4], float t, float out[4]) {
  for (int i = 0; i < 4; ++i)
    out[i] = c0[i] * (1 - t) + c1[i] * t;
}
