#include "video/display/video_display_control.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "gui/paint/fill_outside_rect.h"
#include "gui/paint/gui_color.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"
#include "image/scale/scale_yuv_nearest.h"
#include "platform/runloop/run_loop.h"

namespace {

const LGuiColorAlpha kBlack = LGuiColorAlpha::FromBytes(0, 0, 0);

// The intersection of two {left, top, right, bottom} rectangles; false when it is empty.
bool Intersect(const int32_t a[4], const int b[4], int out[4]) {
  out[0] = std::max<int>(a[0], b[0]);
  out[1] = std::max<int>(a[1], b[1]);
  out[2] = std::min<int>(a[2], b[2]);
  out[3] = std::min<int>(a[3], b[3]);
  return out[0] < out[2] && out[1] < out[3];
}

// A pixel aspect reduced by its greatest common divisor; 1/1 when a part is not positive.
LRational ReducedAspect(const LRational& aspect) {
  if (aspect.num <= 0 || aspect.den <= 0)
    return LRational{1, 1};
  const int64_t divisor = std::gcd(int64_t(aspect.num), int64_t(aspect.den));
  return LRational{int32_t(aspect.num / divisor), int32_t(aspect.den / divisor)};
}

bool IsPlanar420(int32_t formatId) {
  return formatId == kImageFormatYuv420 || formatId == kImageFormatYuvj420;
}

// The picture's display shape: its stored size with the pixel aspect applied.
void DisplayShape(const LImageFormat& format, int64_t* w, int64_t* h) {
  const LRational aspect = ReducedAspect(format.aspect);
  *w = int64_t(format.width) * aspect.num;
  *h = int64_t(format.height) * aspect.den;
}

// The rectangle {left, top, right, bottom} that a picture of display shape w x h takes, centred
// and as large as fits, in a control of cw x ch; false (rect untouched) when a size is zero.
bool FitPicture(int64_t w, int64_t h, int64_t cw, int64_t ch, int32_t rect[4]) {
  if (cw == 0 || ch == 0 || w == 0 || h == 0)
    return false;
  if (w == cw && h == ch) {
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = int32_t(cw);
    rect[3] = int32_t(ch);
    return true;
  }
  int64_t fw = w * ch / h;
  int64_t fh = ch;
  if (fw > cw) {
    fw = cw;
    fh = h * cw / w;
  }
  rect[0] = int32_t((cw - fw) / 2);
  rect[1] = int32_t((ch - fh) / 2);
  rect[2] = int32_t((cw + fw) / 2);
  rect[3] = int32_t((ch + fh) / 2);
  return true;
}

uint64_t PackSize(int w, int h) {
  return uint64_t(uint32_t(w)) << 32 | uint32_t(h);
}

}  // namespace

bool ScaleVideoPicture(const LImageBuffer& source, int width, int height, LImageBuffer* out) {
  const LImageFormat& from = source.GetFormat();
  if (width < 1 || height < 1 || !source.IsValid())
    return false;
  const int32_t id = from.formatId;
  if (IsPlanar420(id)) {
    // Converted in the same pass as it is scaled: only the pixels shown are converted.
    return out->AllocateStore(LImageFormat::Make(kImageFormatBgra32, width, height), 0, 0, 0) &&
           ScalePlanarToBgraNearest(*out, source) == ImageResult::kDone;
  }
  if (id < kImageFormatBgra32 || id > kImageFormatRgb24) {
    // The drawing takes packed RGB pixels only: other pictures (4:2:0, YUYV, NV12) become BGRA
    // through the image library's conversion first, then scale as BGRA.
    LImageBuffer packed;
    if (!packed.AllocateStore(LImageFormat::Make(kImageFormatBgra32, from.width, from.height), 0, 0,
                              0) ||
        !packed.ConvertFrom(source))
      return false;
    return ScaleVideoPicture(packed, width, height, out);
  }
  const LImageFormat to = LImageFormat::Make(id, width, height);
  if (!out->AllocateStore(to, 0, 0, 0))
    return false;
  return ScaleImageNearest(*out, source, ScaleCrop::Whole(from)) == ImageResult::kDone;
}

