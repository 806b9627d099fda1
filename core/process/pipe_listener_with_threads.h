#pragma once

#include <condition_variable>
#include <mutex>

#include "core/process/pipe_listener.h"
#include "core/threads/detached_thread.h"

// A pipe listener that serves every connection on a thread of its own. T is an LDetachedThread
// whose constructor takes the connection's descriptor over (`explicit T(int fd)`) and closes it
// when the thread object is destroyed. Each new T is listed at the head of `threads` and started
// detached at priority 20; it deletes itself when its run ends. The owner ends everything with
// StopAll before destroying the listener.
template <typename T>
class LPipeListenerWithThreads : public LPipeListener {
 public:
  ~LPipeListenerWithThreads() override { StopAll(); }

  void OnConnection(int* fd) override {
    Connection* thread = new Connection(this, *fd);
    *fd = -1;
    threads.Add(thread);
    if (thread->Start(&threads, LThread::kPriorityNormal) == LDetachedThread::kStartFailed) {
      bool listed;
      {
        LAutoLock hold(threads.lock);
        listed = threads.Unlink(thread);
      }
      if (listed)
        delete thread;  // it never ran, so nothing else will free it
    }
  }

  // Stops the listener, then every connection thread, and returns once each connection object
  // has been destroyed, also those that ended on their own meanwhile and delete themselves.
  void StopAll() {
    StopAndWait();
    LDetachedThread::StopAll(&threads);
    std::unique_lock<std::mutex> hold(liveMutex_);
    allGone_.wait(hold, [this] { return liveConnections_ == 0; });
  }

  LDetachedThreadRegistry threads;

 private:
  // Counts a connection from before its T is made until after its T is destroyed: as the first
  // base of Connection it is built first and destroyed last.
  class LiveToken {
   public:
    explicit LiveToken(LPipeListenerWithThreads* owner) : owner_(owner) {
      std::lock_guard<std::mutex> hold(owner_->liveMutex_);
      ++owner_->liveConnections_;
    }
    ~LiveToken() {
      std::lock_guard<std::mutex> hold(owner_->liveMutex_);
      if (--owner_->liveConnections_ == 0)
        owner_->allGone_.notify_all();
    }

   private:
    LPipeListenerWithThreads* owner_;
  };

  class Connection final : private LiveToken, public T {
   public:
    Connection(LPipeListenerWithThreads* owner, int fd) : LiveToken(owner), T(fd) {}
  };

  std::mutex liveMutex_;
  std::condition_variable allGone_;
  int liveConnections_ = 0;
};
