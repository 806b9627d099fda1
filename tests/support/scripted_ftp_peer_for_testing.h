#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener_for_testing.h"

namespace tarvel::test {

// An FTP peer on 127.0.0.1 that misbehaves on purpose, for the steps a real server never stalls
// at: it accepts one connection, sends the first of `replies` at once and the next one after each
// command line, and once they are spent reads on and never answers. With no replies it never even
// greets. Every command line it received is kept (Received). Its thread ends when it is
// destroyed.
class ScriptedFtpPeerForTesting {
 public:
  explicit ScriptedFtpPeerForTesting(std::vector<std::string> replies)
      : replies_(std::move(replies)), thread_([this] { Serve(); }) {}
  ~ScriptedFtpPeerForTesting() {
    done_.store(true);
    if (!accepted_.load()) {
      // Accept blocks: a connection of our own releases it.
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in address = listener_.Address();
      (void)connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      thread_.join();
      close(fd);
    } else {
      thread_.join();
    }
  }
  ScriptedFtpPeerForTesting(const ScriptedFtpPeerForTesting&) = delete;
  ScriptedFtpPeerForTesting& operator=(const ScriptedFtpPeerForTesting&) = delete;

  std::string HostPort() const { return listener_.HostPort(); }
  // Whether a command line received begins with `prefix`.
  bool Received(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& line : commands_) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    return false;
  }

 private:
  void Send(int fd, size_t* next) {
    if (*next >= replies_.size())
      return;
    const std::string line = replies_[(*next)++] + "\r\n";
    (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  }
  void Serve() {
    const int fd = listener_.Accept();
    accepted_.store(true);
    size_t next = 0;
    if (replies_.empty()) {
      while (!done_.load())
        (void)poll(nullptr, 0, 20);
    } else {
      Send(fd, &next);
    }
    std::string pending;
    while (fd >= 0 && !done_.load()) {
      pollfd watch = {fd, POLLIN, 0};
      if (poll(&watch, 1, 20) <= 0)
        continue;
      char bytes[512];
      const ssize_t got = read(fd, bytes, sizeof bytes);
      if (got <= 0)
        break;
      pending.append(bytes, size_t(got));
      for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        {
          std::lock_guard<std::mutex> hold(mutex_);
          commands_.push_back(pending.substr(0, end));
        }
        pending.erase(0, end + 2);
        Send(fd, &next);
      }
    }
    if (fd >= 0)
      close(fd);
  }

  LoopbackListenerForTesting listener_;
  const std::vector<std::string> replies_;
  std::atomic<bool> done_{false};
  std::atomic<bool> accepted_{false};
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace tarvel::test
