#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

typedef struct _cairo_surface cairo_surface_t;

namespace appkit {

// One window's picture in memory shared with the X server (MIT-SHM): the window is composed into
// it and the server copies it onto the window from there, so the picture neither crosses the
// socket nor takes a second buffer. It holds exactly one segment of the window's size while the
// window is painted, and gives it back on Release() (the window hides) or a size change; Cairo's
// own uploads took a fresh piece of a pool eight times the picture's size for every paint, and
// kept all of it. Made for one drawable of a given visual and depth; main thread.
class X11SharedImage {
 public:
  X11SharedImage(Display* display, Drawable drawable, Visual* visual, int depth);
  ~X11SharedImage();
  X11SharedImage(const X11SharedImage&) = delete;
  X11SharedImage& operator=(const X11SharedImage&) = delete;

  // A Cairo image surface of width x height over the shared memory, once the server has read the
  // last picture put: RGB24, or ARGB32 for a depth of 32. It keeps what was drawn last while the
  // size stays (`kept` says so); a new size starts transparent black. Null when the server or
  // the visual allows no shared picture (a server on another machine, a visual whose pixels are
  // not Cairo's); the caller then draws another way. The surface stays owned by this object.
  cairo_surface_t* Begin(int width, int height, bool* kept);
  // Puts a part of the picture drawn since Begin() into the drawable at the same place (pixels
  // from the top-left corner); only what changed crosses to the server's screen.
  void Put(int x, int y, int width, int height);
  // Gives the memory back; the next Begin() makes it anew.
  void Release();

 private:
  bool Create(int width, int height);
  void WaitForServer();

  Display* display_;
  Drawable drawable_;
  Visual* visual_;
  int depth_;
  bool usable_;
  GC gc_ = nullptr;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  unsigned long pendingPut_ = 0;  // request number of a put the server may still be reading
};

}  // namespace appkit
