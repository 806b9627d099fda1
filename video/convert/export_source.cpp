// LVideoSource::MakeForExport: a source prepared for the frame format an output takes.

#include <cstdlib>

#include "image/format/image_format.h"
#include "image/format/rational.h"
#include "image/scale/scale_to_fit.h"
#include "video/filters/converting_video_source.h"
#include "video/source/video_source.h"

namespace {

// A fitted side within one pixel of the target's is the target's: rounding must not leave a
// one-pixel border.
int32_t SnapToTarget(int32_t side, int32_t target) {
  return std::abs(side - target) <= 1 ? target : side;
}

bool IsSquare(const LRational& aspect) {
  return aspect.num == aspect.den;
}

}  // namespace

LVideoSource LVideoSource::MakeForExport(const LVideoSource& source,
                                         const LImageFormat& target,
                                         uint8_t flags) {
  if (source.HasError())
    return LVideoSource();
  LVideoSource result = source;
  LImageFormat format = source.Get()->GetFormat();
  if (!IsSquare(format.aspect) && !(flags & kExportKeepPixelAspect)) {
    result = MakeAspectScaled(result, LRational::FromImageFormat(target), 0);
    if (result.HasError())
      return LVideoSource();
    format = result.Get()->GetFormat();
  }
  if (format.width != target.width || format.height != target.height ||
      !(format.aspect == target.aspect)) {
    const FittedSize fitted =
        FitSizeKeepAspect(format.width, format.height, target.width, target.height);
    result = result.MakeScaled(SnapToTarget(fitted.width, target.width),
                               SnapToTarget(fitted.height, target.height), 0);
  }
  result = MakeScaledSource(result, target.formatId);
  return MakeConverted(result, target.width, target.height);
}
