#pragma once

#include <string>

#include "platform/appkit/box.h"

// A titled box: a custom box with a line border in the control shadow colour and its title at
// the top, drawn at (10, 5) in the bold small system font. Controls made after it form a new
// radio group. Owned by the window's view; main thread only.
class LCocoaGroupImpl : public appkit::Box {
 public:
  LCocoaGroupImpl(const gfx::Rect& rect, const char* title);
  const char* ClassName() const override { return "LCocoaGroupImpl"; }
  // A non-empty text is shown at the top; an empty one hides the title.
  void setTitle(const char* utf8);
  bool IsEnabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  bool enabled_ = true;
};

// A separator line: a box of the separator type without a title.
class LCocoaSeparatorImpl : public appkit::Box {
 public:
  explicit LCocoaSeparatorImpl(const gfx::Rect& rect);
  const char* ClassName() const override { return "LCocoaSeparatorImpl"; }
};
