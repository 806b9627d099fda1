#pragma once

#include <cstdint>
#include <utility>

#include "video/source/video_source_base.h"

struct VideoFrameIndex;

// The handle through which everything outside the sources holds one: never empty (a handle with
// nothing to show points at the shared null source) and holding one reference. Handles retain
// before they release, so assigning a handle to itself or to another handle of the same source
// never destroys it.
class LVideoSource {
 public:
  // Points at the null source.
  LVideoSource();
  LVideoSource(const LVideoSource& other);
  LVideoSource& operator=(const LVideoSource& other);
  ~LVideoSource() { target_->ReleaseReference(); }

  // A new source of type T, made with `args` and held by the returned handle.
  template <typename T, typename... Args>
  static LVideoSource Make(Args&&... args) {
    LVideoSource handle(Unattached{});
    handle.Attach(new T(std::forward<Args>(args)...));
    return handle;
  }

  // Points at `base` (the null source when null) and retains it; the previous target is not
  // released, so this is for fresh handles.
  void Attach(LVideoSourceBase* base);
  // Drops this handle's reference (the target is deleted at 0) and points the handle at the null
  // source, so that it never dangles.
  void Release();
  // The same as Release.
  void Reset() { Release(); }

  bool HasError() const { return target_->HasError(); }
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
    return target_->ReadFrame(owner, frame, limitMs);
  }
  bool Seek(int64_t ms) { return target_->Seek(ms); }
  int64_t GetLength() const { return target_->GetLength(); }
  LVideoSourceBase* Get() const { return target_; }

  // The null source when this source is in error, else the scaling stage around it (CreateScaled).
  LVideoSource MakeScaled(int32_t width, int32_t height, uint8_t flags) const;

  // `source` shown with square pixels at display aspect `aspect` (an empty aspect, 0/0: the
  // source's own): the width grows to height x aspect when that is wider, else the height to
  // width / aspect, both rounded up to even; a different size is scaled through MakeScaled. The
  // result's pixel aspect is 1/1. The null source when the source or its aspect is unusable.
  static LVideoSource MakeAspectScaled(const LVideoSource& source,
                                       const LRational& aspect,
                                       uint8_t flags);

  // The scaling stage of the frame pipeline (video/filters/frame_copy_source.h): `source`'s frames
  // at width x height, odd sizes of YUV sources rounded up to even, YUYV and NV12 frames as planar
  // 4:2:0 and RGBA as BGRA, rows aligned to 16 bytes. A source in error 6 for a zero size. `flags`
  // are not used.
  static LVideoSource CreateScaled(const LVideoSource& source,
                                   int32_t width,
                                   int32_t height,
                                   uint8_t flags);
  using ScaledSourceMaker = LVideoSource (*)(const LVideoSource& source,
                                             int32_t width,
                                             int32_t height,
                                             uint8_t flags);
  // Makes CreateScaled answer through `maker` (null: the real stage again).
  static void SetScaledSourceMakerForTesting(ScaledSourceMaker maker);

  // `source`'s frames unscaled in the centre of a width x height canvas (LVideoConvertFilter); 4-
  // and 8-bit sources are converted to BGRA first. The null source for a source in error.
  static LVideoSource MakeConverted(const LVideoSource& source, int32_t width, int32_t height);
  // `source`'s frames fitted into width x height, aspect kept, on a black canvas
  // (LVideoResizeFilter); `bicubic` chooses the YUV filter.
  // The picture of `path` read through the FFmpeg frame reader over `index` (frame-exact seeks),
  // turned upright when the stream carries a rotation; the null source on any failure. Made in
  // video/open.
  static LVideoSource OpenFfmpegFile(const char* path, const VideoFrameIndex& index);
  // A rate filter (video/filters/video_rate_filter.h) playing `source` at `rate` in step with
  // sound at `sampleRateHz`; `blend` is taken only for |rate| < 1.
  static LVideoSource MakeRateFilter(const LVideoSource& source,
                                     bool blend,
                                     int32_t sampleRateHz,
                                     double rate);
  // `source` itself when it can tell its next frame's time, else a look-ahead filter around it.
  static LVideoSource MakeLookAhead(const LVideoSource& source);
  // At most `frameRate` frames a second of `source`; `source` is first replaced by its look-ahead
  // form. The null source for a source in error.
  static LVideoSource WithRate(LVideoSource* source, double frameRate);
  // Frames of `source` at a constant `frameRate` while the output time is in [rangeStartMs,
  // rangeEndMs); `source` is first replaced by its look-ahead form. The null source for a source in
  // error.
  static LVideoSource WrapFiltered(LVideoSource* source,
                                   int64_t rangeStartMs,
                                   int64_t rangeEndMs,
                                   double frameRate);
  // `source` prepared for frames of `target` (format id, size, pixel aspect): pixels that are not
  // square made square at the target's display aspect first (unless `flags` holds
  // kExportKeepPixelAspect), the picture fitted inside the target keeping its aspect, converted to
  // the target's format and centred on a canvas of the target's size. The null source for a source
  // in error. Made in video/convert.
  static constexpr uint8_t kExportKeepPixelAspect = 1;
  static LVideoSource MakeForExport(const LVideoSource& source,
                                    const LImageFormat& target,
                                    uint8_t flags);
  static LVideoSource MakeResized(const LVideoSource& source,
                                  int32_t width,
                                  int32_t height,
                                  bool bicubic);

 private:
  struct Unattached {};
  explicit LVideoSource(Unattached) {}

  LVideoSourceBase* target_ = nullptr;
};
