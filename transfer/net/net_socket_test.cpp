/*
 * Runs NetSocket and the plain reading functions against real loopback connections, with the test
 * playing the peer on the accepted descriptor. The scripted waits count how often an operation
 * asks whether to stop, which shows its polling steps without measuring time. Results are compared
 * as numbers: 0 done, 1 cancelled, 2 failed. Within a test the order of sends and reads matters,
 * because each read continues where the one before it stopped in the same stream.
 */
#include "transfer/net/net_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/connection.h"
#include "core/net/network_services.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/plain_tcp.h"
#include "transfer/net/transfer_network_services.h"

namespace {

// Says "cancel" from its `cancelAt`-th question on, counting the questions.
class CancelOnQuestion : public RecordingWaitForTesting {
 public:
  explicit CancelOnQuestion(int cancelAt) : cancelAt_(cancelAt) {}
  // The count goes up before the comparison, so a `cancelAt` of 1 cancels at the very first
  // question.
  bool IsCancelled() override { return ++questions >= cancelAt_; }
  int questions = 0;

 private:
  int cancelAt_;
};

uint32_t Address(const char* dotted) {
  in_addr address{};
  inet_pton(AF_INET, dotted, &address);
  return address.s_addr;
}

// A NetSocket connected to a listener, and the peer's end.
struct ConnectedPair {
  LoopbackListenerForTesting listener;
  NetSocket socket;
  // Stays -1 when the connect fails, which is why the tests assert on it before going on.
  int peer = -1;

