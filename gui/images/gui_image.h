#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace gfx {
class Canvas;
}

// An image of the toolkit: one picture, or two of the same image (a standard and a
// high-resolution one, drawn where the destination has the pixels for it). Loads files and
// resources, and draws into a canvas. The pictures are shared (never changed), so copies are
// cheap. Main thread or any one thread.
class LGuiImage {
 public:
  LGuiImage() = default;
  virtual ~LGuiImage() = default;

  // Replaces the image by the picture file's; true when a picture resulted.
  bool LoadFile(const char* path);
  // The first existing "<resources>/<type>/<name>.<type>" for the types bmp, cur, icns, tiff, png
  // and jpg, else the picture source's (resource_image.h); true when it loaded.
  bool LoadResource(const char* name);
  // LoadResource of the decimal id, redrawn to exactly width x height pixels; false when the file
  // is missing or a size is not positive.
  bool LoadResourceNumbered(int id, int width, int height);
  // The image of one picture, or of two with the high-resolution one drawn where it fits.
  static LGuiImage FromCGImage(std::shared_ptr<const gfx::Image> image,
                               std::shared_ptr<const gfx::Image> highResolution = nullptr);
  // The file's own picture when it loads as one; otherwise the icon for its extension.
  static LGuiImage FileTypeIcon(const char* path);

  // Draws the `source` part (pixels of the standard picture; empty for all) into `destination` at
  // `alpha` (0..1), source-over.
  void DrawInRect(gfx::Canvas& canvas,
                  const gfx::Rect& destination,
                  const gfx::Rect& source,
                  double alpha) const;
  // At the image's own size with its top-left corner at (x, y).
  void DrawAt(gfx::Canvas& canvas, double x, double y) const;
  // The whole image into the rectangle.
  void DrawStretched(gfx::Canvas& canvas, double x, double y, double w, double h) const;

  // Releases the pictures.
  void Release();
  bool IsEmpty() const { return image == nullptr; }
  // The standard picture's size in pixels.
  gfx::Size Size() const;

  std::shared_ptr<const gfx::Image> image;
  std::shared_ptr<const gfx::Image> highResolution;

 protected:
  void Set(gfx::Image picture);
};

// An image loaded by resource id that remembers its width.
class LGuiIcon : public LGuiImage {
 public:
  // The image named by the decimal id through the tiff/icns/png lookup; `width` = its width.
  bool LoadResourceId(int id);
  // The width (0 when not loaded by id).
  int GetSize() const { return width; }

  int width = 0;
};
