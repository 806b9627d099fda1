#pragma once

#include "platform/appkit/view.h"
#include "platform/graphics/color.h"

// The item view of a toolbar item with a checked look: it fills its bounds with the background
// colour while its first button is on, then draws its subviews as usual. Main thread only.
class LCocoaToolbarCheckItem : public appkit::View {
 public:
  using appkit::View::View;
  const char* ClassName() const override { return "LCocoaToolbarCheckItem"; }
  bool IsFlipped() const override { return true; }

  const gfx::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const gfx::Color& color);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  gfx::Color backgroundColor_;
};
