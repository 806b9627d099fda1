/*
 * Keeps a list of sessions, one for each task being shown, and runs tasks modally on top of it.
 * RunModal shows the window, runs the operation on the main thread or through a worker, then
 * detaches the window and returns the result. The task's attached session pointer follows these
 * steps: the session while shown, the worker during a threaded run, null once detached. The list
 * has no lock, so it belongs to the main thread.
 */
#include "gui/modal/progress_task_host.h"

#include <algorithm>

#include "gui/binding/view_binding.h"
#include "gui/modal/progress_session.h"
#include "gui/modal/progress_task_worker.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"

namespace {

// The window a progress task goes over: the given window (for one with its own native window,
// the window bound to that window's content view), else the window of the application's modal
// window; null when there is none. False when that window refuses modal runs.
bool ResolveParent(LWindow* given, LWindow** parent) {
  *parent = nullptr;
  if (!given) {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    if (modal)
      *parent = static_cast<LWindow*>(WindowOfView(modal->ContentView()));
  } else if (given->window) {
    // The window bound to the content view takes precedence; the given window is used only when
    // nothing is bound there.
    LMacWindow* bound = WindowOfView(given->window->ContentView());
    *parent = bound ? static_cast<LWindow*>(bound) : given;
  } else {
    *parent = given;
  }
  // The second of the window's three flags is its modal-enabled flag.
  return !*parent || (*parent)->flagSet;
}

// The host InstallProgressTaskHost made; main thread.
LProgressTaskWindowHost* g_installedHost = nullptr;

}  // namespace

LProgressTaskWindowHost::LProgressTaskWindowHost() = default;
LProgressTaskWindowHost::~LProgressTaskWindowHost() = default;

// The pointer stays valid only until DetachWindow is called for the task, which destroys the
// session.
LProgressSession* LProgressTaskWindowHost::SessionOf(const LProgressTask* task) const {
  for (const auto& session : sessions_)
    if (session->Task() == task)
      return session.get();
  return nullptr;
}

bool LProgressTaskWindowHost::ShowsWindow(const appkit::Window* window) const {
  if (!window)
    return false;
  for (const auto& session : sessions_)
    if (session->Window().window.get() == window)
      return true;
  return false;
}

bool LProgressTaskWindowHost::ShowWindow(LProgressTask* task, LWindow* given) {
  APPKIT_CHECK_MAIN_THREAD();
  // A task already shown keeps its first window and parent; the window given here is then ignored.
  if (SessionOf(task))
    return true;
  LWindow* parent;
  if (!ResolveParent(given, &parent))
    return false;
  // Each session is held by its own unique_ptr, so its address survives when the vector grows and
  // the raw pointers to it stay good.
  sessions_.push_back(std::make_unique<LProgressSession>(task, parent));
  LProgressSession* session = sessions_.back().get();
  session->Build();
  session->Attach();
  task->AttachSession(session);
  return true;
}

void LProgressTaskWindowHost::DetachWindow(LProgressTask* task) {
  APPKIT_CHECK_MAIN_THREAD();
  auto it = std::find_if(sessions_.begin(), sessions_.end(),
                         [task](const auto& s) { return s->Task() == task; });
  if (it == sessions_.end())
    return;
  // The task lets go of the session first, and the session leaves the list before it is torn down.
  // Lookups made during Detach therefore no longer find it, and the local owner keeps it alive
  // until the call returns.
  task->AttachSession(nullptr);
  std::unique_ptr<LProgressSession> session = std::move(*it);
  sessions_.erase(it);
  session->Detach();
}

int LProgressTaskWindowHost::RunModal(LProgressTask* task, LWindow* parent) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!ShowWindow(task, parent))
    return kResultFailed;
  int result;
  // On the main thread the operation reports straight to the session that ShowWindow attached, so
  // nothing needs swapping.
  if (task->GetOperationThread() == LProgressTask::OperationThread::kMain) {
    result = task->Operation();
  } else {
    // The block's end destroys the worker before DetachWindow destroys the session, so the
    // worker's link never outlasts the session it points to.
    LProgressTaskWorker worker(task, SessionOf(task));
    task->AttachSession(&worker);
    result = worker.RunWhileShown();
  }
  DetachWindow(task);
  return result;
}

// Only marks the session; a worker run notices that in its loop and asks the operation to stop. A
// task that is not shown is ignored.
void LProgressTaskWindowHost::Cancel(LProgressTask* task) {
  if (LProgressSession* session = SessionOf(task))
    session->Cancel();
}

void InstallProgressTaskHost() {
  static LProgressTaskWindowHost host;
  g_installedHost = &host;
  LProgressTask::SetHost(&host);
}

bool IsProgressTaskWindow(const appkit::Window* window) {
  APPKIT_CHECK_MAIN_THREAD();
  return g_installedHost && g_installedHost->ShowsWindow(window);
}
