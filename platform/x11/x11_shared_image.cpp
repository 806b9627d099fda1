#include "platform/x11/x11_shared_image.h"

#include <X11/Xutil.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>

#include "platform/x11/x11_connection.h"

namespace appkit {
namespace {

// Cairo's pixels are 32-bit words in the machine's own byte order.
constexpr int kNativeByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;

bool HoldsCairoPixels(const Visual* visual, int depth) {
  return visual->c_class == TrueColor && (depth == 24 || depth == 32) &&
         visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

}  // namespace

X11SharedImage::X11SharedImage(Display* display, Drawable drawable, Visual* visual, int depth)
    : display_(display),
      drawable_(drawable),
      visual_(visual),
      depth_(depth),
      usable_(XShmQueryExtension(display) && HoldsCairoPixels(visual, depth)) {
  if (usable_)
    gc_ = XCreateGC(display_, drawable_, 0, nullptr);
}

X11SharedImage::~X11SharedImage() {
  Release();
  if (gc_)
    XFreeGC(display_, gc_);
}

cairo_surface_t* X11SharedImage::Begin(int width, int height, bool* kept) {
  *kept = false;
  if (!usable_)
    return nullptr;
  if (image_ && (image_->width != width || image_->height != height))
    Release();
  *kept = image_ != nullptr;
  if (!image_ && !Create(width, height)) {
    Release();
    usable_ = false;
    return nullptr;
  }
  WaitForServer();
  return surface_;
}

bool X11SharedImage::Create(int width, int height) {
  image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                           &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image_ || image_->bits_per_pixel != 32 || image_->byte_order != kNativeByteOrder)
    return false;
  const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(height);
  segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment_.shmid < 0)
    return false;
  void* memory = shmat(segment_.shmid, nullptr, 0);
  // The segment goes away once the server and we have detached, or our process has ended.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1))
    return false;
  segment_.shmaddr = image_->data = static_cast<char*>(memory);
  segment_.readOnly = False;
  // A server on another machine cannot attach the segment: it answers with an error.
  X11ErrorTrap trap(display_);
  XShmAttach(display_, &segment_);
  if (trap.Finish() != 0) {
    segment_.shmid = -1;  // not attached: nothing to detach
    return false;
  }
  surface_ =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image_->data),
                                          depth_ == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                          width, height, image_->bytes_per_line);
  return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

void X11SharedImage::Put(int x, int y, int width, int height) {
  cairo_surface_flush(surface_);
  pendingPut_ = NextRequest(display_);
  XShmPutImage(display_, drawable_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
}

void X11SharedImage::WaitForServer() {
  // Requests are done in order: once one made after the put has been answered, the server has
  // read the picture.
  if (pendingPut_ && LastKnownRequestProcessed(display_) < pendingPut_)
    XSync(display_, False);
  pendingPut_ = 0;
}

void X11SharedImage::Release() {
  if (surface_) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  // The server keeps its own mapping until it has done the requests before the detach, a put
  // still being read among them.
  if (segment_.shmaddr) {
    if (segment_.shmid >= 0)
      XShmDetach(display_, &segment_);
    shmdt(segment_.shmaddr);
  }
  segment_ = XShmSegmentInfo{};
  if (image_) {
    image_->data = nullptr;  // the segment's, not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
  }
  pendingPut_ = 0;
}

}  // namespace appkit
