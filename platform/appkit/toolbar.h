#pragma once

#include <string>

namespace appkit {

class Window;

// Height of a shown toolbar's strip, in points.
constexpr double kToolbarHeight = 30;

// A window's toolbar in its least form: an identifier and whether it is shown. A shown toolbar
// takes a strip at the top of its window's content area (Window::SetToolbar). Items come later.
// The window holds it; main thread only.
class Toolbar {
 public:
  explicit Toolbar(std::string identifier) : identifier_(std::move(identifier)) {}
  virtual ~Toolbar() = default;
  Toolbar(const Toolbar&) = delete;
  Toolbar& operator=(const Toolbar&) = delete;

  const std::string& Identifier() const { return identifier_; }
  bool IsVisible() const { return visible_; }
  // Shows or hides the strip; the window's content view grows or shrinks by it.
  void SetVisible(bool visible);
  // Brings the visible items' enabled state up to date (windows call it when their key status
  // changes). The least form has no items to validate.
  virtual void ValidateVisibleItems() {}

 private:
  friend class Window;
  std::string identifier_;
  bool visible_ = true;
  Window* window_ = nullptr;  // set while a window holds it
};

}  // namespace appkit