void TVVideoDisplayControl::Attach(LMacWindow* window, int id) {
  LPaintControl::Attach(window, id);
  attached_ = GetBoundView() != nullptr;
}

TVVideoDisplayControl::~TVVideoDisplayControl() {
  DestroyNotify();  // no repaint reaches the control once it goes
}

bool TVVideoDisplayControl::PresentFrame(LImageBuffer& frame) {
  if (!IsAccepting())
    return false;
  const LImageFormat& format = frame.GetFormat();
  if (frame.GetStore() && format.IsValid()) {
    if (format.formatId >= kImageFormatBgra32 && format.formatId <= kImageFormatOpaque32) {
      LAutoLock hold(painterLock);
      next.MoveOrConvertFrom(frame);
      nextSource.MakeEmpty();
      MarkNewFrame();
      Post();
      return true;
    }
    // A 4:2:0 picture is converted here, off the window's thread, at the size the control shows
    // it (when the control has been painted, so its size is known), and kept as it is for a later
    // fit to another size; other pictures become BGRA at their own size. Both are made in the
    // buffers of the pictures painted before.
    LImageBuffer converted;
    LImageBuffer source;
    {
      LAutoLock hold(painterLock);
      converted.MoveOrConvertFrom(spare);
      source.MoveOrConvertFrom(spareSource);
    }
    const uint64_t area = paintedSize_.load(std::memory_order_relaxed);
    int64_t w = 0, h = 0;
    DisplayShape(format, &w, &h);
    int32_t fit[4];
    if (IsPlanar420(format.formatId) &&
        FitPicture(w, h, int64_t(area >> 32), int64_t(area & 0xffffffffu), fit) &&
        int64_t(fit[2] - fit[0]) * (fit[3] - fit[1]) < int64_t(format.width) * format.height) {
      if (!ScaleVideoPicture(frame, fit[2] - fit[0], fit[3] - fit[1], &converted) ||
          !source.CopyFrom(frame))
        return false;
    } else {
      source.MakeEmpty();  // the converted picture is its own source
      LImageFormat bgra = LImageFormat::Make(kImageFormatBgra32, format.width, format.height);
      bgra.aspect = ReducedAspect(format.aspect);
      if (!converted.AllocateStore(bgra, 0, 0, 0) || !converted.ConvertFrom(frame))
        return false;
    }
    {
      LAutoLock hold(painterLock);
      next.MoveOrConvertFrom(converted);
      nextSource.MoveOrConvertFrom(source);
      MarkNewFrame();
    }
    Post();
    return true;
  }
  {
    LAutoLock hold(painterLock);
    next.MoveOrConvertFrom(frame);  // next ends empty
    nextSource.MakeEmpty();
    MarkNewFrame();
  }
  if (runloop::IsMainThread())
    OnFramePosted();
  else
    Post();
  return true;
}

void TVVideoDisplayControl::RedrawRefit() {
  refit_ = true;
  Redraw();
}

void TVVideoDisplayControl::RedrawPicture() {
  InvalidateRect(picture_);
}

