/*
 * Hands pages to the user's browser and takes the browser's redirect back on a small loopback HTTP
 * listener. A request travels from Accept to ReadFrom, which gathers bytes until ReadRequestHead
 * gives a verdict, and then to Navigate, where the policy delegate decides the answer. The run
 * loop calls Accept and ReadFrom through descriptor watches. Every connection ends in Drop, which
 * destroys it, so no code may touch a connection after that call.
 */
#include "platform/appkit/web_view.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/web_address.h"
#include "platform/system/workspace.h"

namespace appkit {

namespace {

// A request head larger than this is refused; more connections than this wait in the backlog.
constexpr size_t kMaxRequestBytes = 16384;
constexpr size_t kMaxConnections = 8;
constexpr char kDonePage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvel</title></head>"
    "<body><p>You can close this page and return to Tarvel.</p></body></html>";

// MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that would end
// the process.
void SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t done = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (done <= 0)
      return;
    sent += size_t(done);
  }
}

// Content-Length counts the body's bytes, and the connection closes after each answer, so one
// connection carries one request.
std::string Response(int status, const char* reason, const std::string& body) {
  return "HTTP/1.0 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// Held through a unique_ptr, so its address stays the same while the vector grows; the watch
// callback keeps a raw pointer to it.
struct WebView::Connection {
  int fd = -1;
  runloop::WatchId watch{};
  std::string received;
};

WebView::WebView(const gfx::Rect& frame) : View(frame) {}

WebView::~WebView() {
  StopListening();
}

void WebView::LoadRequest(const std::string& url) {
  APPKIT_CHECK_MAIN_THREAD();
  WebAddress address;
  // Parsing comes before the policy, so the delegate is asked only about absolute URLs.
  if (!ParseWebAddress(url, address))
    return;
  if (policyDelegate_ && !policyDelegate_->DecidePolicyForNavigation(*this, url))
    return;
  mainFrameUrl_ = url;
  (void)sys::OpenUrl(url.c_str());
}

std::string WebView::ListenForRedirects(const std::string& url) {
  APPKIT_CHECK_MAIN_THREAD();
  // The earlier listener goes first, so a call with the same port does not collide with it.
  StopListening();
  WebAddress address;
  // Any host but a loopback one is refused, which keeps the listener out of reach of the network.
  if (!ParseWebAddress(url, address) || address.scheme != "http" || !IsLoopbackHost(address.host))
    return std::string();
  const bool ipv6 = address.host == "::1";
  // An address without a port would name port 80; the listener then takes a free port.
  const int port = address.portGiven ? address.port : 0;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *in4;
  }
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return std::string();
  // getsockname reads the address back into storage, as port 0 lets the system pick a port that is
  // known only after bind.
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      listen(fd, static_cast<int>(kMaxConnections)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    close(fd);
    return std::string();
  }
  const int bound = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                               : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  listener_ = fd;
  listenerWatch_ = runloop::Main().AddFdWatch(fd, POLLIN, [this](int, short) { Accept(); });
  listenOrigin_ =
      "http://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(bound);
  return listenOrigin_ + (address.path == "/" ? std::string() : address.path);
}

void WebView::StopListening() {
  // Drop erases the connection from the vector, so each turn takes the last one until none is
  // left.
  while (!connections_.empty())
    Drop(*connections_.back());
  if (listener_ >= 0) {
    // The watch goes before the descriptor is closed, since the system may give the same number to
    // the next file opened.
    runloop::Main().RemoveFdWatch(listenerWatch_);
    close(listener_);
    listener_ = -1;
  }
  listenOrigin_.clear();
}

void WebView::Accept() {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0)
    return;
  // With eight connections open, a further one is accepted and closed at once without an answer.
  if (connections_.size() >= kMaxConnections) {
    close(fd);
    return;
  }
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  Connection* raw = connection.get();
  connection->watch =
      runloop::Main().AddFdWatch(fd, POLLIN, [this, raw](int, short) { ReadFrom(*raw); });
  connections_.push_back(std::move(connection));
}

// Looks at all bytes received so far on each call and keeps no state, so it can be called again
// whenever more arrive. Only the request line is read; the other header lines just have to end.
RequestHead ReadRequestHead(const std::string& received, std::string* target) {
  target->clear();
  const size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos)
    return received.size() > kMaxRequestBytes ? RequestHead::kTooLarge : RequestHead::kIncomplete;
  // "GET <origin-form target> HTTP/1.x"
  const std::string line = received.substr(0, received.find("\r\n"));
  const size_t first = line.find(' ');
  // Without a first space there is no second one either, and npos is passed on for the check
  // below.
  const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  const std::string method = line.substr(0, first);
  if (method != "GET" || second == std::string::npos)
    return RequestHead::kBad;
  *target = line.substr(first + 1, second - first - 1);
  // A bare line feed or another control character would carry the rest of the head into the
  // target.
  const bool control = std::any_of(target->begin(), target->end(), [](char c) {
    return static_cast<unsigned char>(c) < ' ' || c == 0x7F;
  });
  // The target must begin with "/", because Navigate appends it directly to the listener's origin.
  if (target->empty() || (*target)[0] != '/' || control) {
    target->clear();
    return RequestHead::kBad;
  }
  return RequestHead::kTarget;
}

void WebView::ReadFrom(Connection& connection) {
  char buffer[2048];
  const ssize_t got = recv(connection.fd, buffer, sizeof buffer, 0);
  // Nothing to read yet or an interrupted call: the watch calls again.
  if (got < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  // Zero means that the browser closed its side, a negative value that the connection failed; both
  // end it.
  if (got <= 0) {
    Drop(connection);
    return;
  }
  // A head may arrive in several pieces, so the bytes are joined before they are examined.
  connection.received.append(buffer, size_t(got));
  std::string target;
  switch (ReadRequestHead(connection.received, &target)) {
    case RequestHead::kIncomplete:
      return;
    case RequestHead::kTooLarge:
      SendAll(connection.fd, Response(431, "Request Header Fields Too Large", ""));
      Drop(connection);
      return;
    case RequestHead::kBad:
      SendAll(connection.fd, Response(400, "Bad Request", ""));
      Drop(connection);
      return;
    case RequestHead::kTarget:
      break;
  }
  Navigate(connection, target);
}

void WebView::Navigate(Connection& connection, const std::string& target) {
  // The URL is built from our own listening address, never from the request's Host header.
  const std::string url = listenOrigin_ + target;
  // The descriptor is copied before the policy runs, because the connection may be destroyed
  // during that call.
  const int fd = connection.fd;
  const bool used = !policyDelegate_ || policyDelegate_->DecidePolicyForNavigation(*this, url);
  // The policy may have stopped the listener; the connection is then gone already.
  for (const auto& open : connections_) {
    // Compares addresses only, without reading through the reference, which may no longer be valid
    // here.
    if (open.get() == &connection) {
      SendAll(fd, used ? Response(404, "Not Found", "") : Response(200, "OK", kDonePage));
      Drop(connection);
      // Drop has changed the vector under this loop, so the loop must not go on.
      return;
    }
  }
}

void WebView::Drop(Connection& connection) {
  runloop::Main().RemoveFdWatch(connection.watch);
  close(connection.fd);
  connections_.erase(std::find_if(connections_.begin(), connections_.end(),
                                  [&](const auto& open) { return open.get() == &connection; }));
}

}  // namespace appkit
