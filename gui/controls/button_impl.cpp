/*
 * Turns mouse input on a toolkit button into commands for its window. setID makes the button its
 * own action target, so a click completed by the base class comes back through PerformAction to
 * handleClick. Without a down command handleClick sends the up command; with one, the press sends
 * the down command and MouseUp sends the up command, so one release does not send it twice. The
 * type tests read the stored type number, in some cases with the bezel, and custom-drawn buttons
 * are painted by their container.
 */
#include "gui/controls/button_impl.h"

#include <cstring>

#include "core/text/utf.h"
#include "gui/binding/association_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/cool_button_container.h"
#include "gui/images/resource_image.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/event.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

namespace {

// setID installs this name, and RespondsToAction and PerformAction match it by text, so all three
// must use the same constant.
constexpr char kClickAction[] = "handleClick:";
constexpr size_t kTextBufferSize = 260;

}  // namespace

LCocoaButtonImpl* AsButtonImpl(appkit::View* view) {
  // The name test is what makes the cast below valid; a subclass reporting another name gives
  // null.
  if (!view || std::strcmp(view->ClassName(), "LCocoaButtonImpl") != 0)
    return nullptr;
  return static_cast<LCocoaButtonImpl*>(view->AsControl());
}

LCocoaButtonImpl::LCocoaButtonImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::Button(frame), pWindow(window) {
  SetTitle("");
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize));
}

LCocoaButtonImpl::~LCocoaButtonImpl() = default;

std::shared_ptr<LCocoaButtonImpl> LCocoaButtonImpl::coolButtonWithID(int id, LMacWindow* window) {
  auto button = std::make_shared<LCocoaButtonImpl>(kDefaultRect, window);
  button->setID(id);
  button->setTypeCoolButton();
  return button;
}

std::shared_ptr<LCocoaButtonImpl> LCocoaButtonImpl::checkButtonWithID(int id, LMacWindow* window) {
  auto button = std::make_shared<LCocoaButtonImpl>(kDefaultRect, window);
  button->setID(id);
  button->setTypeCheckButton();
  return button;
}

std::shared_ptr<LCocoaButtonImpl> LCocoaButtonImpl::radioButtonWithID(int id,
                                                                      const gfx::Rect& rect,
                                                                      LMacWindow* window,
                                                                      const char* text,
                                                                      appkit::View* radioGroup) {
  auto button = std::make_shared<LCocoaButtonImpl>(rect, window);
  button->setID(id);
  button->setTypeRadioButton();
  button->setText(text);
  if (radioGroup) {
    radioGroup->AddSubview(button);
    button->setRadioButtonGroup(radioGroup);
  }
  // Set again after the type, text and group, so the button ends up at rect whatever those steps
  // did to its frame.
  button->SetFrame(rect);
  return button;
}

// Overwrites the up command, so a different one has to be set after this call, not before.
void LCocoaButtonImpl::setID(int id) {
  SetTag(id);
  SetCommandId(*this, static_cast<uint32_t>(id), &kCommandKey);
  SetTarget(this);
  SetAction(kClickAction);
}

void LCocoaButtonImpl::setCommandUp(uint32_t command) {
  // On a button without a down command, clearing the up command is ignored and the id from setID
  // stays. Set the down command first if the up command is to be cleared.
  if (command == kNoCommand && !HasDownCommand())
    return;
  SetCommandId(*this, command, &kCommandKey);
}

void LCocoaButtonImpl::setCommandDown(uint32_t command) {
  SetCommandId(*this, command, &kCommandDownKey);
}

void LCocoaButtonImpl::setRightCommandDown(uint32_t command) {
  SetCommandId(*this, command, &kCommandRightDownKey);
}

void LCocoaButtonImpl::setRightCommandUp(uint32_t command) {
  SetCommandId(*this, command, &kCommandRightUpKey);
}

void LCocoaButtonImpl::setText(const char* utf8) {
  SetTitle(utf8 ? utf8 : "");
}

void LCocoaButtonImpl::getText(char* buffer) const {
  // The title's real length is not reported, so the caller's buffer must have room for
  // kTextBufferSize bytes.
  CopyUtf8Truncated(buffer, Title().c_str(), kTextBufferSize);
}

void LCocoaButtonImpl::setTextAlignmentLeft() {
  SetAlignment(gfx::TextAlignment::kLeft);
}

void LCocoaButtonImpl::setTextBelowImage() {
  SetImagePosition(appkit::ImagePosition::kImageAbove);
}

void LCocoaButtonImpl::setTextLeftOfImage() {
  SetImagePosition(appkit::ImagePosition::kImageRight);
}

bool LCocoaButtonImpl::setImageWithResourceID(int resourceId) {
  std::shared_ptr<const gfx::Image> image = LoadResourceImageId(resourceId);
  // Runs on a failed lookup too, with a null image, before false is returned.
  SetImage(image);
  return image != nullptr;
}

