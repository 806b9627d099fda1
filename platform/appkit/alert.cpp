#include "platform/appkit/alert.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kAlertWidth = 420;
constexpr double kAlertHeight = 150;

}  // namespace

Alert::Alert() {
  APPKIT_CHECK_MAIN_THREAD();
  panel_ = std::make_shared<Panel>(gfx::Rect(0, 0, kAlertWidth, kAlertHeight), kWindowStyleTitled);
  panel_->SetLevel(kModalPanelWindowLevel);
  panel_->SetHidesOnDeactivate(false);
}

Alert::~Alert() {
  panel_->Close();
}

int Alert::RunModal() {
  APPKIT_CHECK_MAIN_THREAD();
  if (buttons_.empty())
    buttons_.push_back("OK");
  ScriptedAnswers& script = ScriptedAnswers::Get();
  AlertRecord record;
  record.messageText = messageText_;
  record.informativeText = informativeText_;
  record.style = style_;
  record.buttons = buttons_;
  record.showsSuppressionButton = showsSuppression_;
  record.suppressionTitle = suppressionTitle_;
  record.suppressionIn = suppressionState_;

  std::optional<AlertAnswer> answer = script.TakeAlertAnswer();
  record.scripted = answer.has_value();
  const int last = static_cast<int>(buttons_.size()) - 1;
  const int index = answer ? std::clamp(answer->buttonIndex, 0, last) : 0;
  const int response = kAlertFirstButtonReturn + index;
  std::function<void()> whileShown = answer ? answer->whileShown : nullptr;

  // The answer comes on the first pass of the alert's modal run, as a click would.
  const int number = panel_->WindowNumber();
  runloop::Main().Post([number, response, whileShown] {
    if (whileShown)
      whileShown();
    Application& app = Application::Shared();
    Window* modal = app.ModalWindow();
    if (modal && modal->WindowNumber() == number)
      app.StopModalWithCode(response);
  });
  panel_->Center();
  const int code = Application::Shared().RunModalForWindow(panel_.get());
  panel_->OrderOut();
  if (answer && answer->suppression && showsSuppression_)
    suppressionState_ = *answer->suppression;
  record.response = code;
  record.suppressionOut = suppressionState_;
  script.RecordAlert(std::move(record));
  return code;
}

}  // namespace appkit
