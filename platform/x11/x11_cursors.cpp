/*
 * Turns the model's cursors into X cursors and keeps them for reuse. CurrentCursor picks ForImage
 * for image cursors and ForKind for the rest; ForImage falls back to the arrow when it has no
 * pixels to work with. Standard cursors stay cached until destruction, while one image cursor is
 * held at a time.
 */
#include "platform/x11/x11_cursors.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cmath>

namespace appkit {
namespace {

struct ShapeName {
  Cursor::Kind kind;
  const char* themeName;  // name in the cursor theme
  unsigned fontShape;     // core cursor font shape when the theme lacks it
};

constexpr ShapeName kShapes[] = {
    {Cursor::Kind::kArrow, "left_ptr", XC_left_ptr},
    {Cursor::Kind::kPointingHand, "hand2", XC_hand2},
    {Cursor::Kind::kIBeam, "xterm", XC_xterm},
    {Cursor::Kind::kResizeLeft, "left_side", XC_left_side},
    {Cursor::Kind::kResizeRight, "right_side", XC_right_side},
    {Cursor::Kind::kResizeLeftRight, "sb_h_double_arrow", XC_sb_h_double_arrow},
    {Cursor::Kind::kResizeUp, "top_side", XC_top_side},
    {Cursor::Kind::kResizeDown, "bottom_side", XC_bottom_side},
    {Cursor::Kind::kResizeUpDown, "sb_v_double_arrow", XC_sb_v_double_arrow},
    {Cursor::Kind::kOpenHand, "openhand", XC_hand1},
};

}  // namespace

// The connection is held by reference and must still be open here.
X11Cursors::~X11Cursors() {
  Display* display = connection_.XDisplay();
  for (const auto& [kind, cursor] : standard_)
    XFreeCursor(display, cursor);
  if (imageCursor_)
    XFreeCursor(display, imageCursor_);
}

::Cursor X11Cursors::ForKind(Cursor::Kind kind) {
  auto it = standard_.find(kind);
  if (it != standard_.end())
    return it->second;
  Display* display = connection_.XDisplay();
  ::Cursor cursor = 0;
  // A kind that is not in the table ends up as 0, which X reads as no cursor of its own.
  for (const ShapeName& shape : kShapes) {
    if (shape.kind != kind)
      continue;
    cursor = XcursorLibraryLoadCursor(display, shape.themeName);
    if (!cursor)
      cursor = XCreateFontCursor(display, shape.fontShape);
  }
  standard_[kind] = cursor;
  return cursor;
}

::Cursor X11Cursors::ForImage(const Cursor& cursor) {
  // The address alone would not do, since a new Cursor could reuse that of a dead one; the weak
  // pointer rules this out.
  if (!imageSource_.expired() && imageSource_.lock().get() == &cursor)
    return imageCursor_;
  const gfx::Image* image = cursor.GetImage();
  if (!image || image->IsEmpty())
    return ForKind(Cursor::Kind::kArrow);
  XcursorImage* xImage = XcursorImageCreate(image->Width(), image->Height());
  if (!xImage)
    return ForKind(Cursor::Kind::kArrow);
  // Keeps the hot spot inside the image: for a width of 32, 40.2 becomes 31 and -3 becomes 0.
  xImage->xhot = static_cast<XcursorDim>(
      std::clamp(std::lround(cursor.HotSpot().x), 0L, static_cast<long>(image->Width() - 1)));
  xImage->yhot = static_cast<XcursorDim>(
      std::clamp(std::lround(cursor.HotSpot().y), 0L, static_cast<long>(image->Height() - 1)));
  // Xcursor wants premultiplied ARGB words, as Cairo keeps them.
  for (int y = 0; y < image->Height(); ++y) {
    for (int x = 0; x < image->Width(); ++x) {
      gfx::Rgba8 p = image->PixelAt(x, y);
      // For example, a channel of 200 at alpha 128 gives 25600 / 255 = 100.
      auto premultiply = [&](uint8_t c) { return static_cast<uint32_t>(c * p.a / 255); };
      xImage->pixels[y * image->Width() + x] = (static_cast<uint32_t>(p.a) << 24) |
                                               (premultiply(p.r) << 16) | (premultiply(p.g) << 8) |
                                               premultiply(p.b);
    }
  }
  Display* display = connection_.XDisplay();
  if (imageCursor_)
    XFreeCursor(display, imageCursor_);
  imageCursor_ = XcursorImageLoadCursor(display, xImage);
  XcursorImageDestroy(xImage);
  // shared_from_this() requires the cursor to be owned by a shared_ptr, and gives a const pointer
  // here because the reference is const.
  imageSource_ = std::const_pointer_cast<Cursor>(cursor.shared_from_this());
  return imageCursor_ ? imageCursor_ : ForKind(Cursor::Kind::kArrow);
}

::Cursor X11Cursors::CurrentCursor() {
  std::shared_ptr<Cursor> current = Cursor::Current();
  if (current->GetKind() == Cursor::Kind::kImage)
    return ForImage(*current);
  return ForKind(current->GetKind());
}

void X11Cursors::ApplyHidden() {
  const bool hide = Cursor::IsHidden();
  // Requests go out on a change alone, so hides and shows alternate however often this is called.
  // Without XFixes hidden_ stays false.
  if (hide == hidden_ || connection_.XFixesEventBase() < 0)
    return;
  hidden_ = hide;
  if (hide)
    XFixesHideCursor(connection_.XDisplay(), connection_.Root());
  else
    XFixesShowCursor(connection_.XDisplay(), connection_.Root());
}

}  // namespace appkit
