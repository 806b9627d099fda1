/*
 * Joins a progress task's window to a modal session on it. Build makes the window, Attach hangs it
 * on a shown parent and begins the session, and Detach unhooks it, ends the session and destroys
 * the window. In between, the report methods look up the window's controls by id and write into
 * them. Cancel leaves the window up, so Detach still has to follow.
 */
#include "gui/modal/progress_session.h"

#include "core/threads/progress_task.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/progress_bar.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

// The class name is compared before the cast, so a missing view or one of another class gives null
// and the progress setters then do nothing.
LCocoaProgressBarImpl* Bar(LWindow& window) {
  appkit::View* view = window.GetControlView(kProgressBarId);
  return view && std::string_view(view->ClassName()) == "LCocoaProgressBarImpl"
             ? static_cast<LCocoaProgressBarImpl*>(view)
             : nullptr;
}

}  // namespace

// The base class gets null first because window_, a member, is constructed only after it;
// SetWindow supplies the pointer once the window exists.
LProgressSession::LProgressSession(LProgressTask* task, LWindow* parent)
    : LModalSession(nullptr), task_(task), parent_(parent), window_(task) {
  SetWindow(&window_);
}

// Runs Detach again even when the host has already called it, so Detach must stay harmless when
// repeated.
LProgressSession::~LProgressSession() {
  Detach();
}

void LProgressSession::Build() {
  window_.Build(parent_ ? parent_->GetView() : nullptr);
}

void LProgressSession::Attach() {
  APPKIT_CHECK_MAIN_THREAD();
  if (parent_ && parent_->shown && window_.window) {
    if (!LMacWindow::IsViewEnabled(parent_->GetView()) || !parent_->IsWindowVisible())
      parent_->ShowWindow(true);
    if (parent_->window)
      parent_->window->AddChildWindow(window_.window.get());
  }
  Begin();
}

void LProgressSession::Detach() {
  APPKIT_CHECK_MAIN_THREAD();
  if (parent_ && parent_->window && window_.window)
    parent_->window->RemoveChildWindow(window_.window.get());
  // The session runs on this window, so it has to end before the window is destroyed.
  if (window_.GetView()) {
    End();
    window_.Destroy();
  }
  SetDone();
}

void LProgressSession::Cancel() {
  EnableControl(&window_, static_cast<int>(kCommandCancel), false);
  if (appkit::View* button = window_.GetControlView(static_cast<int>(kCommandCancel)))
    button->SetNeedsDisplay(true);
  SetDone();
}

void LProgressSession::ReportMessage(const char* text) {
  LMessageBox box(window_.GetView(), text, task_->Title());
  CopyMessageBoxText(box.button1, "Continue");
  box.style = appkit::kAlertStyleCritical;
  (void)box.Run();
}

void LProgressSession::SetStatusText(const char* text, int line) {
  // Any line other than 0 or 1 goes to the extra line's id.
  const int id = line == 0 ? kProgressLine0Id : line == 1 ? kProgressLine1Id : kProgressExtraLineId;
  SetStaticText(&window_, id, text);
}

void LProgressSession::SetProgress(double fraction) {
  if (LCocoaProgressBarImpl* bar = Bar(window_))
    bar->setDoubleValue(fraction * 100);
}

void LProgressSession::BeginIndeterminate() {
  if (LCocoaProgressBarImpl* bar = Bar(window_))
    bar->enableIndeterminate(true);
}

void LProgressSession::EndIndeterminate() {
  if (LCocoaProgressBarImpl* bar = Bar(window_))
    bar->enableIndeterminate(false);
}