bool LCocoaButtonImpl::setImageWithResourceName(const char* name) {
  std::shared_ptr<const gfx::Image> image = LoadResourceImage(name);
  SetImage(image);
  return image != nullptr;
}

void LCocoaButtonImpl::setTextColor(const gfx::Color& color) {
  gfx::AttributedString title = AttributedTitle() ? *AttributedTitle() : gfx::AttributedString();
  // Edits a copy and sets it back. Changing only the foreground over the full range leaves fonts
  // and other attributes of each run as they were.
  title.ModifyAttributes(gfx::TextRange{0, title.Length()},
                         [&](gfx::TextAttributes& a) { a.foreground = color; });
  SetAttributedTitle(std::move(title));
}

void LCocoaButtonImpl::updateCheckTypeTextColor() {
  setTextColor(State() == appkit::kOnState
                   ? appkit::GetSystemColor(appkit::SystemColor::kControlAccent)
                   : appkit::GetSystemColor(appkit::SystemColor::kControlText));
}

void LCocoaButtonImpl::handleCustomDrawWith(LCoolButtonContainer* container) {
  // The container is kept as a plain pointer and used at each paint, so it must outlive the button
  // or be replaced first.
  pCoolButtonContainer = container;
  bCustomDraw = true;
  SetNeedsDisplay(true);
}

void LCocoaButtonImpl::setButtonTypeInt(int type) {
  SetButtonType(static_cast<appkit::ButtonType>(type));
  // Kept because the type tests read this number; calling SetButtonType directly would leave them
  // answering for the old type.
  _buttonType = type;
}

void LCocoaButtonImpl::setTypePushButton() {
  setButtonTypeInt(0);
  SetBezelStyle(appkit::BezelStyle::kRounded);
}

void LCocoaButtonImpl::setTypeCheckBox() {
  // The bezel is left as it was; the check box test looks at the number alone.
  setButtonTypeInt(3);
}

void LCocoaButtonImpl::setTypeCheckButton() {
  setButtonTypeInt(1);
  SetBezelStyle(appkit::BezelStyle::kRegularSquare);
}

void LCocoaButtonImpl::setTypeCoolButton() {
  setButtonTypeInt(7);
  SetBezelStyle(appkit::BezelStyle::kRegularSquare);
}

void LCocoaButtonImpl::setTypeRadioButton() {
  setButtonTypeInt(4);
}

void LCocoaButtonImpl::setTypeHelpButton() {
  // Help and push buttons share type 0, and only the bezel tells them apart.
  setButtonTypeInt(0);
  SetBezelStyle(appkit::BezelStyle::kHelpButton);
}

void LCocoaButtonImpl::setTypeDisclosureTriangle() {
  setButtonTypeInt(6);
  SetBezelStyle(appkit::BezelStyle::kDisclosure);
}

bool LCocoaButtonImpl::isTypePushButton() const {
  return _buttonType == 0 && GetBezelStyle() == appkit::BezelStyle::kRounded;
}

bool LCocoaButtonImpl::isTypeCheckBox() const {
  return _buttonType == 3;
}

bool LCocoaButtonImpl::isTypeCheckButton() const {
  return _buttonType == 1;
}

bool LCocoaButtonImpl::isTypeCoolButton() const {
  return _buttonType == 7;
}

bool LCocoaButtonImpl::isTypeRadioButton() const {
  return _buttonType == 4;
}

// The tag must be the help command as well, so setTypeHelpButton alone does not make this true.
bool LCocoaButtonImpl::isTypeHelpButton() const {
  return _buttonType == 0 && GetBezelStyle() == appkit::BezelStyle::kHelpButton &&
         static_cast<uint32_t>(Tag()) == kCommandHelp;
}

bool LCocoaButtonImpl::isTypeDisclosureTriangle() const {
  return _buttonType == 6 && GetBezelStyle() == appkit::BezelStyle::kDisclosure;
}

bool LCocoaButtonImpl::HasDownCommand() const {
  return GetCommandId(*this, &kCommandDownKey) != kNoCommand;
}

void LCocoaButtonImpl::sendCommandDown() {
  SendCommandWithKey(*this, &kCommandDownKey, pWindow);
}

void LCocoaButtonImpl::sendCommandUp() {
  if (!IsEnabled())
    return;
  // A command's receiver may drop the last other reference to this button, and the tag is still
  // read after the first send.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  // Both ids are read before sending, so a receiver that changes them does not affect the
  // comparison below.
  const uint32_t up = GetCommandId(*this, &kCommandKey);
  const uint32_t down = GetCommandId(*this, &kCommandDownKey);
  SendCommandWithKey(*this, &kCommandKey, pWindow);
  const uint32_t tag = static_cast<uint32_t>(Tag());
  // With id 5 and up command 9, a click sends 9 and then 5. With setID alone the two are equal and
  // 5 goes out once; a down command of 5 also suppresses the second send.
  if (tag != up && tag != down)
    SendCommand(*this, tag, 0, pWindow);
}

