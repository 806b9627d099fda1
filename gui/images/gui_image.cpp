/*
 * Loads pictures from files, resources or file-type icons and draws them scaled onto a canvas.
 * LoadFile and LoadResource drop the pictures held before, so a failure leaves the image empty.
 * The drawing helpers all end in DrawInRect, which picks the standard or the high-resolution
 * picture.
 */
#include "gui/images/gui_image.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/path.h"
#include "gui/images/resource_image.h"
#include "platform/appkit/file_type_icon.h"
#include "platform/graphics/canvas.h"
#include "platform/imageio/image_file.h"

namespace {

// The sub-folders (and extensions) LoadResource tries, in order.
constexpr const char* kResourceTypes[] = {"bmp", "cur", "icns", "tiff", "png", "jpg"};

std::string Extension(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, "a.b/c.png" gives
  // "png".
  if (!dot || (slash && dot < slash))
    return std::string();
  return dot + 1;
}

}  // namespace

void LGuiImage::Set(gfx::Image picture) {
  Release();
  if (!picture.IsEmpty())
    image = std::make_shared<const gfx::Image>(std::move(picture));
}

bool LGuiImage::LoadFile(const char* path) {
  Release();
  if (!path)
    return false;
  Set(imageio::LoadImageFile(path));
  return !IsEmpty();
}

bool LGuiImage::LoadResource(const char* name) {
  for (const char* type : kResourceTypes) {
    char path[kPathSize];
    // The first file found decides: if it does not load, neither the later types nor the picture
    // source is tried.
    if (GetResourceFilePath(type, name, type, path))
      return LoadFile(path);
  }
  Release();
  image = LoadSourcePicture(name);
  return image != nullptr;
}

bool LGuiImage::LoadResourceNumbered(int id, int width, int height) {
  char name[16];
  std::snprintf(name, sizeof(name), "%d", id);
  if (!LoadResource(name) || width <= 0 || height <= 0)
    return false;
  gfx::Image sized = gfx::Image::Create(width, height);
  if (sized.IsEmpty())
    return false;
  {
    // The block ends the canvas before the picture it draws into is moved away.
    gfx::Canvas canvas(sized);
    DrawStretched(canvas, 0, 0, width, height);
  }
  Set(std::move(sized));
  return true;
}

LGuiImage LGuiImage::FromCGImage(std::shared_ptr<const gfx::Image> picture,
                                 std::shared_ptr<const gfx::Image> highResolution) {
  LGuiImage result;
  // A high-resolution picture without a standard one is dropped, since sizes and source parts are
  // measured in the standard picture.
  if (picture && !picture->IsEmpty()) {
    result.image = std::move(picture);
    if (highResolution && !highResolution->IsEmpty())
      result.highResolution = std::move(highResolution);
  }
  return result;
}

LGuiImage LGuiImage::FileTypeIcon(const char* path) {
  LGuiImage result;
  struct stat st;
  // A file that exists but does not load as a picture falls through to the icon, as a missing one
  // does.
  if (path && stat(path, &st) == 0 && result.LoadFile(path))
    return result;
  result.Set(appkit::IconForFileType(path ? Extension(path) : std::string()));
  return result;
}

gfx::Size LGuiImage::Size() const {
  return image ? gfx::Size{double(image->Width()), double(image->Height())} : gfx::Size();
}

void LGuiImage::DrawInRect(gfx::Canvas& canvas,
                           const gfx::Rect& destination,
                           const gfx::Rect& source,
                           double alpha) const {
  if (!image)
    return;
  // The high-resolution picture serves where the destination has more device pixels than the
  // standard one; a source part is given in the standard picture's pixels and scaled along.
  const gfx::AffineTransform t = canvas.GetTransform();
  // hypot(a, b) is the horizontal scale even under rotation: at a scale of 2, a destination 4 wide
  // covers 8 device pixels.
  const double deviceWidth = destination.Width() * std::hypot(t.a, t.b);
  const gfx::Image* picture = image.get();
  double factor = 1;
  // Only widths are compared, and the 0.5 absorbs rounding. With pictures 4 and 8 wide, 4 device
  // pixels take the standard one; 8 take the other with a factor of 2.
  if (highResolution && deviceWidth > image->Width() + 0.5) {
    picture = highResolution.get();
    factor = static_cast<double>(highResolution->Width()) / image->Width();
  }
  canvas.Save();
  canvas.DrawImage(*picture, destination, source.IsEmpty() ? gfx::Rect() : source.Scaled(factor),
                   alpha);
  canvas.Restore();
}

void LGuiImage::DrawAt(gfx::Canvas& canvas, double x, double y) const {
  const gfx::Size size = Size();
  DrawInRect(canvas, gfx::Rect(x, y, size.width, size.height), gfx::Rect(), 1.0);
}

void LGuiImage::DrawStretched(gfx::Canvas& canvas, double x, double y, double w, double h) const {
  DrawInRect(canvas, gfx::Rect(x, y, w, h), gfx::Rect(), 1.0);
}

void LGuiImage::Release() {
  image.reset();
  highResolution.reset();
}

bool LGuiIcon::LoadResourceId(int id) {
  Release();
  // Reset first, so a failed load does not report the previous image's width.
  width = 0;
  image = LoadResourceImageId(id);
  if (image)
    width = image->Width();
  return image != nullptr;
}
