#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_listener_for_testing.h"

namespace tarvel::test {

// An FTP peer on 127.0.0.1 that misbehaves on purpose, for the steps a real server never stalls
// at (any protocol of reply lines, SMTP too). Every connection plays the same script: the first of
// `replies` at once, the next one after each command line, and once they are spent it reads on and
// never answers, or (kHangUp) closes the connection at the next command line. With no replies it
// never even greets (the default). A connection stays open until the client closes it, HangUp, or
// the peer's end. Every command line received on any connection is kept (Received), once its reply
// (if any) has gone out. Its own threads accept and serve; the test's threads may ask it anything.
class ScriptedFtpPeerForTesting {
 public:
  enum class WhenSpent { kStaySilent, kHangUp };

  explicit ScriptedFtpPeerForTesting(std::vector<std::string> replies = {},
                                     WhenSpent whenSpent = WhenSpent::kStaySilent)
      : replies_(std::move(replies)), whenSpent_(whenSpent), acceptor_([this] { Accept(); }) {}
  ~ScriptedFtpPeerForTesting() {
    ending_.store(true);
    HangUp();
    // Accept blocks: a connection of our own releases it.
    const int wake = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = listener_.Address();
    (void)connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    acceptor_.join();
    close(wake);
    for (Connection& connection : connections_) {
      connection.server.join();
      close(connection.fd);
    }
  }
  ScriptedFtpPeerForTesting(const ScriptedFtpPeerForTesting&) = delete;
  ScriptedFtpPeerForTesting& operator=(const ScriptedFtpPeerForTesting&) = delete;

  std::string HostPort() const { return listener_.HostPort(); }
  // Whether a connection came.
  bool Accepted() const { return accepted_.load(); }
  // Whether a command line received begins with `prefix`.
  bool Received(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& line : commands_) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    return false;
  }
  // Ends every connection so far: a client still reading sees the end.
  void HangUp() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const Connection& connection : connections_)
      shutdown(connection.fd, SHUT_RDWR);
  }

 private:
  struct Connection {
    int fd;
    std::thread server;
  };

  void Accept() {
    for (;;) {
      const int fd = listener_.Accept();
      if (fd < 0 || ending_.load()) {
        if (fd >= 0)
          close(fd);
        return;
      }
      accepted_.store(true);
      std::lock_guard<std::mutex> hold(mutex_);
      connections_.push_back({fd, std::thread([this, fd] { Serve(fd); })});
    }
  }
  void Send(int fd, size_t* next) {
    if (*next >= replies_.size())
      return;
    const std::string line = replies_[(*next)++] + "\r\n";
    (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  }
  // Plays the script on one connection until the client or HangUp ends it, or the peer ends.
  void Serve(int fd) {
    size_t next = 0;
    Send(fd, &next);
    std::string pending;
    while (!ending_.load()) {
      pollfd watch = {fd, POLLIN, 0};
      if (poll(&watch, 1, kPollMs) <= 0)
        continue;
      char bytes[512];
      const ssize_t got = read(fd, bytes, sizeof bytes);
      if (got <= 0)
        return;
      pending.append(bytes, size_t(got));
      for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        const bool hangUp = whenSpent_ == WhenSpent::kHangUp && next >= replies_.size();
        Send(fd, &next);
        std::lock_guard<std::mutex> hold(mutex_);
        commands_.push_back(pending.substr(0, end));
        pending.erase(0, end + 2);
        if (hangUp) {
          shutdown(fd, SHUT_RDWR);
          return;
        }
      }
    }
  }

  // How often a silent connection looks at whether the peer is ending.
  static constexpr int kPollMs = 20;

  LoopbackListenerForTesting listener_;
  const std::vector<std::string> replies_;
  const WhenSpent whenSpent_;
  std::atomic<bool> ending_{false};
  std::atomic<bool> accepted_{false};
  std::mutex mutex_;
  std::vector<Connection> connections_;
  std::vector<std::string> commands_;
  std::thread acceptor_;
};

}  // namespace tarvel::test
