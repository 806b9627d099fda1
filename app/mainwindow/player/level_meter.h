#pragma once

#include <cstdint>
#include <vector>

#include "audio/playback/sound_output_levels.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"
#include "platform/graphics/image.h"

// A level meter drawn from a colour strip: the strip is built once per size, and drawing shows a
// part of it per channel. Derived meters build the strip in Draw when `rebuild` is set; a size
// change sets it.
class LDBDisplay : public LPaintControl {
 public:
  void OnSizeChanged() override { rebuild = true; }
  void Paint(LPaintContext& context) override { Draw(context); }
  virtual void Draw(LPaintContext& context) = 0;

 protected:
  bool rebuild = true;
};

// A horizontal peak-level meter: one bar per sound channel, as long as the channel's level on a
// decibel scale, coloured from dark green through yellow-green to orange up to the threshold and
// red beyond it. Its owner feeds it the levels its sound player reports; a level change redraws
// only the span between the old and new bar ends. Main thread only.
class LDBDisplayHorizontal : public LDBDisplay {
 public:
  using Levels = LDBMultiChannel<LdB<signed char>>;

  LDBDisplayHorizontal();

  // The level in dB from which the bar is red; used from the next rebuild of the strip.
  void SetThreshold(signed char threshold);
  signed char Threshold() const { return threshold_; }
  void SetLevels(const Levels& levels);
  const Levels& GetLevels() const { return levels_; }

  // Sets the control's tool tip to the current level while the pointer is within its height,
  // and removes it otherwise.
  void UpdateToolTip(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y) override { UpdateToolTip(x, y); }

  void Draw(LPaintContext& context) override;

  // The pixel length of a bar at `level` on a bar area `width` pixels wide.
  int PixelPosition(int level, int width) const;
  // The colour of pixel column `column` of a bar area `width` pixels wide.
  gfx::Rgba8 ColumnColour(int column, int width) const;

 private:
  // The bar area's width: the control's width less the insets.
  int BarAreaWidth() const { return width - leftInset_ - rightInset_; }
  // Fills the pixel and colour tables and renders the strip for the current size.
  void Rebuild();

  Levels levels_;
  signed char minimum_ = -48;
  signed char maximum_ = 0;
  signed char threshold_ = -6;
  std::vector<int> pixelTable_;         // bar length per dB from the minimum to the maximum
  std::vector<LRGBColor> colourTable_;  // per column of the bar area, 8-bit values shifted by 8
  gfx::Image strip_;
  int leftInset_ = 0;
  int rightInset_ = 0;
  int topInset_ = 0;
  uint8_t shownChannels_ = 0;
};
