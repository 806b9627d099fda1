#pragma once

#include "platform/graphics/geometry.h"

namespace appkit {

// The region a text view's lines are laid into: its size (a width to wrap at, a height that ends
// the text), the padding at both ends of every line, and whether it follows the text view's width
// or height when the view is resized. Main thread.
class TextContainer {
 public:
  // Large enough that nothing wraps or ends.
  static constexpr double kUnlimited = 10000000;

  explicit TextContainer(gfx::Size size = gfx::Size{kUnlimited, kUnlimited}) : size_(size) {}

  gfx::Size ContainerSize() const { return size_; }
  void SetContainerSize(gfx::Size size) { size_ = size; }
  double LineFragmentPadding() const { return padding_; }
  void SetLineFragmentPadding(double padding) { padding_ = padding; }
  bool WidthTracksTextView() const { return tracksWidth_; }
  void SetWidthTracksTextView(bool on) { tracksWidth_ = on; }
  bool HeightTracksTextView() const { return tracksHeight_; }
  void SetHeightTracksTextView(bool on) { tracksHeight_ = on; }

 private:
  gfx::Size size_;
  double padding_ = 5;
  bool tracksWidth_ = true;
  bool tracksHeight_ = false;
};

}  // namespace appkit
