#include "platform/runloop/run_loop.h"

#include "platform/check/check.h"
#include "platform/testing/scoped_restore.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace runloop {
namespace {

// The thread and process ids, asked of the system once (each is a system call, and the loop asks
// on every pass). A child after fork has ids of its own: the handler forgets them there (the
// forking thread is the child's only thread).
thread_local pid_t t_threadId = 0;
std::atomic<pid_t> g_processId{0};

void ForgetIdsInForkedChild() {
  t_threadId = 0;
  g_processId.store(0, std::memory_order_relaxed);
}

// Before the first id is kept: a fork afterwards finds the handler in place.
void ForgetIdsAcrossFork() {
  static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetIdsInForkedChild) == 0;
  (void)registered;
}

pid_t CurrentThreadId() {
  if (t_threadId == 0) {
    ForgetIdsAcrossFork();
    t_threadId = gettid();
  }
  return t_threadId;
}

pid_t ProcessId() {
  pid_t id = g_processId.load(std::memory_order_relaxed);
  if (id == 0) {
    ForgetIdsAcrossFork();
    id = getpid();
    g_processId.store(id, std::memory_order_relaxed);
  }
  return id;
}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Loop::Loop() : Loop(CurrentThreadId()) {}

Loop::Loop(pid_t ownerTid) : ownerTid_(ownerTid) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    fprintf(stderr, "runloop: eventfd failed (%d)\n", errno);
    abort();
  }
}

Loop::~Loop() {
  close(wakeFd_);
}

bool Loop::IsLoopThread() const {
  return CurrentThreadId() == ownerTid_;
}

int64_t Loop::NowMs() const {
  if (virtualClock_.load(std::memory_order_acquire))
    return virtualNowMs_.load(std::memory_order_acquire);
  return MonotonicMs();
}

void Loop::Wake() {
  uint64_t one = 1;
  ssize_t ignored = write(wakeFd_, &one, sizeof one);
  (void)ignored;
}

void Loop::Post(Task task) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    posts_.push_back(PostedTask{nextSeq_++, std::move(task)});
  }
  if (!IsLoopThread())
    Wake();
}

void Loop::PostAndWait(Task task) {
  if (IsLoopThread()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCondition;
  bool done = false;
  Post([&] {
    task();
    // Notify under the mutex: once the waiter can see `done`, this block touches nothing of its.
    std::lock_guard<std::mutex> hold(doneMutex);
    done = true;
    doneCondition.notify_one();
  });
  std::unique_lock<std::mutex> wait(doneMutex);
  doneCondition.wait(wait, [&] { return done; });
}

void Loop::PostDelayed(int64_t delayMs, Task task) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    timers_.Add(
        NowMs() + (delayMs > 0 ? delayMs : 0), nextSeq_++,
        [task = std::move(task)](TimerId) { task(); }, /*removeAfterFire=*/true);
  }
  if (!IsLoopThread())
    Wake();
}

TimerId Loop::AddTimer(int64_t delayMs, TimerCallback callback) {
  TimerId id;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    id = timers_.Add(NowMs() + (delayMs > 0 ? delayMs : 0), nextSeq_++, std::move(callback),
                     /*removeAfterFire=*/false);
  }
  if (!IsLoopThread())
    Wake();
  return id;
}

bool Loop::SetTimerNextFire(TimerId id, int64_t delayMs) {
  bool known;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    known = timers_.Rearm(id, NowMs() + (delayMs > 0 ? delayMs : 0), nextSeq_++);
  }
  if (known && !IsLoopThread())
    Wake();
  return known;
}

void Loop::RemoveTimer(TimerId id) {
  std::shared_ptr<TimerCallback> removed;  // released after the mutex
  std::lock_guard<std::mutex> hold(mutex_);
  (void)timers_.Remove(id, &removed);  // removing a timer that is not installed does nothing
}

WatchId Loop::AddFdWatch(int fd, short events, FdCallback callback) {
  WatchId id;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    id = nextWatchId_++;
    watches_[id] = Watch{fd, events, std::make_shared<FdCallback>(std::move(callback))};
  }
  if (!IsLoopThread())
    Wake();
  return id;
}