void LCocoaButtonImpl::handleClick() {
  // Tells MouseUp that the click arrived as an action, so its radio fallback does not handle it a
  // second time.
  bClickHandled = true;
  if (!HasDownCommand())
    sendCommandUp();
  // The state is read after the command call, so a change the receiver made by then shows in the
  // colour.
  if (isTypeCheckButton())
    updateCheckTypeTextColor();
}

bool LCocoaButtonImpl::RespondsToAction(std::string_view action) const {
  return action == kClickAction;
}

void LCocoaButtonImpl::PerformAction(std::string_view action, appkit::Responder* /*sender*/) {
  if (action == kClickAction)
    handleClick();
}

void LCocoaButtonImpl::MouseDown(const appkit::Event& event) {
  std::shared_ptr<appkit::View> hold = shared_from_this();
  LoseEditControlFocus(*this);
  // Cleared before the base class sees the press, so a click completed during that call is not
  // forgotten.
  bClickHandled = false;
  pressPoint_ = ConvertPointFromView(event.LocationInWindow(), nullptr);
  if (IsEnabled())
    sendCommandDown();
  if (bCustomDraw)
    SetNeedsDisplay(true);
  appkit::Button::MouseDown(event);
}

void LCocoaButtonImpl::MouseUp(const appkit::Event& event) {
  std::shared_ptr<appkit::View> hold = shared_from_this();
  // The base class goes first, so bClickHandled is settled before the fallback below tests it.
  appkit::Button::MouseUp(event);  // a completed click calls handleClick
  // A release without a recorded press sends nothing from here on.
  if (!pressPoint_)
    return;
  const gfx::Point press = *pressPoint_;
  // Taken out before any command is sent, so a second release arriving meanwhile finds no press to
  // act on.
  pressPoint_.reset();
  // A radio button whose click did not come through as an action: the press decides.
  if (!bClickHandled && isTypeRadioButton() && IsEnabled() &&
      Bounds().ContainsMouse(press, IsFlipped())) {
    if (radioButtonGroup_) {
      // This button is normally among the group's subviews and is switched off here too, which is
      // why its own state is set on only after the loop.
      for (const std::shared_ptr<appkit::View>& sibling : radioButtonGroup_->Subviews()) {
        LCocoaButtonImpl* other = AsButtonImpl(sibling.get());
        if (other && other->isTypeRadioButton())
          other->SetState(appkit::kOffState);
      }
    }
    SetState(appkit::kOnState);
    handleClick();
  }
  // Does not ask whether the click completed, so a release outside the button also sends the up
  // command.
  if (HasDownCommand())
    sendCommandUp();
  if (bCustomDraw)
    SetNeedsDisplay(true);
}

void LCocoaButtonImpl::RightMouseDown(const appkit::Event& /*event*/) {
  // The tag goes along as detail, so buttons sharing one right-click command can be told apart.
  SendCommand(*this, GetCommandId(*this, &kCommandRightDownKey), static_cast<uint32_t>(Tag()),
              pWindow);
}

void LCocoaButtonImpl::RightMouseUp(const appkit::Event& /*event*/) {
  SendCommand(*this, GetCommandId(*this, &kCommandRightUpKey), static_cast<uint32_t>(Tag()),
              pWindow);
}

void LCocoaButtonImpl::MouseMoved(const appkit::Event& event) {
  // Pointer movement repaints a custom-drawn button, so its container's PaintButton runs again.
  if (bCustomDraw)
    SetNeedsDisplay(true);
  appkit::Button::MouseMoved(event);
}

void LCocoaButtonImpl::MouseEntered(const appkit::Event& event) {
  if (bCustomDraw)
    SetNeedsDisplay(true);
  appkit::Button::MouseEntered(event);
}

void LCocoaButtonImpl::MouseExited(const appkit::Event& event) {
  if (bCustomDraw)
    SetNeedsDisplay(true);
  appkit::Button::MouseExited(event);
}

void LCocoaButtonImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  if (!bCustomDraw) {
    appkit::Button::DrawRect(canvas, dirtyRect);
    return;
  }
  // Custom drawing without a container leaves the button blank and does not fall back to the
  // standard look.
  if (!pCoolButtonContainer)
    return;
  const double scale = BackingScaleFactor();
  // The container works in pixels: at scale 2 a 100 by 30 point button is passed as 200 by 60, and
  // the canvas is shrunk by half to match. Save and Restore keep that scaling from reaching later
  // drawing.
  const gfx::Rect pixels = gfx::Rect(gfx::Point(), Bounds().size).Scaled(scale);
  canvas.Save();
  if (scale > 1)
    canvas.Scale(1 / scale, 1 / scale);
  pCoolButtonContainer->PaintButton(canvas, pixels, static_cast<int>(Tag()));
  canvas.Restore();
}
