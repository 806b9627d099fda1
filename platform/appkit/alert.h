#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/responder.h"
#include "platform/appkit/window_delegate.h"

namespace appkit {

class Button;
class ImageView;
class Panel;
class TextField;
class View;

// Alert styles.
constexpr uint64_t kAlertStyleWarning = 0;
constexpr uint64_t kAlertStyleInformational = 1;
constexpr uint64_t kAlertStyleCritical = 2;

// What RunModal returns for the first, second and third button.
constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSecondButtonReturn = 1001;
constexpr int kAlertThirdButtonReturn = 1002;

// A message box: an icon for its style, a bold heading, a wrapped informative text, buttons laid
// out from the right (the first, rightmost one is the default: it has the focus as the alert opens
// and answers Return; Escape presses the escape button, below) and an optional suppression check
// box. An alert of one button only tells: its panel has a close box, and the close box and the
// window manager's close act as that button; any other alert has no close box, so the only ways
// out are its buttons. RunModal lays the content out and runs the panel modally until a button is
// pressed: a queued scripted answer (ScriptedAnswers) presses its button; without one, on a window
// system the alert waits for the user, headless the first button is taken. Every run is recorded
// with the scripted answers. Made and run on the main thread, usually on the caller's stack.
class Alert {
 public:
  Alert();
  ~Alert();
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  const std::string& MessageText() const { return messageText_; }
  void SetMessageText(std::string text) { messageText_ = std::move(text); }
  const std::string& InformativeText() const { return informativeText_; }
  void SetInformativeText(std::string text) { informativeText_ = std::move(text); }
  uint64_t AlertStyle() const { return style_; }
  void SetAlertStyle(uint64_t style) { style_ = style; }
  // Adds a button after the others and returns it (to set its font, say); an alert without any
  // gets "OK" when it runs.
  Button* AddButton(const std::string& title);
  // The buttons in the order added.
  const std::vector<std::shared_ptr<Button>>& Buttons() const { return buttons_; }
  std::vector<std::string> ButtonTitles() const;
  // The button that Escape presses: the one set here (one of the alert's buttons), else the one
  // titled "Cancel", else the one titled "No", else the only button of an alert that has one;
  // null: Escape does nothing.
  Button* EscapeButton() const;
  void SetEscapeButton(Button* button) { escapeButton_ = button; }
  bool ShowsSuppressionButton() const { return showsSuppression_; }
  void SetShowsSuppressionButton(bool shows) { showsSuppression_ = shows; }
  // The check box: its title, its state before the run and, after it, the state it was left in.
  Button* SuppressionButton() const { return suppression_.get(); }
  std::string SuppressionButtonTitle() const;
  void SetSuppressionButtonTitle(const std::string& title);
  bool SuppressionState() const;
  void SetSuppressionState(bool checked);

  // The alert's own panel (so that it can be made a child of another window or centred).
  Panel* GetWindow() const { return panel_.get(); }

  // Places the icon, texts, check box and buttons and sizes the panel to them; RunModal does it
  // first.
  void Layout();
  // Shows the alert until a button is pressed; returns kAlertFirstButtonReturn + the button's
  // index. It stands in the middle of the screen; an alert without a parent window stands near
  // the top instead, apart from the boxes of the program's windows.
  int RunModal();

 private:
  // Receives the buttons' actions and ends the modal run with the pressed button's code; as the
  // panel's delegate it answers a close request and Escape with the escape button (the panel
  // itself never closes before the run ends).
  class Answerer : public Responder, public WindowDelegate {
   public:
    explicit Answerer(Alert* alert) : alert_(alert) {}
    bool RespondsToAction(std::string_view action) const override;
    void PerformAction(std::string_view action, Responder* sender) override;
    bool WindowShouldClose(Window&) override;
    void Cancel(Window&) override;

   private:
    Alert* alert_;
  };

  void Place();

  std::string messageText_;
  std::string informativeText_;
  uint64_t style_ = kAlertStyleWarning;
  bool showsSuppression_ = false;
  Answerer answerer_{this};
  std::shared_ptr<Panel> panel_;
  std::shared_ptr<View> content_;
  std::shared_ptr<ImageView> icon_;
  std::shared_ptr<TextField> heading_;
  std::shared_ptr<TextField> informative_;
  std::shared_ptr<Button> suppression_;
  std::vector<std::shared_ptr<Button>> buttons_;
  Button* escapeButton_ = nullptr;
};

}  // namespace appkit