void Loop::RemoveFdWatch(WatchId id) {
  std::shared_ptr<FdCallback> removed;  // released after the mutex
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = watches_.find(id);
    if (it == watches_.end())
      return;
    removed = std::move(it->second.callback);
    watches_.erase(it);
  }
  if (!IsLoopThread())
    Wake();
}

void Loop::Stop() {
  if (!IsLoopThread()) {
    Post([this] { Stop(); });
    return;
  }
  if (!frames_.empty())
    frames_.back()->stopped = true;
}

void Loop::Run() {
  RunInternal(kForever, false);
}

RunResult Loop::RunFor(int64_t timeoutMs, bool returnAfterSource) {
  return RunInternal(timeoutMs, returnAfterSource);
}

int Loop::RunUntilIdle() {
  TARVEL_CHECK(IsLoopThread());  // a loop runs on its owning thread only
  Frame frame;
  frames_.push_back(&frame);
  int total = 0;
  for (;;) {
    int handled = DispatchReady(INT_MAX, frame);
    total += handled;
    if (frame.stopped)
      break;
    WaitForWork(NowMs());  // a poll with no wait: picks up ready descriptors and wake-ups
    if (handled == 0 && readyWatches_.empty()) {
      std::lock_guard<std::mutex> hold(mutex_);
      int64_t next;
      bool timerDue = timers_.NextDeadline(&next) && next <= NowMs();
      if (posts_.empty() && !timerDue)
        break;
    }
  }
  frames_.pop_back();
  return total;
}

RunResult Loop::RunInternal(int64_t timeoutMs, bool returnAfterSource) {
  TARVEL_CHECK(IsLoopThread());  // a loop runs on its owning thread only
  Frame frame;
  frames_.push_back(&frame);
  const int64_t deadlineMs = timeoutMs < 0 ? kForever : NowMs() + timeoutMs;
  RunResult result;
  for (;;) {
    int handled = DispatchReady(returnAfterSource ? 1 : INT_MAX, frame);
    if (frame.stopped) {
      result = RunResult::kStopped;
      break;
    }
    if (returnAfterSource && handled > 0) {
      result = RunResult::kHandledSource;
      break;
    }
    // Every pass is followed by a poll, also when the pass ran past the deadline (then without
    // waiting): runs shorter than their passes (a busy window drawn slower than its pictures come)
    // would otherwise never read the descriptors, and input would wait for ever.
    WaitForWork(deadlineMs);
    if (deadlineMs != kForever && NowMs() >= deadlineMs) {
      result = RunResult::kTimedOut;
      break;
    }
  }
  frames_.pop_back();
  return result;
}

int Loop::DispatchReady(int limit, const Frame& frame) {
  const int64_t nowMs = NowMs();
  // A run that returns after one source leaves the rest of its pass to the next such run: a new
  // pass, and with it a poll for the descriptors, begins only once every part of the last one is
  // done. Otherwise blocks posted faster than they run (a picture drawn slower than its frames
  // come) would keep input waiting for ever. A run of whole passes starts a pass of its own.
  const bool oneSource = limit == 1;
  uint64_t passSeq = oneSource ? openPassSeq_ : 0;
  if (passSeq == 0) {
    std::lock_guard<std::mutex> hold(mutex_);
    passSeq = nextSeq_;
  }
  openPassSeq_ = passSeq;
  int handled = 0;

  for (;;) {
    if (handled >= limit)
      return handled;
    Task task;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (posts_.empty() || posts_.front().seq >= passSeq)
        break;
      task = std::move(posts_.front().task);
      posts_.pop_front();
    }
    task();
    ++handled;
    if (frame.stopped)
      return handled;
  }

  for (;;) {
    if (handled >= limit)
      return handled;
    TimerId id;
    std::shared_ptr<TimerCallback> callback;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!timers_.TakeDue(nowMs, passSeq, &id, &callback))
        break;
    }
    (*callback)(id);
    ++handled;
    if (frame.stopped)
      return handled;
  }

  while (!readyWatches_.empty()) {
    if (handled >= limit)
      return handled;
    ReadyWatch ready = readyWatches_.front();
    readyWatches_.pop_front();
    int fd;
    std::shared_ptr<FdCallback> callback;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      auto it = watches_.find(ready.id);
      if (it == watches_.end())
        continue;  // removed since the poll
      fd = it->second.fd;
      callback = it->second.callback;
    }
    (*callback)(fd, ready.revents);
    ++handled;
    if (frame.stopped)
      return handled;
  }
  openPassSeq_ = 0;
  return handled;
}

