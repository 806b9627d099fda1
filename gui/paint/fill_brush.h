#pragma once

#include <cstdint>

#include "gui/paint/gui_color.h"
#include "platform/graphics/affine_transform.h"
#include "platform/graphics/gradient.h"
#include "platform/graphics/image.h"

class LPaintContext;

// The kinds of fill a brush makes.
enum class LFillBrushKind : uint32_t { kSolid = 0, kLinear = 1, kRadial = 2, kImagePattern = 3 };

// A gradient brush has at most this many colour stops.
constexpr int kGradientStopCount = 20;

// What a paint context fills shapes with: a solid colour, a linear or radial gradient of up to 20
// stops, or an image repeated as a pattern. Plain value; the image is shared, not owned.
class LFillBrush {
 public:
  virtual ~LFillBrush() = default;

  // Makes the brush's colour the context's fill colour (saving the context's state); Restore
  // puts the state back.
  virtual void Apply(LPaintContext& context) const;
  virtual void Restore(LPaintContext& context) const;

  LFillBrushKind kind = LFillBrushKind::kSolid;
  LGuiColorAlpha colour;
  // Linear: the axis. Radial: `start` is the centre.
  gfx::Point start;
  gfx::Point end;
  float radialExtra[2] = {0, 0};  // kept for the radial brush, not read when filling
  float radiusX = 0;
  float radiusY = 0;
  LGuiColorAlpha stops[kGradientStopCount];
  float positions[kGradientStopCount] = {};
  uint64_t stopCount = 0;
  // Image pattern: the image (not owned) and the pattern's matrix.
  const gfx::Image* image = nullptr;
  gfx::AffineTransform patternTransform;
};

// The gradient colour function: a table of 20 entries {r, g, b, a, position} made from the stops
// (entries past the stop count repeat the last stop), evaluated by walking to the first stop at or
// beyond t and interpolating from the stop before it.
class LGradientFunction {
 public:
  // False (and no table) for a brush without stops: there is no last stop to repeat.
  [[nodiscard]] bool Build(const LFillBrush& brush);
  // Red, green, blue, alpha at t.
  void Evaluate(float t, float out[4]) const;
  // The function sampled into a gradient of Cairo colour stops: one stop per table entry plus
  // enough samples in between that the linear pieces are kept.
  gfx::Gradient ToGradient() const;

 private:
  float table_[kGradientStopCount][5] = {};
};

// The two-colour evaluator: c0 x (1 - t) + c1 x t on four channels.
void InterpolateTwoColours(const float c0[4], const float c1[4], float t, float out[4]);
