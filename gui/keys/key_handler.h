#pragma once

#include "gui/keys/key.h"

class LCocoaViewBase;
class LWindow;

// The object a view holds to receive keys (the view base delivers them). Each operation answers
// whether it took the key; the base takes none. Main thread only.
class LKeyHandler {
 public:
  explicit LKeyHandler(LWindow* window = nullptr) : window_(window) {}
  virtual ~LKeyHandler() { Detach(); }
  LKeyHandler(const LKeyHandler&) = delete;
  LKeyHandler& operator=(const LKeyHandler&) = delete;

  virtual bool OnChar(char32_t /*character*/) { return false; }
  virtual bool OnKeyDown(const LKey& /*key*/) { return false; }
  virtual bool OnKeyRepeat(const LKey& /*key*/) { return false; }
  virtual bool OnKeyUp(const LKey& /*key*/) { return false; }

  // Becomes the view's key handler; false (and not attached) when the view has another one.
  bool Attach(LCocoaViewBase* view);
  // Clears the view's key handler and forgets the view, when attached.
  void Detach();
  LWindow* window() const { return window_; }
  // Binds the handler to another window object.
  void SetWindow(LWindow* window) { window_ = window; }
  LCocoaViewBase* view() const { return view_; }

 private:
  LWindow* window_;
  LCocoaViewBase* view_ = nullptr;
};
