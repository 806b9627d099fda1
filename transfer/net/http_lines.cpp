/*
 * Reads one line of an HTTP exchange from a bare descriptor or a NetSocket, into a string that
 * grows or a bounded text. Each reader pairs a source of pieces with an appender and hands both to
 * Connection::ReadPieces, which runs them under one time-out.
 */
#include "transfer/net/http_lines.h"

#include "core/net/connection.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/plain_tcp.h"

namespace {

constexpr char kLineFeed[] = "\n";

auto DescriptorPieces(LWaitInterface* wait, int fd) {
  // Waits for `leftMs`, not the full time-out, so that a trickled line can't renew its time with
  // each piece.
  return [=](char* piece, size_t size, size_t* count, uint32_t leftMs) {
    return TcpReceiveUntil(wait, fd, piece, size, count, kLineFeed, leftMs);
  };
}

auto SocketPieces(LWaitInterface* wait, NetSocket* socket) {
  return [=](char* piece, size_t size, size_t* count, uint32_t leftMs) {
    return socket->ReceiveUntil(wait, piece, size, count, kLineFeed, leftMs);
  };
}

auto GrowingAppender(LLongString* line) {
  // Emptied once, when the appender is made, so the pieces of one line add up but an earlier line
  // is gone.
  line->Empty();
  return [line](const char* bytes, uint64_t count) {
    (void)Connection::AppendGrowing(line, bytes, count);
  };
}

auto BoundedAppender(BoundedText* line) {
  // Unlike GrowingAppender this does not empty `line`: characters are pushed after what it already
  // holds.
  return [line](const char* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
      line->PushChar(bytes[i]);
  };
}

}  // namespace

int HttpReadLine(LWaitInterface* wait, int fd, LLongString* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(DescriptorPieces(wait, fd), GrowingAppender(line), timeoutMs);
}

int HttpReadLineInto(LWaitInterface* wait, int fd, BoundedText* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(DescriptorPieces(wait, fd), BoundedAppender(line), timeoutMs);
}

int SocketReadLine(LWaitInterface* wait, NetSocket* socket, LLongString* line, uint32_t timeoutMs) {
  return Connection::ReadPieces(SocketPieces(wait, socket), GrowingAppender(line), timeoutMs);
}

int SocketReadLineInto(LWaitInterface* wait,
                       NetSocket* socket,
                       BoundedText* line,
                       uint32_t timeoutMs) {
  return Connection::ReadPieces(SocketPieces(wait, socket), BoundedAppender(line), timeoutMs);
}
