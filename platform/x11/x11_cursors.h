#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>

#include "platform/appkit/cursor.h"
#include "platform/x11/x11_connection.h"

namespace appkit {

// X cursors for the model's cursors: the standard shapes from the cursor theme through Xcursor,
// image cursors made from their pixels, and hiding through XFixes. Owned by the back end; main
// thread.
class X11Cursors {
 public:
  explicit X11Cursors(X11Connection& connection) : connection_(connection) {}
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  // The X cursor for the model's current cursor.
  ::Cursor CurrentCursor();
  // Shows or hides the pointer as the model's hide count says.
  void ApplyHidden();

 private:
  ::Cursor ForKind(Cursor::Kind kind);
  ::Cursor ForImage(const Cursor& cursor);

  X11Connection& connection_;
  std::map<Cursor::Kind, ::Cursor> standard_;
  std::weak_ptr<Cursor> imageSource_;
  ::Cursor imageCursor_ = 0;
  bool hidden_ = false;
};

}  // namespace appkit