void TVVideoDisplayControl::Paint(LPaintContext& context) {
  if (!attached_)
    return;
  paintedSize_.store(PackSize(width, height), std::memory_order_relaxed);
  if (TakeNextFrame(current_, &currentSource_))
    refit_ = true;
  const LImageFormat& format = current_.GetFormat();
  if (!current_.IsValid()) {
    int w = 0, h = 0;
    context.GetPixelSize(&w, &h);
    context.FillRect(0, 0, w, h, kBlack);
    // A picture rectangle with width but no height is kept.
    if (!(picture_[2] != picture_[0] && picture_[3] == picture_[1])) {
      picture_[0] = 0;
      picture_[1] = 0;
      picture_[2] = width;
      picture_[3] = height;
    }
    return;
  }
  if (refit_ && format.formatId != kImageFormatNone)
    Refit();
  int dirty[4];
  context.GetRect(dirty);
  const LImageBuffer& drawn = Drawn();
  if (format.formatId == kImageFormatNone || !drawn.IsValid()) {
    // A picture that could not be fitted: black, never what lay beneath (PaintsEveryPixel).
    context.FillRect(dirty[0], dirty[1], dirty[2] - dirty[0], dirty[3] - dirty[1], kBlack);
    return;
  }
  if (ComposesOffscreen()) {
    ComposeOffscreen(context, dirty);
    return;
  }
  FillOutsideRect(width, height, context, picture_, dirty, kBlack);
  int part[4];
  if (Intersect(picture_, dirty, part)) {
    context.DrawImage(drawn, part[0], part[1], part[2] - part[0], part[3] - part[1],
                      part[0] - picture_[0], part[1] - picture_[1]);
  }
}

void TVVideoDisplayControl::Refit() {
  // The picture is fitted at its display shape; a frame scaled for this size already is drawn as
  // it is, and a control of another size is fitted from the decoded picture when it is kept.
  const LImageBuffer& picture = currentSource_.IsValid() ? currentSource_ : current_;
  int64_t w = 0, h = 0;
  DisplayShape(picture.GetFormat(), &w, &h);
  (void)FitPicture(w, h, width, height, picture_);
  const int fw = picture_[2] - picture_[0], fh = picture_[3] - picture_[1];
  const LImageFormat& shown = current_.GetFormat();
  drawsCurrent_ = &picture != &current_ && shown.width == fw && shown.height == fh;
  if (!drawsCurrent_)
    (void)ScaleVideoPicture(picture, fw, fh, &scaled_);
  refit_ = false;
}

void TVVideoDisplayControl::ComposeOffscreen(LPaintContext& context, const int dirty[4]) {
  const LImageBuffer& drawn = Drawn();
  const LImageFormat& scaledFormat = drawn.GetFormat();
  const LImageFormat& backFormat = back_.GetFormat();
  if (!back_.IsValid() || backFormat.formatId != scaledFormat.formatId ||
      backFormat.width != width || backFormat.height != height) {
    if (!back_.AllocateStore(LImageFormat::Make(scaledFormat.formatId, width, height), 0, 0, 0)) {
      context.FillRect(dirty[0], dirty[1], dirty[2] - dirty[0], dirty[3] - dirty[1], kBlack);
      return;
    }
    back_.Clear();
  }
  int part[4];
  if (Intersect(picture_, dirty, part)) {
    const uint32_t bytes = ImageFormatAlignedBytesPerPixel(scaledFormat.formatId);
    const uint8_t* from = drawn.GetPlane();
    uint8_t* to = back_.GetWritablePlane();
    const uint64_t rowBytes = static_cast<uint64_t>(part[2] - part[0]) * bytes;
    for (int y = part[1]; y < part[3]; ++y) {
      std::memcpy(to + static_cast<uint64_t>(y) * back_.GetFormat().rowStride +
                      static_cast<uint64_t>(part[0]) * bytes,
                  from + static_cast<uint64_t>(y - picture_[1]) * scaledFormat.rowStride +
                      static_cast<uint64_t>(part[0] - picture_[0]) * bytes,
                  rowBytes);
    }
  }
  offscreen_.BindImage(&back_);
  FillOutsideRect(width, height, offscreen_, picture_, dirty, kBlack);
  DrawOverlay(offscreen_, width, height);
  offscreen_.ReleaseImage();
  context.DrawImage(back_, dirty[0], dirty[1], dirty[2] - dirty[0], dirty[3] - dirty[1], dirty[0],
                    dirty[1]);
}
