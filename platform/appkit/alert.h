#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

class Panel;

// Alert styles.
constexpr uint64_t kAlertStyleWarning = 0;
constexpr uint64_t kAlertStyleInformational = 1;
constexpr uint64_t kAlertStyleCritical = 2;

// What RunModal returns for the first, second and third button.
constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSecondButtonReturn = 1001;
constexpr int kAlertThirdButtonReturn = 1002;

// A message box: a heading, an informative text, buttons (the first is the default), and an
// optional suppression check box. RunModal runs its panel modally; headless, the answer comes
// from the scripted answers (ScriptedAnswers), which also record what the alert showed. Made and
// run on the main thread, usually on the caller's stack.
class Alert {
 public:
  Alert();
  ~Alert();

  const std::string& MessageText() const { return messageText_; }
  void SetMessageText(std::string text) { messageText_ = std::move(text); }
  const std::string& InformativeText() const { return informativeText_; }
  void SetInformativeText(std::string text) { informativeText_ = std::move(text); }
  uint64_t AlertStyle() const { return style_; }
  void SetAlertStyle(uint64_t style) { style_ = style; }
  // Buttons in the order added; an alert without any shows "OK".
  void AddButton(std::string title) { buttons_.push_back(std::move(title)); }
  const std::vector<std::string>& ButtonTitles() const { return buttons_; }
  bool ShowsSuppressionButton() const { return showsSuppression_; }
  void SetShowsSuppressionButton(bool shows) { showsSuppression_ = shows; }
  const std::string& SuppressionButtonTitle() const { return suppressionTitle_; }
  void SetSuppressionButtonTitle(std::string title) { suppressionTitle_ = std::move(title); }
  // The check box: set before the run, read after it.
  bool SuppressionState() const { return suppressionState_; }
  void SetSuppressionState(bool checked) { suppressionState_ = checked; }

  // The alert's own panel (so that it can be made a child of another window or centred).
  Panel* GetWindow() const { return panel_.get(); }

  // Shows the alert until a button is pressed; returns kAlertFirstButtonReturn + the button's
  // index.
  int RunModal();

 private:
  std::string messageText_;
  std::string informativeText_;
  uint64_t style_ = kAlertStyleWarning;
  std::vector<std::string> buttons_;
  bool showsSuppression_ = false;
  std::string suppressionTitle_ = "Do not show this message again";
  bool suppressionState_ = false;
  std::shared_ptr<Panel> panel_;
};

}  // namespace appkit
