#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/image_view.h"
#include "platform/graphics/image.h"

namespace appkit {

// Button types, numbered as the platform numbers them.
enum class ButtonType : int {
  kMomentaryLight = 0,
  kPushOnPushOff = 1,
  kToggle = 2,
  kSwitch = 3,  // a check box
  kRadio = 4,
  kMomentaryChange = 5,
  kOnOff = 6,
  kMomentaryPushIn = 7,
};

// Bezel styles, numbered as the platform numbers them.
enum class BezelStyle : int {
  kRounded = 1,
  kRegularSquare = 2,
  kDisclosure = 5,
  kShadowlessSquare = 6,
  kHelpButton = 9,
};

// Where the image sits against the title.
enum class ImagePosition : int {
  kNoImage = 0,
  kImageOnly = 1,
  kImageLeft = 2,
  kImageRight = 3,
  kImageBelow = 4,
  kImageAbove = 5,
  kImageOverlaps = 6,
};

// What a pressed button changes to show it is pressed (OR-ed; 0: nothing shows).
constexpr int kPushInCellMask = 1;
constexpr int kContentsCellMask = 2;
constexpr int kChangeGrayCellMask = 4;
constexpr int kChangeBackgroundCellMask = 8;

// The height of a regular push button, check box and radio button, in points.
constexpr double kPushButtonHeight = 21;
constexpr double kCheckBoxSize = 14;

// A button: push, check box, radio, toggles, help and disclosure buttons by type and bezel. A
// press highlights it while the pointer stays inside; a release inside moves the state on (a
// toggle flips, a radio button turns on and its sibling radio buttons in the same superview off)
// and sends the action. A key equivalent ("\r" for Return, "\x1b" for Escape) clicks it. Main
// thread only.
class Button : public Control {
 public:
  explicit Button(const gfx::Rect& frame = gfx::Rect());
  ~Button() override;
  const char* ClassName() const override { return "Button"; }
  std::optional<int> InspectionState() const override { return state_; }
  Button* AsButton() override { return this; }

  ButtonType GetButtonType() const { return type_; }
  void SetButtonType(ButtonType type);
  BezelStyle GetBezelStyle() const { return bezel_; }
  void SetBezelStyle(BezelStyle bezel);
  int State() const { return state_; }
  void SetState(int state);
  void SetAllowsMixedState(bool allows) { allowsMixedState_ = allows; }

  const std::shared_ptr<const gfx::Image>& GetImage() const { return image_; }
  void SetImage(std::shared_ptr<const gfx::Image> image);
  ImagePosition GetImagePosition() const { return imagePosition_; }
  void SetImagePosition(ImagePosition position);
  // The bezel shows only while the pointer is over the button.
  bool ShowsBorderOnlyWhileMouseInside() const { return borderOnlyInside_; }
  void SetShowsBorderOnlyWhileMouseInside(bool on);
  bool IsMouseInside() const { return mouseInside_; }
  // A button that is not bordered draws no bezel, only its image and title.
  bool IsBordered() const { return bordered_; }
  void SetBordered(bool bordered);

  const std::string& KeyEquivalent() const { return keyEquivalent_; }
  void SetKeyEquivalent(std::string key);
  uint64_t KeyEquivalentModifierMask() const { return keyModifiers_; }
  void SetKeyEquivalentModifierMask(uint64_t mask) { keyModifiers_ = mask; }

  // How a press shows (cell masks above); with 0 the button never highlights.
  int HighlightsBy() const { return highlightsBy_; }
  void SetHighlightsBy(int mask);
  // How the image fits the button: kProportionallyDown shrinks a larger image to fit, keeping its
  // proportions; kNone (the default) draws it at its own size.
  ImageScaling GetImageScaling() const { return imageScaling_; }
  void SetImageScaling(ImageScaling scaling);

  bool IsHighlighted() const { return highlighted_; }
  // What a click does: the state moves on and the action is sent (nothing when disabled).
  void PerformClick();
  // What Space does to the focused button: a click (a pop-up opens its menu instead).
  virtual void PressFromKeyboard() { PerformClick(); }
  // Whether Return presses this button while it has the focus, ahead of the window's default
  // button: push buttons and the other buttons that act when pressed do; check boxes, radio
  // buttons and pop-ups leave Return to the default button.
  virtual bool PressesOnReturn() const { return !IsCheckOrRadio(); }

  // The keyboard reaches every button, as on the Linux desktops: Tab gives it the focus (a group
  // of radio buttons, the ones in one superview, once: at the one that is on, else at the
  // first), Space presses it, the arrows move through a radio group and turn on where they land.
  // A click presses it without taking the focus.
  bool AcceptsFirstResponder() override { return IsEnabled(); }
  bool CanBecomeKeyView() override;
  bool TakesFocusOnClick() const override { return false; }
  void KeyDown(const Event& event) override;

  gfx::Size IntrinsicContentSize() const override;

  void MouseDown(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void MouseUp(const Event& event) override;
  void MouseEntered(const Event& event) override;
  void MouseExited(const Event& event) override;
  void UpdateTrackingAreas() override;
  bool PerformKeyEquivalent(const Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 protected:
  // Moves the state on as a click does.
  void AdvanceState();
  bool IsCheckOrRadio() const {
    return type_ == ButtonType::kSwitch || type_ == ButtonType::kRadio;
  }
  // The radio buttons of this one's group that the keyboard may reach now, in their superview's
  // order; empty for a button that is no radio button.
  std::vector<Button*> ReachableRadioGroup() const;
  // Moves the focus to the next (previous) radio button of the group, round at the ends, and
  // turns it on.
  void MoveInRadioGroup(int step);

 private:
  bool Inside(const Event& event) const;
  void DrawBezel(gfx::Canvas& canvas, const gfx::Rect& rect) const;
  void DrawMark(gfx::Canvas& canvas, const gfx::Rect& box) const;
  void DrawContent(gfx::Canvas& canvas, const gfx::Rect& rect) const;

  ButtonType type_ = ButtonType::kMomentaryLight;
  BezelStyle bezel_ = BezelStyle::kRounded;
  int state_ = kOffState;
  bool allowsMixedState_ = false;
  std::shared_ptr<const gfx::Image> image_;
  ImagePosition imagePosition_ = ImagePosition::kNoImage;
  bool borderOnlyInside_ = false;
  bool mouseInside_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  std::string keyEquivalent_;
  uint64_t keyModifiers_ = 0;
  std::shared_ptr<TrackingArea> trackingArea_;
  bool bordered_ = true;
  int highlightsBy_ = kPushInCellMask | kChangeGrayCellMask;
  ImageScaling imageScaling_ = ImageScaling::kNone;
};

}  // namespace appkit
