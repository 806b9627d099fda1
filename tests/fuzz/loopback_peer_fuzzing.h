#pragma once

// A peer on 127.0.0.1 for the fuzz targets whose outside data comes over TCP, as it comes from a
// real server: each connection a client makes gets the next of the input's answers, in segments,
// each segment sent once the client has sent its next whole message (a command line, a request)
// or has been quiet for a while, so that a client that reads more than one reply at a time sees
// the bytes as a server sends them.
// After its last segment the peer ends its sending side and reads until the client closes. With a
// TLS context every connection is TLS, as the providers' endpoints are.
// The input's script is cut as fuzz_script.h says.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/fuzz_script.h"

namespace fuzzing {

// The length of the first whole message at the front of `pending`, 0 while it is incomplete.
using MessageEnd = std::function<size_t(const std::string& pending)>;

// A message is a line ending in LF.
inline size_t LineEnd(const std::string& pending) {
  const size_t end = pending.find('\n');
  return end == std::string::npos ? 0 : end + 1;
}

// A message is an HTTP request: its head and as many body bytes as its Content-Length says.
inline size_t HttpRequestEnd(const std::string& pending) {
  const size_t head = pending.find("\r\n\r\n");
  if (head == std::string::npos)
    return 0;
  size_t length = 0;
  for (size_t at = pending.find('\n'); at != std::string::npos && at < head;
       at = pending.find('\n', at + 1)) {
    if (strncasecmp(pending.c_str() + at + 1, "Content-Length:", 15) == 0)
      length = strtoul(pending.c_str() + at + 16, nullptr, 10);
  }
  const size_t end = head + 4 + length;
  return pending.size() >= end ? end : 0;
}

class LoopbackPeer {
 public:
  // `greetFirst`: the first segment of a connection goes out at once (a greeting, a data
  // connection's bytes) instead of after the client's first message. `tls` (may be null) is a
  // server context that stays alive as long as the peer.
  LoopbackPeer(bool greetFirst, MessageEnd messageEnd, SSL_CTX* tls = nullptr)
      : greetFirst_(greetFirst), messageEnd_(std::move(messageEnd)), tls_(tls) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      abort();
    port_ = ntohs(address.sin_port);
    SetTimeout(listener_, SO_RCVTIMEO, kPollMs);
  }
  ~LoopbackPeer() {
    Stop();
    close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  uint16_t Port() const { return port_; }

  // Answers the connections that come until Stop, the i-th with script[i]; connections past the
  // script are closed at once.
  void Start(std::vector<Segments> script) {
    Stop();
    stop_ = false;
    thread_ = std::thread([this, script = std::move(script)] { Serve(script); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }

 private:
  static constexpr int kPollMs = 5;
  // A client silent this long waits for the peer.
  static constexpr int kQuietMs = 50;
  // The longest a TLS handshake is waited for.
  static constexpr int kClientLimitMs = 20000;

  static void SetTimeout(int fd, int option, int ms) {
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit);
  }

  void Serve(const std::vector<Segments>& script) {
    for (size_t next = 0; !stop_;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        continue;  // the listener's receive time-out: look at the stop flag again
      if (next < script.size())
        Answer(fd, script[next++]);
      close(fd);
    }
  }

  // One connection's conversation.
  void Answer(int fd, const Segments& segments) {
    SetTimeout(fd, SO_RCVTIMEO, kPollMs);
    SetTimeout(fd, SO_SNDTIMEO, 2000);
    SSL* ssl = nullptr;
    if (tls_) {
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      bool accepted = false;
      for (int waited = 0; !stop_ && waited < kClientLimitMs && !accepted; waited += kPollMs) {
        const int r = SSL_accept(ssl);
        accepted = r == 1;
        if (!accepted && SSL_get_error(ssl, r) != SSL_ERROR_WANT_READ)
          break;
      }
      if (!accepted) {
        SSL_free(ssl);
        return;
      }
    }
    std::string pending;
    bool open = true;
    for (size_t i = 0; i < segments.size() && open; ++i) {
      if (i > 0 || !greetFirst_)
        open = AwaitMessage(fd, ssl, &pending);
      if (open)
        open = SendAll(fd, ssl, segments[i]);
    }
    if (ssl) {
      SSL_shutdown(ssl);
    }
    shutdown(fd, SHUT_WR);
    // Read until the client closes, so that what it still sends never meets a closed socket.
    while (open && !stop_) {
      char buffer[4096];
      const int got = Receive(fd, ssl, buffer, sizeof buffer);
      open = got != 0;
    }
    if (ssl)
      SSL_free(ssl);
  }

  // Reads until `pending` starts with a whole message and drops it, or until the client has been
  // quiet for kQuietMs: it then waits for more of a reply (a script may cut one anywhere), and the
  // next segment goes out unasked, as a server may send. False when the client closed first.
  bool AwaitMessage(int fd, SSL* ssl, std::string* pending) {
    for (int quiet = 0; !stop_ && quiet < kQuietMs;) {
      if (const size_t end = messageEnd_(*pending)) {
        pending->erase(0, end);
        return true;
      }
      char buffer[4096];
      const int got = Receive(fd, ssl, buffer, sizeof buffer);
      if (got == 0)
        return false;
      if (got < 0) {
        quiet += kPollMs;
      } else {
        pending->append(buffer, size_t(got));
        quiet = 0;
      }
    }
    return !stop_;
  }

  // Bytes received (at least 1), -1 when none came within the poll time, 0 when the connection
  // ended or failed.
  static int Receive(int fd, SSL* ssl, char* buffer, size_t size) {
    if (ssl) {
      const int got = SSL_read(ssl, buffer, int(size));
      if (got > 0)
        return got;
      const int error = SSL_get_error(ssl, got);
      return error == SSL_ERROR_WANT_READ || (error == SSL_ERROR_SYSCALL && errno == EAGAIN) ? -1
                                                                                             : 0;
    }
    const ssize_t got = recv(fd, buffer, size, 0);
    if (got > 0)
      return int(got);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : 0;
  }

  static bool SendAll(int fd, SSL* ssl, const std::string& bytes) {
    if (bytes.empty())
      return true;
    if (ssl)
      return SSL_write(ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      done += size_t(n);
    }
    return true;
  }

  bool greetFirst_;
  MessageEnd messageEnd_;
  SSL_CTX* tls_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{true};
  std::thread thread_;
};

}  // namespace fuzzing
