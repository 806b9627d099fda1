#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// For tests: a tiny HTTP server on 127.0.0.1 with a free port, answering each request (GET, or a
// POST whose body it reads by its Content-Length) from a table of paths (404 for the others),
// counting the requests per path and keeping each request's bytes. One connection at a time,
// closed after each reply. Stops when destroyed.
class LoopbackHttpServerForTesting {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string location;          // sent as "Location" when not empty
    long long contentLength = -1;  // announced length; -1: the body's own length
    // When above 0: the body goes one byte at a time with this pause after each byte (a slow
    // server), until the client hangs up.
    int pauseMicrosecondsPerByte = 0;
  };

  LoopbackHttpServerForTesting() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(stop_) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~LoopbackHttpServerForTesting() {
    if (thread_.joinable()) {
      (void)!write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0)
        close(fd);
    }
  }

  void Serve(const std::string& path, const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = reply;
  }
  // "127.0.0.1:<port>"
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  int RequestCount(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_[path];
  }
  // Every request received so far, head and body, in arrival order.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int TotalRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : counts_)
      total += count;
    return total;
  }

 private:
  void Loop() {
    for (;;) {
      pollfd watch[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(watch, 2, -1) < 0)
        continue;
      if (watch[1].revents)
        return;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        Answer(connection);
        close(connection);
      }
    }
  }

  void Answer(int connection) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0)
        return;
      request.append(buffer, size_t(got));
    }
    const size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos)
      return;
    const size_t lengthAt = request.find("\r\nContent-Length: ");
    if (lengthAt != std::string::npos && lengthAt < headEnd) {
      const size_t bodyLength = std::stoul(request.substr(lengthAt + 18));
      while (request.size() < headEnd + 4 + bodyLength) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
          return;
        request.append(buffer, size_t(got));
      }
    }
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++counts_[path];
      requests_.push_back(request);
      auto found = replies_.find(path);
      if (found != replies_.end())
        reply = found->second;
      else
        reply = Reply{404, "not here", "", -1};
    }
    std::string response = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\n";
    if (!reply.location.empty())
      response += "Location: " + reply.location + "\r\n";
    const long long length =
        reply.contentLength >= 0 ? reply.contentLength : (long long)reply.body.size();
    response += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    if (reply.pauseMicrosecondsPerByte <= 0) {
      SendAll(connection, response + reply.body);
      return;
    }
    if (!SendAll(connection, response))
      return;
    for (char byte : reply.body) {
      if (!SendAll(connection, std::string(1, byte)))
        return;
      usleep(useconds_t(reply.pauseMicrosecondsPerByte));
    }
  }

  static bool SendAll(int connection, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t done = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (done <= 0)
        return false;
      sent += size_t(done);
    }
    return true;
  }

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> counts_;
  std::vector<std::string> requests_;
};
