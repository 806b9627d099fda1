#pragma once

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace coreaudio {

// An open ALSA PCM and the thread that serves it (the render thread of an output unit, the
// capture thread of an input unit): the device's poll descriptors with a stop eventfd after them,
// so that the thread's waits end at once when the owner stops it. One owner; Wait and Stopping are
// for the serving thread.
class AlsaPcmStream {
 public:
  AlsaPcmStream() = default;
  AlsaPcmStream(const AlsaPcmStream&) = delete;
  AlsaPcmStream& operator=(const AlsaPcmStream&) = delete;
  ~AlsaPcmStream() { Close(); }

  // Takes over `pcm`, whose parameters are set, and sets up the waits. False when that fails
  // (the device is then closed).
  [[nodiscard]] bool Adopt(snd_pcm_t* pcm);
  // Ends the thread and closes the device.
  void Close();
  snd_pcm_t* Pcm() const { return pcm_; }

  // Starts the serving thread on `entry`, named `name` (at most 15 characters) for debuggers and
  // the process's thread list.
  [[nodiscard]] bool StartThread(void* (*entry)(void*), void* argument, const char* name);
  pthread_t Thread() const { return thread_; }
  // Ends the serving thread, then drops what the device still holds and prepares it again.
  void StopThread();
  bool Stopping() const { return stopping_; }
  // Waits until the device reports `events` (POLLIN or POLLOUT) or an error: true; false when the
  // thread is to stop.
  [[nodiscard]] bool Wait(short events);

 private:
  snd_pcm_t* pcm_ = nullptr;
  int stopFd_ = -1;              // eventfd that ends the thread's waits
  std::vector<pollfd> pollFds_;  // the device's descriptors, then stopFd_
  pthread_t thread_{};
  bool threadRunning_ = false;
  std::atomic<bool> stopping_{false};
};

}  // namespace coreaudio