HookId Loop::AddBeforeWaitHook(Task hook) {
  TARVEL_CHECK(IsLoopThread());  // a loop runs on its owning thread only
  const HookId id = nextHookId_++;
  beforeWaitHooks_.emplace_back(id, std::make_shared<Task>(std::move(hook)));
  return id;
}

void Loop::RemoveBeforeWaitHook(HookId id) {
  TARVEL_CHECK(IsLoopThread());  // a loop runs on its owning thread only
  std::erase_if(beforeWaitHooks_, [id](const auto& entry) { return entry.first == id; });
}

void Loop::WaitForWork(int64_t deadlineMs) {
  // A hook may remove hooks (its own included): call a snapshot, each kept alive while it runs.
  if (!beforeWaitHooks_.empty()) {
    auto hooks = beforeWaitHooks_;
    for (const auto& entry : hooks)
      (*entry.second)();
  }
  const int64_t nowMs = NowMs();
  const bool isVirtual = virtualClock_.load(std::memory_order_acquire);
  int64_t waitMs = kForever;
  auto limitTo = [&](int64_t untilMs) {
    int64_t ms = untilMs > nowMs ? untilMs - nowMs : 0;
    // Under the virtual clock only a due time stops the wait; AdvanceClockForTesting wakes it.
    if (isVirtual && ms > 0)
      return;
    if (waitMs == kForever || ms < waitMs)
      waitMs = ms;
  };

  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  fds.push_back(pollfd{wakeFd_, POLLIN, 0});
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!posts_.empty())
      waitMs = 0;
    int64_t nextTimerMs;
    if (timers_.NextDeadline(&nextTimerMs))
      limitTo(nextTimerMs);
    for (const auto& [id, watch] : watches_) {
      fds.push_back(pollfd{watch.fd, watch.events, 0});
      ids.push_back(id);
    }
  }
  if (!readyWatches_.empty())
    waitMs = 0;
  if (deadlineMs != kForever)
    limitTo(deadlineMs);

  int timeout = waitMs == kForever ? -1 : (waitMs > INT_MAX ? INT_MAX : static_cast<int>(waitMs));
  int count = poll(fds.data(), fds.size(), timeout);
  if (count <= 0)
    return;  // time-out, or EINTR: the caller's next pass looks again

  if (fds[0].revents & POLLIN) {
    uint64_t drained;
    ssize_t ignored = read(wakeFd_, &drained, sizeof drained);
    (void)ignored;
  }
  readyWatches_.clear();
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents)
      readyWatches_.push_back(ReadyWatch{ids[i - 1], fds[i].revents});
  }
}

ScopedRestore Loop::UseVirtualClockForTesting(int64_t startMs) {
  virtualNowMs_.store(startMs, std::memory_order_release);
  virtualClock_.store(true, std::memory_order_release);
  Wake();
  return ScopedRestore([this] {
    virtualClock_.store(false, std::memory_order_release);
    Wake();
  });
}

void Loop::AdvanceClockForTesting(int64_t ms) {
  virtualNowMs_.fetch_add(ms, std::memory_order_acq_rel);
  Wake();
}

void Loop::ResetForTesting() {
  std::deque<PostedTask> posts;
  std::map<WatchId, Watch> watches;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    posts.swap(posts_);
    watches.swap(watches_);
    timers_.Clear();
  }
  readyWatches_.clear();
  beforeWaitHooks_.clear();
  virtualClock_.store(false, std::memory_order_release);
}

size_t Loop::InstalledTimerCountForTesting() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return timers_.InstalledCount();
}

Loop& Main() {
  // Never destroyed: worker threads may still post while the process exits.
  static Loop* const loop = new Loop(getpid());
  return *loop;
}

bool IsMainThread() {
  return CurrentThreadId() == ProcessId();
}

}  // namespace runloop
