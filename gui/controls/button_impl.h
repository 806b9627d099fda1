#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/appkit/button.h"

class LCoolButtonContainer;
class LMacWindow;

// The button of the toolkit: push, check box, check (toggle), cool, radio, help and disclosure
// buttons in one class. It reports to its window object through the command keys of the view
// (command_delivery.h): the down command on a press, the up command (set by setID to the id) on
// a completed click, or, with a down command, on every release; the right button's commands with
// the tag as extra detail. A custom-drawn button is painted by its container. Owned by its
// superview; main thread only.
class LCocoaButtonImpl : public appkit::Button {
 public:
  // Where buttons made without a rectangle start: off the visible area until laid out.
  static constexpr gfx::Rect kDefaultRect{0, -300, 500, 30};

  LCocoaButtonImpl(const gfx::Rect& frame, LMacWindow* window);
  ~LCocoaButtonImpl() override;
  const char* ClassName() const override { return "LCocoaButtonImpl"; }

  static std::shared_ptr<LCocoaButtonImpl> coolButtonWithID(int id, LMacWindow* window);
  static std::shared_ptr<LCocoaButtonImpl> checkButtonWithID(int id, LMacWindow* window);
  // A radio button in `radioGroup` (added to it; null: no group).
  static std::shared_ptr<LCocoaButtonImpl> radioButtonWithID(int id,
                                                             const gfx::Rect& rect,
                                                             LMacWindow* window,
                                                             const char* text,
                                                             appkit::View* radioGroup);

  // Tag and up command = id; the action (a click) comes to this button.
  void setID(int id);
  // -1 is not stored as the up command while the down command is -1 too.
  void setCommandUp(uint32_t command);
  void setCommandDown(uint32_t command);
  void setRightCommandDown(uint32_t command);
  void setRightCommandUp(uint32_t command);

  void setText(const char* utf8);
  // The title into a 260-byte buffer.
  void getText(char* buffer) const;
  void setTextAlignmentLeft();
  void setTextBelowImage();
  void setTextLeftOfImage();
  // The resource image named by the decimal id (or by name); false when there is none.
  [[nodiscard]] bool setImageWithResourceID(int resourceId);
  [[nodiscard]] bool setImageWithResourceName(const char* name);
  // The title's colour over its whole length.
  void setTextColor(const gfx::Color& color);
  // A check button's text: the accent colour while on, the control text colour otherwise.
  void updateCheckTypeTextColor();

  void handleCustomDrawWith(LCoolButtonContainer* container);
  bool isCustomDraw() const { return bCustomDraw; }
  bool isDown() const { return isTypeCheckButton() && _down; }
  void setDown(bool down) { _down = down; }
  appkit::View* radioButtonGroup() const { return radioButtonGroup_; }
  void setRadioButtonGroup(appkit::View* group) { radioButtonGroup_ = group; }
  int buttonType() const { return _buttonType; }

  // The types: the button type and bezel each sets, and the tests.
  void setButtonTypeInt(int type);
  void setTypePushButton();
  void setTypeCheckBox();
  void setTypeCheckButton();
  void setTypeCoolButton();
  void setTypeRadioButton();
  void setTypeHelpButton();
  void setTypeDisclosureTriangle();
  bool isTypePushButton() const;
  bool isTypeCheckBox() const;
  bool isTypeCheckButton() const;
  bool isTypeCoolButton() const;
  bool isTypeRadioButton() const;
  bool isTypeHelpButton() const;
  bool isTypeDisclosureTriangle() const;

  void sendCommandDown();
  void sendCommandUp();
  // The action of a completed click.
  void handleClick();

  LMacWindow* llibWindow() const { return pWindow; }

  void MouseDown(const appkit::Event& event) override;
  void MouseUp(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;
  void RightMouseUp(const appkit::Event& event) override;
  void MouseMoved(const appkit::Event& event) override;
  void MouseEntered(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

  LMacWindow* pWindow;
  LCoolButtonContainer* pCoolButtonContainer = nullptr;
  bool bCustomDraw = false;
  bool bClickHandled = false;
  int _buttonType = 0;
  bool _down = false;

 private:
  bool HasDownCommand() const;

  appkit::View* radioButtonGroup_ = nullptr;
  std::optional<gfx::Point> pressPoint_;  // where the current press started (own coordinates)
};

// The view as an LCocoaButtonImpl, or null.
LCocoaButtonImpl* AsButtonImpl(appkit::View* view);
