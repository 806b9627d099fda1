#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_listener_for_testing.h"

namespace tarvel::test {

// For tests: an FTP server on the loopback that misbehaves on purpose. Each connection gets
// `greeting` (nothing at all when empty); the first command line is answered with `firstReply`
// (nothing when empty); then the connection is held open, silent, until HangUp or the peer goes.
// Its own thread accepts; the test's threads may ask it anything.
class MisbehavingFtpPeerForTesting {
 public:
  MisbehavingFtpPeerForTesting(std::string greeting, std::string firstReply)
      : greeting_(std::move(greeting)), firstReply_(std::move(firstReply)) {
    thread_ = std::thread([this] {
      for (;;) {
        const int peer = listener_.Accept();
        if (peer < 0 || ending_.load()) {
          if (peer >= 0)
            close(peer);
          return;
        }
        accepted_.store(true);
        Play(peer);
        std::lock_guard<std::mutex> hold(mutex_);
        held_.push_back(peer);
      }
    });
  }
  ~MisbehavingFtpPeerForTesting() {
    ending_.store(true);
    HangUp();
    // A connection of our own ends the accept.
    const int wake = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = listener_.Address();
    (void)connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    thread_.join();
    close(wake);
    for (int fd : held_)
      close(fd);
  }
  MisbehavingFtpPeerForTesting(const MisbehavingFtpPeerForTesting&) = delete;
  MisbehavingFtpPeerForTesting& operator=(const MisbehavingFtpPeerForTesting&) = delete;

  std::string HostPort() const { return listener_.HostPort(); }
  // Whether a connection came.
  bool Accepted() const { return accepted_.load(); }
  // Whether a first command was answered with `firstReply`.
  bool FirstCommandAnswered() const { return answered_.load(); }
  // Ends every connection held so far: a client still reading sees the end.
  void HangUp() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int fd : held_)
      shutdown(fd, SHUT_RDWR);
  }

 private:
  void Play(int peer) {
    if (greeting_.empty())
      return;
    (void)!write(peer, greeting_.data(), greeting_.size());
    char command[128] = {};
    for (size_t got = 0; got < sizeof command - 1 && !strstr(command, "\r\n");) {
      const ssize_t n = read(peer, command + got, sizeof command - 1 - got);
      if (n <= 0)
        return;
      got += size_t(n);
    }
    if (firstReply_.empty())
      return;
    (void)!write(peer, firstReply_.data(), firstReply_.size());
    answered_.store(true);
  }

  std::string greeting_;
  std::string firstReply_;
  LoopbackListenerForTesting listener_;
  std::thread thread_;
  std::atomic<bool> ending_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> answered_{false};
  std::mutex mutex_;
  std::vector<int> held_;
};

}  // namespace tarvel::test