  ConnectedPair() {
    if (socket.ConnectAddress(nullptr, "127.0.0.1", listener.Address(),
                              tarvel::test::kPatientMsForTesting) == 0)
      peer = listener.Accept();
  }
  ~ConnectedPair() {
    if (peer >= 0)
      close(peer);
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(ssize_t(bytes.size()), send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
};

TEST(NetSocketConnect, SkipsAnAddressThatRefuses) {
  LoopbackListenerForTesting listener;
  NetAddressList list;
  list.port = uint16_t(listener.Port());
  list.addresses[0] = Address("127.0.0.2");  // nothing listens there
  // Entries are tried in order, so the refusing address has to come first for the skip to be seen.
  list.addresses[1] = Address("127.0.0.1");
  list.count = 2;
  NetSocket socket;
  // The 1234 in the text is not used for connecting: the port comes from the list, and the text
  // only supplies the name "localhost".
  ASSERT_EQ(0, socket.Connect(nullptr, "localhost:1234", list, tarvel::test::kPatientMsForTesting));
  EXPECT_TRUE(socket.IsOpen());
  EXPECT_STREQ("localhost", socket.hostName);

  // Only the refusing address is left now, so the connect runs out of candidates.
  list.count = 1;
  NetSocket refused;
  EXPECT_EQ(2, refused.Connect(nullptr, "x", list, tarvel::test::kPatientMsForTesting));
  EXPECT_FALSE(refused.IsOpen());
  // With an empty list no address is tried, and the result is still a failure, not a success.
  list.count = 0;
  EXPECT_EQ(2, refused.Connect(nullptr, "x", list, tarvel::test::kPatientMsForTesting));

  int fd = -1;
  EXPECT_EQ(0, TcpConnectHostPort(nullptr, &fd, listener.HostPort().c_str(),
                                  tarvel::test::kPatientMsForTesting));
  EXPECT_GE(fd, 0);
  CloseDescriptor(&fd);
  EXPECT_EQ(-1, fd);
}

TEST(NetSocketConnect, CancelWhileTheConnectHangsClosesTheSocket) {
  // A listener that accepts nothing: once its queue is full, further connects hang.
  LoopbackListenerForTesting listener(0);
  // Keeps the filling connections open until the end of the test, so that they go on occupying the
  // queue.
  std::vector<std::unique_ptr<NetSocket>> fillers;
  for (int i = 0; i < 8; ++i) {
    auto filler = std::make_unique<NetSocket>();
    // The short time-out bounds the one connect that finds the queue full; its failure is the sign
    // to stop filling.
    if (filler->ConnectAddress(nullptr, "127.0.0.1", listener.Address(), 400) != 0)
      break;
    fillers.push_back(std::move(filler));
  }
  // If all eight had connected, the connect below would not hang and the test would show nothing.
  ASSERT_LT(fillers.size(), 8u) << "the listener's queue never filled";
  NetAddressList list;
  list.port = uint16_t(listener.Port());
  list.addresses[0] = Address("127.0.0.1");
  list.count = 1;
  NetSocket socket;
  // The first question comes before the address is tried, then one after each empty 200 ms poll:
  // the third question is answered at the second poll step.
  CancelOnQuestion wait(3);
  // The 60 s time-out is far beyond three questions, so the result can only come from the cancel.
  EXPECT_EQ(1, socket.Connect(&wait, "127.0.0.1", list, 60000));
  EXPECT_EQ(3, wait.questions);
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_EQ(-1, socket.descriptor);
}

TEST(NetSocketReceive, ReceiveUntilTakesExactlyOneLine) {
  ConnectedPair pair;
  ASSERT_GE(pair.peer, 0);
  pair.Send("first\r\nsecond\r\nthird\r\n");
  char buffer[64];
  // Starts at 9 to show that a receive of 0 bytes sets the count to 0.
  size_t count = 9;
  EXPECT_EQ(0, pair.socket.Receive(nullptr, buffer, 0, &count, tarvel::test::kPatientMsForTesting));
  EXPECT_EQ(0u, count);
  // All three lines may already be queued; taking more than the first would lose the start of
  // "second" for the next reader.
  ASSERT_EQ(0, pair.socket.ReceiveUntil(nullptr, buffer, sizeof buffer, &count, "\n",
                                        tarvel::test::kPatientMsForTesting));
  EXPECT_EQ("first\r\n", std::string(buffer, count));

  NetworkServices::Install(&TransferNetworkServices::Instance());
  // The same stream is read on through the installed services, which must find the second line
  // whole.
  ASSERT_EQ(
      0, NetworkServices::Get().ReceiveUntil(nullptr, &pair.socket, buffer, sizeof buffer, &count,
                                             "\n", tarvel::test::kPatientMsForTesting));
  EXPECT_EQ("second\r\n", std::string(buffer, count));
  LLongString line;
  ASSERT_EQ(0,
            Connection::ReadLine(nullptr, &pair.socket, &line, tarvel::test::kPatientMsForTesting));
  // ReadLine drops the CR and LF that ReceiveUntil leaves in its bytes.
  EXPECT_EQ("third", std::string(line.c_str()));

  // A line past the bound fails, through the core's reader and the plain one alike.
  pair.Send(std::string(Connection::kMaxLineBytes + 1, 'x') + "\r\n");
  line.Empty();
  EXPECT_EQ(2,
            Connection::ReadLine(nullptr, &pair.socket, &line, tarvel::test::kPatientMsForTesting));
  NetworkServices::Install(nullptr);
  pair.Send(std::string(Connection::kMaxLineBytes + 1, 'y') + "\n");
  EXPECT_EQ(
      2, HttpReadLine(nullptr, pair.socket.descriptor, &line, tarvel::test::kPatientMsForTesting));

  // Closed by the peer: nothing more.
  close(pair.peer);
  pair.peer = -1;
  // Reads off whatever the long lines left in the queue, until the close ends the reading; only
  // then must the receives below fail.
  while (HttpReadLine(nullptr, pair.socket.descriptor, &line, tarvel::test::kPatientMsForTesting) ==
         0) {
  }
  EXPECT_EQ(2, pair.socket.ReceiveUntil(nullptr, buffer, sizeof buffer, &count, "\n",
                                        tarvel::test::kPatientMsForTesting));
  EXPECT_EQ(2, pair.socket.Receive(nullptr, buffer, sizeof buffer, &count,
                                   tarvel::test::kPatientMsForTesting));
}

TEST(NetSocketReceive, SendAllReceiveAllAndCountsSurviveAFailure) {
  ConnectedPair pair;
  ASSERT_GE(pair.peer, 0);
  // Only the first 4096 bytes are sent for real; the whole megabyte is for the cancelled send at
  // the end.
  const std::string big(1 << 20, 'b');
  // The peer reads everything and answers with the first 10 bytes, then closes.
  ASSERT_EQ(0, pair.socket.SendAll(nullptr, big.data(), 4096, tarvel::test::kPatientMsForTesting));
  char head[4096];
  size_t got = 0;
  // TCP may deliver the 4096 bytes in several pieces, so one recv is not enough.
  while (got < sizeof head) {
    const ssize_t n = recv(pair.peer, head + got, sizeof head - got, 0);
    ASSERT_GT(n, 0);
    got += size_t(n);
  }
  pair.Send("0123456789");
  // Everything sent has been read by now, so this close ends the stream in order and the 10 bytes
  // still arrive.
  close(pair.peer);
  pair.peer = -1;
  char buffer[20];
  size_t count = 0;
  // 20 bytes are asked for: the first piece brings 10, the next receive meets the close and fails,
  // and the count keeps the 10.
  EXPECT_EQ(2, pair.socket.ReceiveAllCounted(nullptr, buffer, sizeof buffer, &count,
                                             tarvel::test::kPatientMsForTesting));
  EXPECT_EQ(10u, count);
  RecordingWaitForTesting cancelled;
  cancelled.cancelled = true;
  // The question comes before any sending, so the answer is 1 although the peer has already
  // closed.
  EXPECT_EQ(1, pair.socket.SendAll(&cancelled, big.data(), big.size(),
                                   tarvel::test::kPatientMsForTesting));
}

TEST(PollWait, ReportsATimeOutAfterItsBudget) {
  ConnectedPair pair;
  ASSERT_GE(pair.peer, 0);
  CancelOnQuestion wait(1000);
  // The budget of 400 ms makes two polls of 200 ms, and the limit of 1000 questions is never
  // reached.
  EXPECT_EQ(2, PollWait(&wait, pair.socket.descriptor, 400));
  // One question before the first poll, then one after each empty poll but the last.
  EXPECT_EQ(2, wait.questions);
  CancelOnQuestion cancelling(1);
  // Cancelling wins before the first poll, with the budget untouched.
  EXPECT_EQ(1, PollWait(&cancelling, pair.socket.descriptor, 400));
  // A descriptor of -1 is a failure, and a null wait is accepted.
  EXPECT_EQ(2, PollWait(nullptr, -1, 400));
}

}  // namespace
