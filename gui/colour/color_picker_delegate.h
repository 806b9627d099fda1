#pragma once

#include <memory>
#include <optional>

#include "platform/appkit/window_delegate.h"
#include "platform/graphics/color.h"

namespace appkit {
class ColorPanel;
}

// The delegate of the colour panel while a caller runs it modally: closing the panel records its
// colour and ends the modal run, after which the caller reads the choice. Install it with
// SetDelegate before the run and take it off afterwards. Main thread.
class LCocoaColorPickerDelegate : public appkit::WindowDelegate {
 public:
  explicit LCocoaColorPickerDelegate(std::shared_ptr<appkit::ColorPanel> panel);

  // Keeps a copy of the panel's colour, stops the modal run and lets the panel close.
  bool WindowShouldClose(appkit::Window& window) override;

  bool isClosed() const { return closed_; }
  // The colour the panel closed with; none before it closed.
  const std::optional<gfx::Color>& getChosenColor() const { return chosen_; }

 private:
  bool closed_ = false;
  std::shared_ptr<appkit::ColorPanel> panel_;
  std::optional<gfx::Color> chosen_;
};
