/*
 * Exercises the line readers over a real Unix socket pair, so pieces, empty queues and closes
 * behave as the kernel makes them. SocketPairServices installs itself on construction; a test
 * writes reply bytes to the peer end, and the reader takes them from the other end through
 * ReceiveUntil. The NetSocket argument is null throughout, because the services read their own
 * descriptor instead. The services object has to outlive the reads of its test, as its destructor
 * puts the failing services back.
 */
#include "core/net/connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/threads/default_wait.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// Network services whose ReceiveUntil reads one end of a socket pair as a plain connection does:
// it waits for the socket, peeks, then takes the bytes up to and including the first delimiter.
// Everything else fails.
class SocketPairServices : public NetworkServices {
 public:
  SocketPairServices() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
      ours = ends[0];
      peer = ends[1];
    }
    NetworkServices::Install(this);
  }
  ~SocketPairServices() {
    NetworkServices::Install(nullptr);
    close(ours);
    if (peer >= 0)
      close(peer);
  }
  void Send(const std::string& bytes) {
    // A failed ASSERT_EQ returns from Send only; the test that called it goes on.
    ASSERT_EQ(ssize_t(bytes.size()), write(peer, bytes.data(), bytes.size()));
  }
  void ClosePeer() {
    close(peer);
    // Keeps the destructor from closing the same descriptor number twice.
    peer = -1;
  }

  int ReceiveUntil(LWaitInterface* wait,
                   NetSocket*,
                   char* buffer,
                   size_t size,
                   size_t* count,
                   const char* delimiters,
                   int timeoutMs) override {
    *count = 0;
    if (wait->IsCancelled())
      return 1;
    pollfd watch = {ours, POLLIN, 0};
    // With a time-out of 0, poll returns at once, and an empty queue gives 0 and so the result 2.
    if (poll(&watch, 1, timeoutMs) != 1)
      return 2;
    // Peeking leaves the bytes queued until the delimiter is found. Of the 11 bytes
    // "abc\r\nplain\n" the recv below then takes 5, and "plain\n" waits for the next call.
    const ssize_t got = recv(ours, buffer, size, MSG_PEEK);
    if (got <= 0)
      return 2;
    size_t take = size_t(got);
    for (size_t i = 0; i < size_t(got); ++i) {
      if (strchr(delimiters, buffer[i])) {
        take = i + 1;
        break;
      }
    }
    *count = size_t(recv(ours, buffer, take, 0));
    return 0;
  }
  int DownloadUrlToFile(LWaitInterface*, const char*, const char*, int) override { return 2; }
  int HttpGetToBuffer(LWaitInterface*, const char*, char*, size_t, int) override { return 2; }
  int TcpConnectHostPort(LWaitInterface*, int*, const char*, int) override { return 2; }
  int TcpSendAll(LWaitInterface*, int, const void*, size_t, int) override { return 2; }
  int HttpReadLine(LWaitInterface*, int, LLongString*, int) override { return 2; }
  int FtpUploadTest(LWaitInterface*, const FtpSettings&) override { return 2; }

  int ours = -1;
  int peer = -1;
};

// The tests send everything before they read, so no wait is needed, and ReadPieces never counts a
// line as timed out when its time-out is 0.
constexpr uint32_t kNoWaitMs = 0;

std::string ReadLongLine(int* result) {
  LDefaultWait wait;
  LLongString line;
  // Less than the 1000-byte line below needs, so that line also has to make the string grow.
  EXPECT_TRUE(line.Reserve(260));
  *result = Connection::ReadLine(&wait, nullptr, &line, kNoWaitMs);
  return std::string(line.data, line.length);
}

TEST(Connection, LinesComeBackWithoutTheirEndings) {
  SocketPairServices services;
  // The LF then arrives alone as a second piece, which is empty once stripped and only ends the
  // line.
  const std::string crAtPieceEnd = std::string(47, 'x');  // its CR ends a 48-byte piece
  // Takes 21 pieces: 20 of 48 bytes, then the last 40 with their CR LF.
  const std::string longLine(1000, 'y');
  services.Send("abc\r\nplain\n" + crAtPieceEnd + "\r\n" + longLine + "\r\n\r\nrest");
  int result = -1;
  for (const std::string& expected :
       {std::string("abc"), std::string("plain"), crAtPieceEnd, longLine, std::string()}) {
    EXPECT_EQ(expected, ReadLongLine(&result));
    EXPECT_EQ(0, result);
  }
  // The time-out after some bytes keeps them; before any byte it is a failure.
  EXPECT_EQ("rest", ReadLongLine(&result));
  EXPECT_EQ(0, result);
  EXPECT_EQ("", ReadLongLine(&result));
  EXPECT_EQ(2, result);
  services.Send("tail");
  // Bytes already written stay readable after the close, so "tail" still arrives; the next read
  // finds the end of the stream before any byte.
  services.ClosePeer();
  EXPECT_EQ("tail", ReadLongLine(&result));
  EXPECT_EQ(0, result);
  EXPECT_EQ("", ReadLongLine(&result));
  EXPECT_EQ(2, result);
}

TEST(Connection, BoundedTextKeepsWhatFitsAndConsumesTheWholeLine) {
  SocketPairServices services;
  // The 302 bytes come in six pieces of 48 and one of 14. The 41 characters past the limit of 259
  // are dropped, but they must not show up in the next line.
  services.Send(std::string(300, 'z') + "\r\nnext\n");
  LDefaultWait wait;
  char buffer[260];
  BoundedText line{buffer, 0, 259};
  EXPECT_EQ(0, Connection::ReadLineInto(&wait, nullptr, &line, kNoWaitMs));
  EXPECT_EQ(259u, line.length);
  EXPECT_EQ(std::string(259, 'z'), std::string(buffer, line.length));
  // The reader appends, so the length is set back by hand.
  line.length = 0;
  EXPECT_EQ(0, Connection::ReadLineInto(&wait, nullptr, &line, kNoWaitMs));
  EXPECT_EQ("next", std::string(buffer, line.length));
}

TEST(Connection, CancelStopsAtOnce) {
  SocketPairServices services;
  services.Send("abc\n");
  RecordingWaitForTesting wait;
  // A whole line is waiting, yet the result is 1, because the services look at the cancel flag
  // before the socket.
  wait.cancelled = true;
  char buffer[260];
  BoundedText line{buffer, 0, 259};
  EXPECT_EQ(1, Connection::ReadLineInto(&wait, nullptr, &line, kNoWaitMs));
  EXPECT_EQ(0u, line.length);
}

}  // namespace
