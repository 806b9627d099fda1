// The typist's place in the main window: whether the typist works on the selected dictation, so
// that a dictation arriving meanwhile is listed without taking the selection (and the notes, and
// the keys) from under the typist; the selection an arrival may take in an idle window, which a
// command given within a second hands back to the rows the typist saw; and keeping the keyboard
// where it is while a dictation is selected or loaded again by something other than the typist.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/edit/edit_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

// A key or click this recent means the typist is at work.
constexpr int64_t kTypistWorksMs = 10000;
// A command this soon after an arrival took the selection was meant for the rows before it.
constexpr int64_t kArrivalGraceMs = 1000;
// The two as in force (tests change them); main thread.
int64_t g_typistWorksMs = kTypistWorksMs;
int64_t g_arrivalGraceMs = kArrivalGraceMs;
// The typist's keys and clicks, in any window of the program.
constexpr appkit::EventMask kTypistInputMask = appkit::kKeyDownMask | appkit::kLeftMouseDownMask |
                                               appkit::kRightMouseDownMask |
                                               appkit::kOtherMouseDownMask;

int64_t NowMs() {
  return runloop::Main().NowMs();
}

// The view of the hierarchy under `view` that is `responder`; null when none is.
appkit::View* FindView(appkit::View* view, const appkit::Responder* responder) {
  if (!view || view == responder)
    return view;
  for (const std::shared_ptr<appkit::View>& subview : view->Subviews()) {
    if (appkit::View* found = FindView(subview.get(), responder))
      return found;
  }
  return nullptr;
}

}  // namespace

void MainDialog::WatchTypistInput(bool watch) {
  appkit::Application& app = appkit::Application::Shared();
  if (typistInputMonitor_)
    app.RemoveMonitor(typistInputMonitor_);
  typistInputMonitor_ = 0;
  // Before the other monitors, which may take a key (the window's own keys) out of dispatch.
  if (watch)
    typistInputMonitor_ = app.AddLocalMonitor(
        kTypistInputMask,
        [this](appkit::Event& event) {
          NoteListInput(event);
          NoteTypistInput();
          return true;
        },
        appkit::MonitorPlace::kBeforeOthers);
}

void MainDialog::NoteTypistInput() {
  lastTypistInputMs_ = NowMs();
}

bool MainDialog::TypistWorksOnSelection() {
  return GetListSelectedCount(this, kDictationListId) != 0 && TypistWorks();
}

bool MainDialog::TypistPaused() {
  return lastTypistInputMs_ == INT64_MIN || NowMs() - lastTypistInputMs_ >= g_typistWorksMs;
}

bool MainDialog::TypistWorks() {
  if (ControlHasFocus(this, kNotesPaneId) || !TypistPaused())
    return true;
  // A menu shown, or a dialog or message box running.
  return appkit::MenuTracker::Current() || appkit::Application::Shared().ModalWindow();
}

void MainDialog::SelectArrivedRow(int row) {
  if (row < 0 || IsDictationPlaying() ||
      ListGetFirstSelected(this, kDictationListId) == static_cast<uint32_t>(row))
    return;
  char select[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kMainSettingsKey, "ArrivedDictSelect", "", select);
  if (strcmp(select, "0") == 0 || TypistWorksOnSelection())
    return;
  ArrivalSelection taken{NowMs(), SelectedKeyFiles(this), {}};
  {
    KeyboardKeeper keep(*this);
    selectingArrival_ = true;
    ListSelectOnly(this, kDictationListId, row);
    ListScrollToRow(this, kDictationListId, row);
    selectingArrival_ = false;
  }
  taken.keyFilesOfArrival = SelectedKeyFiles(this);
  // With nothing selected before, the arrival took no row from anybody.
  if (taken.keyFilesBefore.empty())
    arrivalSelection_.reset();
  else
    arrivalSelection_ = std::move(taken);
}

void MainDialog::ActOnRowsSeen() {
  if (!arrivalSelection_)
    return;
  const ArrivalSelection taken = std::move(*arrivalSelection_);
  arrivalSelection_.reset();
  // A selection made since by any road (a request, the program itself) is the one acted on.
  if (NowMs() - taken.atMs >= g_arrivalGraceMs || SelectedKeyFiles(this) != taken.keyFilesOfArrival)
    return;
  KeyboardKeeper keep(*this);
  SelectRowsOfKeyFiles(this, taken.keyFilesBefore);
}

ScopedRestore MainDialog::SetArrivalTimesForTesting(int64_t typistWorksMs, int64_t graceMs) {
  const int64_t worksBefore = g_typistWorksMs;
  const int64_t graceBefore = g_arrivalGraceMs;
  g_typistWorksMs = typistWorksMs;
  g_arrivalGraceMs = graceMs;
  return ScopedRestore([worksBefore, graceBefore] {
    g_typistWorksMs = worksBefore;
    g_arrivalGraceMs = graceBefore;
  });
}

void MainDialog::BeginTypistCommand() {
  ActOnRowsSeen();
  NoteTypistInput();
}

void MainDialog::NoteListInput(const appkit::Event& event) {
  appkit::Window* native = window.get();
  appkit::View* list = ::GetControlView(this, kDictationListId);
  if (!arrivalSelection_ || !native || !list || event.GetWindow() != native)
    return;
  if (event.Type() == appkit::EventType::kKeyDown) {
    if (FindView(list, native->FirstResponder()))
      ActOnRowsSeen();
    return;
  }
  appkit::View* content = native->ContentView();
  appkit::View* hit = content ? content->HitTest(event.LocationInWindow()) : nullptr;
  if (hit && (hit == list || hit->IsDescendantOf(list)))
    arrivalSelection_.reset();
}

void MainDialog::NoteSelectionChange() {
  if (!selectingArrival_)
    arrivalSelection_.reset();
}

MainDialog::KeyboardKeeper::KeyboardKeeper(MainDialog& window) : window_(window) {
  appkit::Window* native = window.window.get();
  appkit::Responder* first = native ? native->FirstResponder() : nullptr;
  if (!first)
    return;
  if (first == native) {
    windowItself_ = true;
    return;
  }
  if (appkit::View* view = FindView(native->ContentView(), first))
    view_ = view->weak_from_this();
  LCocoaEditViewImpl* notes = GetEditViewOfControl(&window, kNotesPaneId);
  if (window.selectedDictation && notes && first == notes) {
    notesOf_ = window.selectedDictation->path;
    notesSelectionStart_ = notes->SelectedRange().location;
    notesSelectionLength_ = notes->SelectedRange().length;
  }
}

MainDialog::KeyboardKeeper::~KeyboardKeeper() {
  appkit::Window* native = window_.window.get();
  if (!native)
    return;
  if (windowItself_) {
    if (native->FirstResponder() != native)
      (void)native->MakeFirstResponder(native);
    return;
  }
  const std::shared_ptr<appkit::View> view = view_.lock();
  if (!view || view->GetWindow() != native)
    return;
  if (native->FirstResponder() != view.get())
    (void)native->MakeFirstResponder(view.get());
  LCocoaEditViewImpl* notes = GetEditViewOfControl(&window_, kNotesPaneId);
  if (notes && !notesOf_.empty() && window_.selectedDictation &&
      notesOf_ == window_.selectedDictation->path &&
      notesSelectionStart_ + notesSelectionLength_ <= notes->Storage().Length())
    notes->SetSelectedRange({notesSelectionStart_, notesSelectionLength_});
}
