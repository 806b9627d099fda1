/*
 * Keeps video sources alive through counted handles and derives scaled versions of them. Attach
 * retains whatever it points at, the shared null source included, so that the later release is
 * always matched.
 */
#include "video/source/video_source.h"

LVideoSource::LVideoSource() {
  Attach(nullptr);
}

LVideoSource::LVideoSource(const LVideoSource& other) {
  Attach(other.target_);
}

LVideoSource& LVideoSource::operator=(const LVideoSource& other) {
  if (other.target_ == target_)
    return *this;
  LVideoSourceBase* old = target_;
  other.target_->Retain();
  target_ = other.target_;
  old->ReleaseReference();
  return *this;
}

void LVideoSource::Attach(LVideoSourceBase* base) {
  target_ = base ? base : LVideoSourceBase::GetNullSource();
  target_->Retain();
}

void LVideoSource::Release() {
  // Attach overwrites the target without releasing it, so the old pointer is kept for the release
  // that follows.
  LVideoSourceBase* old = target_;
  Attach(nullptr);
  old->ReleaseReference();
}

LVideoSource LVideoSource::MakeScaled(int32_t width, int32_t height, uint8_t flags) const {
  if (HasError())
    return LVideoSource();
  return CreateScaled(*this, width, height, flags);
}

LVideoSource LVideoSource::MakeAspectScaled(const LVideoSource& source,
                                            const LRational& aspect,
                                            uint8_t flags) {
  if (source.HasError())
    return LVideoSource();
  const LImageFormat& format = source.Get()->GetFormat();
  LRational target = aspect;
  if (target.num == 0 || target.den == 0)
    target = LRational::FromImageFormat(format);
  if (target.num <= 0 || target.den <= 0)
    return LVideoSource();
  int64_t width = format.width;
  int64_t height = format.height;
  // 720 x 576 at 16/9 gives 1024, so the width grows; 1920 x 1080 at 4/3 gives only 1440, so the
  // height grows to 1440 instead.
  const int64_t widened = height * target.num / target.den;
  if (widened > width)
    width = widened;
  else
    height = width * target.den / target.num;
  width += width & 1;
  height += height & 1;
  LVideoSource result = source;
  // At an unchanged size the result is still the caller's own source, and the pixel aspect below
  // is set on that.
  if (width != format.width || height != format.height)
    result = source.MakeScaled(int32_t(width), int32_t(height), flags);
  if (!result.HasError())  // the shared null source keeps its format
    result.Get()->SetPixelAspect(LRational{1, 1});
  return result;
}
