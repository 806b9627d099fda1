#include "transfer/net/http_lines.h"

#include "core/net/connection.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/plain_tcp.h"

namespace {

constexpr char kLineFeed[] = "\n";

auto DescriptorPieces(LWaitInterface* wait, int fd, uint32_t timeoutMs) {
  return [=](char* piece, size_t size, size_t* count) {
    return TcpReceiveUntil(wait, fd, piece, size, count, kLineFeed, timeoutMs);
  };
}

auto SocketPieces(LWaitInterface* wait, NetSocket* socket, uint32_t timeoutMs) {
  return [=](char* piece, size_t size, size_t* count) {
    return socket->ReceiveUntil(wait, piece, size, count, kLineFeed, timeoutMs);
  };
}

auto GrowingAppender(LLongString* line) {
  line->Empty();
  return [line](const char* bytes, uint64_t count) {
    (void)Connection::AppendGrowing(line, bytes, count);
  };
}

auto BoundedAppender(BoundedText* line) {
  return [line](const char* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
      line->PushChar(bytes[i]);
  };
}

}  // namespace

int HttpReadLine(LWaitInterface* wait, int fd, LLongString* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(DescriptorPieces(wait, fd, timeoutMs), GrowingAppender(line));
}

int HttpReadLineInto(LWaitInterface* wait, int fd, BoundedText* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(DescriptorPieces(wait, fd, timeoutMs), BoundedAppender(line));
}

int SocketReadLine(LWaitInterface* wait, NetSocket* socket, LLongString* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(SocketPieces(wait, socket, timeoutMs), GrowingAppender(line));
}

int SocketReadLineInto(LWaitInterface* wait,
                       NetSocket* socket,
                       BoundedText* line,
                       uint32_t timeoutMs) {
  return Connection::ReadPieces(SocketPieces(wait, socket, timeoutMs), BoundedAppender(line));
}
