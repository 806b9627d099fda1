#pragma once

#include <cstdint>
#include <string>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"

class LMacWindow;
class LMouseHandler;
class LKeyHandler;

// The base of every view the toolkit makes: window contents and controls. It knows the window
// object it was made for (`llibWindow`, not owned), holds the slots of the mouse and key handler
// objects that the event dispatch delivers to (not owned; the events issue fills them), and is
// flipped (y counts down from the top). Its virtual operations are the view-side operations that
// control views override; ViewBaseOf reaches them from a plain appkit::View. Main thread only.
class LCocoaViewBase : public appkit::View {
 public:
  LCocoaViewBase(const gfx::Rect& frame, LMacWindow* llibWindow);
  ~LCocoaViewBase() override;

  const char* ClassName() const override { return "LCocoaViewBase"; }

  LMacWindow* llibWindow() const { return llibWindow_; }
  void setLlibWindow(LMacWindow* window) { llibWindow_ = window; }
  LMouseHandler* mouseHandler() const { return mouseHandler_; }
  void setMouseHandler(LMouseHandler* handler) { mouseHandler_ = handler; }
  LKeyHandler* keyHandler() const { return keyHandler_; }
  void setKeyHandler(LKeyHandler* handler) { keyHandler_ = handler; }

  // Control texts and sizes: plain views keep no text; control views override these.
  virtual void SetLWindowText(const char* /*utf8*/) {}
  // Writes the text (an empty one here) into `buffer` of `size` bytes; nothing when size is 0.
  virtual void GetLWindowText(char* buffer, size_t size) const;
  virtual std::string GetLWindowText() const { return std::string(); }
  virtual void AdjustLWindowSize() {}
  virtual appkit::View* GetLWindowControlHandle() { return nullptr; }
  // Whether this view routes the commands of its subviews (FindCommandTarget stops here).
  virtual bool CanRouteCommands() const { return false; }
  // Window-level key handling of a content view (key commands); false when the key is not
  // taken. The events issue fills it in.
  virtual bool HandleKeyDown(const appkit::Event& /*event*/) { return false; }

 private:
  LMacWindow* llibWindow_;
  LMouseHandler* mouseHandler_ = nullptr;
  LKeyHandler* keyHandler_ = nullptr;
};

// The view as a toolkit view base, or null for a plain appkit view.
LCocoaViewBase* ViewBaseOf(const appkit::View* view);
