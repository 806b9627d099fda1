/*
 * Ties a PCM device to the one thread that serves it and lets the owner end that thread while it
 * is blocked in poll. The stop eventfd sits last in the poll set, after the device's own
 * descriptors, so one poll call watches both. Adopt comes first, then StartThread; after
 * StopThread the thread can be started again, after Close a device must be adopted anew.
 */
#include "platform/coreaudio/alsa_pcm_stream.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace coreaudio {

namespace {

void DrainEventFd(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) > 0) {
  }
}

}  // namespace

bool AlsaPcmStream::Adopt(snd_pcm_t* pcm) {
  Close();
  pcm_ = pcm;
  const int descriptors = snd_pcm_poll_descriptors_count(pcm_);
  bool ok = descriptors >= 0;
  if (ok) {
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ok = stopFd_ >= 0;
  }
  if (ok) {
    pollFds_.assign(static_cast<size_t>(descriptors) + 1, pollfd{});
    ok = snd_pcm_poll_descriptors(pcm_, pollFds_.data(), static_cast<unsigned>(descriptors)) ==
         descriptors;
  }
  if (!ok) {
    Close();
    return false;
  }
  pollFds_.back() = pollfd{stopFd_, POLLIN, 0};
  return true;
}

void AlsaPcmStream::Close() {
  // The thread waits on pollFds_ and pcm_, so it has to be joined before either goes.
  StopThread();
  if (pcm_) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  if (stopFd_ >= 0) {
    close(stopFd_);
    stopFd_ = -1;
  }
  pollFds_.clear();
}

bool AlsaPcmStream::StartThread(void* (*entry)(void*), void* argument, const char* name) {
  if (!pcm_ || threadRunning_)
    return false;
  // The stop signal of an earlier run is still counted, as Wait does not read it; left there, it
  // would end the new thread's first Wait at once.
  DrainEventFd(stopFd_);
  stopping_ = false;
  if (pthread_create(&thread_, nullptr, entry, argument) != 0)
    return false;
  pthread_setname_np(thread_, name);
  threadRunning_ = true;
  return true;
}

void AlsaPcmStream::StopThread() {
  if (!threadRunning_)
    return;
  // Set before the eventfd is written, so that a thread woken by it finds Stopping() true.
  stopping_ = true;
  uint64_t one = 1;
  ssize_t written = write(stopFd_, &one, sizeof one);
  (void)written;
  pthread_join(thread_, nullptr);
  threadRunning_ = false;
  // Drop what is still queued: a stopped unit is silent at once.
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

bool AlsaPcmStream::Wait(short events) {
  const unsigned deviceFds = static_cast<unsigned>(pollFds_.size() - 1);
  for (;;) {
    if (stopping_)
      return false;
    for (pollfd& entry : pollFds_)
      entry.revents = 0;
    int ready = poll(pollFds_.data(), pollFds_.size(), -1);
    if (ready < 0)
      continue;  // EINTR
    if (pollFds_.back().revents & POLLIN)
      return false;
    unsigned short revents = 0;
    if (snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), deviceFds, &revents) < 0)
      return true;  // let the transfer report the error
    if (revents & (events | POLLERR))
      return true;
  }
}

}  // namespace coreaudio
