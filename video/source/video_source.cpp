#include "video/source/video_source.h"

namespace {

LVideoSource::ScaledSourceMaker g_scaledSourceMaker = nullptr;

}  // namespace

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
  LVideoSourceBase* old = target_;
  Attach(nullptr);
  old->ReleaseReference();
}

LVideoSource LVideoSource::MakeScaled(int32_t width, int32_t height, uint8_t flags) const {
  if (HasError())
    return LVideoSource();
  return CreateScaled(*this, width, height, flags);
}

LVideoSource LVideoSource::CreateScaled(const LVideoSource& source,
                                        int32_t width,
                                        int32_t height,
                                        uint8_t flags) {
  if (!g_scaledSourceMaker)
    return LVideoSource();
  return g_scaledSourceMaker(source, width, height, flags);
}

void LVideoSource::SetScaledSourceMaker(ScaledSourceMaker maker) {
  g_scaledSourceMaker = maker;
}
