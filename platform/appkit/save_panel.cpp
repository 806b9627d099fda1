/*
 * Runs a file panel as a modal loop that repeats until a choice passes the validator or the panel
 * is cancelled. Each round takes its answer from the script if one is queued, else from the user
 * when a presenter is installed, else it cancels. Scripted and headless rounds post a task that
 * ends the modal session, while a user's round ends from the panel's content. Afterwards the
 * outcome is stored in the panel and recorded with the script.
 */
#include "platform/appkit/save_panel.h"

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/file_panel_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

constexpr double kFilePanelWidth = 640;
constexpr double kFilePanelHeight = 420;

}  // namespace

SavePanel::SavePanel()
    : Panel(gfx::Rect(0, 0, kFilePanelWidth, kFilePanelHeight),
            kWindowStyleTitled | kWindowStyleResizable) {
  SetLevel(kModalPanelWindowLevel);
  SetHidesOnDeactivate(false);
  SetDelegate(this);
}

SavePanel::~SavePanel() {
  // The delegate is this object, so it is detached before the base destructors run.
  SetDelegate(nullptr);
}

void SavePanel::Cancel(Window&) {
  // Goes through the button so that closing the window and clicking Cancel take the same path.
  // Without content for a user there is nothing to click.
  if (userContent_)
    userContent_->CancelButton().PerformClick();
}

void SavePanel::SetAccessoryView(std::shared_ptr<View> view) {
  APPKIT_CHECK_MAIN_THREAD();
  if (accessory_)
    accessory_->RemoveFromSuperview();
  accessory_ = std::move(view);
  if (accessory_)
    ContentView()->AddSubview(accessory_);
}

void SavePanel::SetAllowedFileTypes(std::vector<std::string> types) {
  allowedTypes_ = std::move(types);
  if (userContent_)
    userContent_->Reload();
}

void SavePanel::FillRecord(FilePanelRecord& record) const {
  record.isOpenPanel = IsOpenPanel();
  record.title = Title();
  record.message = message_;
  record.prompt = prompt_;
  record.directory = directory_;
  record.nameFieldValue = nameField_;
  record.allowedFileTypes = allowedTypes_;
  record.canCreateDirectories = canCreateDirectories_;
  record.hasAccessoryView = accessory_ != nullptr;
}

std::vector<std::string> SavePanel::AcceptPaths(const std::vector<std::string>& chosen) const {
  if (chosen.empty())
    return {};
  // Keeps one path however many were chosen; being virtual, this lets another kind of panel keep
  // more.
  return {chosen.front()};
}

int SavePanel::RunModal() {
  APPKIT_CHECK_MAIN_THREAD();
  ScriptedAnswers& script = ScriptedAnswers::Get();
  FilePanelRecord record;
  FillRecord(record);
  paths_.clear();
  int result = kModalResponseCancel;
  // Drops the content of an earlier run, so each run builds its own from the current settings.
  userContent_ = nullptr;
  for (;;) {
    std::optional<FilePanelAnswer> answer = script.TakeFilePanelAnswer();
    // Stays true once any round was scripted, even if a later one is answered by the user.
    record.scripted = record.scripted || answer.has_value();
    std::vector<std::string> chosen;
    const bool byUser = !answer && Presenter::Current();
    if (byUser) {
      // Nothing scripted on a window system: the user chooses in the panel's own content, kept
      // while a refused choice runs the panel again.
      if (!userContent_) {
        userContent_ = std::make_shared<FilePanelView>(*this, record, ContentRect().size);
        SetContentView(userContent_);
        userContent_->FocusFirstView();
      }
    } else {
      // An OK answer that leaves no accepted path counts as a cancel.
      chosen = answer && answer->ok ? AcceptPaths(answer->paths) : std::vector<std::string>();
      const int code = chosen.empty() ? kModalResponseCancel : kModalResponseOK;
      std::function<void()> whileShown = answer ? answer->whileShown : nullptr;
      const int number = WindowNumber();
      // Posted before the modal loop starts, because RunModalForWindow returns only when the
      // session ends. The task holds the window number instead of the panel, and looks up the
      // modal window after whileShown has run, since that callback may have ended the session;
      // another window's session is left alone.
      runloop::Main().Post([number, code, whileShown] {
        if (whileShown)
          whileShown();
        Application& app = Application::Shared();
        Window* modal = app.ModalWindow();
        if (modal && modal->WindowNumber() == number)
          app.StopModalWithCode(code);
      });
    }
    Center();
    result = Application::Shared().RunModalForWindow(this);
    if (byUser && result == kModalResponseOK)
      chosen = AcceptPaths(userContent_->ChosenPaths());
    if (result != kModalResponseOK)
      break;
    // One refused path refuses the whole choice. Headless, the next round takes the next queued
    // answer, and an empty queue cancels, which ends the loop.
    bool valid = true;
    if (validator_)
      for (const std::string& path : chosen)
        valid = valid && validator_(path);
    if (valid) {
      paths_ = chosen;
      break;
    }
    // Refused: the panel stays and the user chooses again.
  }
  OrderOut();
  // Folder and name are kept after a cancel too, so the next run starts where the user left off.
  if (userContent_) {
    directory_ = userContent_->Folder();
    nameField_ = userContent_->NameFieldValue();
  }
  // Callers see only OK or Cancel, whatever other code ended the session.
  if (result != kModalResponseOK)
    result = kModalResponseCancel;
  record.response = result;
  record.paths = paths_;
  script.RecordFilePanel(std::move(record));
  return result;
}

}  // namespace appkit
