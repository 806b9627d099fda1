#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/net/connection.h"
#include "core/net/network_services.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/http_client.h"
#include "transfer/net/http_timeouts.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_network_services.h"

// TLS against real peers on the loopback: openssl s_server and python3's ssl, with certificates
// that the test CA signs at test time.

namespace {

using namespace tarvel::test;

class TlsConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificates_.Make(TempHome()));
    trust_ = TrustCaForTesting(certificates_.caFile);
  }
  // HttpsConnect to `host` at the port of `server`.
  int ConnectTo(const OpenSslServerForTesting& server, const char* host = "localhost") {
    EXPECT_NE(0, server.Port());
    NetSocket socket;
    const std::string hostPort = std::string(host) + ":" + std::to_string(server.Port());
    const int result = HttpsConnect(nullptr, &socket, hostPort.c_str(), kPatientMsForTesting);
    EXPECT_EQ(result == 0, socket.IsTls() && socket.IsOpen());
    return result;
  }

  TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
};

TEST_F(TlsConnectionTest, OnlyAVerifiedPeerOfTheRightNameIsAccepted) {
  OpenSslServerForTesting right(certificates_.host);
  EXPECT_EQ(0, ConnectTo(right));
  EXPECT_EQ(0, ConnectTo(right, "127.0.0.1"));  // the address the certificate names
  OpenSslServerForTesting wrongName(certificates_.wrongHost);
  EXPECT_EQ(2, ConnectTo(wrongName));
  OpenSslServerForTesting untrusted(certificates_.untrusted);
  EXPECT_EQ(2, ConnectTo(untrusted));
  OpenSslServerForTesting expired(certificates_.expired);
  EXPECT_EQ(2, ConnectTo(expired));

  // The test CA is trusted only while the setting names it.
  trust_.Restore();
  EXPECT_EQ(2, ConnectTo(right));
}

// Each refused certificate says why, in the socket's message (which names the server) and in its
// fault; a refusal for another reason has none.
TEST_F(TlsConnectionTest, ARefusedCertificateSaysWhy) {
  struct Case {
    const char* name;
    const TestCertificatesForTesting::Pair* pair;
    tls::CertificateFault fault;
    const char* words;
  };
  const Case cases[] = {
      {"untrusted", &certificates_.untrusted, tls::CertificateFault::kUntrustedIssuer,
       "the certificate's issuer is not trusted"},
      {"wrong name", &certificates_.wrongHost, tls::CertificateFault::kNameMismatch,
       "the certificate was issued for another host name"},
      {"expired", &certificates_.expired, tls::CertificateFault::kExpired,
       "the certificate has expired"},
      {"right", &certificates_.host, tls::CertificateFault::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSslServerForTesting server(*c.pair);
    ASSERT_NE(0, server.Port());
    NetSocket socket;
    const std::string hostPort = "localhost:" + std::to_string(server.Port());
    EXPECT_EQ(c.fault == tls::CertificateFault::kNone ? 0 : 2,
              HttpsConnect(nullptr, &socket, hostPort.c_str(), kPatientMsForTesting));
    EXPECT_EQ(c.fault, socket.RefusedCertificate());
    const std::string expected =
        c.words[0]
            ? "The certificate of the server \"localhost\" was refused: " + std::string(c.words) +
                  "."
            : "";
    EXPECT_EQ(expected, socket.RefusedCertificateMessage());
  }
}

// A peer that accepts and then never takes part in the handshake holds the caller until the
// handshake's time-out, or until its wait asks to stop (seen within a poll step).
TEST_F(TlsConnectionTest, AStalledHandshakeEndsAtItsTimeOutOrWhenCancelled) {
  LoopbackListenerForTesting silent;
  {
    NetSocket socket;
    ASSERT_EQ(0, socket.ConnectAddress(nullptr, "127.0.0.1", silent.Address(), 5000));
    EXPECT_EQ(2, socket.StartTls(nullptr, 300));
  }
  // Cancelled from another thread while the handshake waits, with no time-out in reach.
  class CancelledLater : public RecordingWaitForTesting {
   public:
    bool IsCancelled() override { return stop.load(); }
    std::atomic<bool> stop{false};
  } wait;
  NetSocket socket;
  ASSERT_EQ(0, socket.ConnectAddress(nullptr, "127.0.0.1", silent.Address(), 5000));
  std::thread canceller([&wait] {
    usleep(300000);
    wait.stop.store(true);
  });
  EXPECT_EQ(1, socket.StartTls(&wait, kPatientMsForTesting));
  canceller.join();
}

TEST_F(TlsConnectionTest, ProtocolsBelowTls12AreRefused) {
  OpenSslServerForTesting old(certificates_.host, {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"});
  EXPECT_EQ(2, ConnectTo(old));
  OpenSslServerForTesting current(certificates_.host, {"-tls1_2"});
  EXPECT_EQ(0, ConnectTo(current));
}

TEST_F(TlsConnectionTest, APlainOrSilentPeerFailsTheHandshake) {
  // A peer that answers in plain text at once.
  LoopbackListenerForTesting plain;
  std::thread answer([&plain] {
    const int peer = plain.Accept();
    const char reply[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
    (void)!write(peer, reply, sizeof reply - 1);
    char request[512];
    (void)!read(peer, request, sizeof request);
    close(peer);
  });
  NetSocket socket;
  EXPECT_EQ(2, HttpsConnect(nullptr, &socket, plain.HostPort().c_str(), kPatientMsForTesting));
  EXPECT_FALSE(socket.IsOpen());
  answer.join();

  // A peer that accepts and never answers: the handshake ends at its time-out.
  LoopbackListenerForTesting silent;
  HttpTimeouts shortened;
  shortened.handshakeMs = 300;
  const ScopedRestore timeouts = SetHttpTimeoutsForTesting(shortened);
  EXPECT_EQ(2, HttpsConnect(nullptr, &socket, silent.HostPort().c_str(), kPatientMsForTesting));
  EXPECT_FALSE(socket.IsOpen());
}

TEST_F(TlsConnectionTest, LinesComeOneByOneOverTls) {
  PythonHttpPeerForTesting peer(TempHome() + "/peer", &certificates_.host);
  ASSERT_NE(0, peer.Port());
  peer.Serve("/lines", "first\r\nsecond\r\nthird\r\n" + std::string(9000, 'z') + "\r\n");
  NetworkServices::Install(&TransferNetworkServices::Instance());
  NetSocket* socket = nullptr;
  const std::string host = "localhost:" + std::to_string(peer.Port());
  ASSERT_EQ(
      0, NetworkServices::Get().HttpsConnect(nullptr, &socket, host.c_str(), kPatientMsForTesting));
  const std::string request = "GET /lines HTTP/1.0\r\n\r\n";
  ASSERT_EQ(0, NetworkServices::Get().SocketSendAll(nullptr, socket, request.data(), request.size(),
                                                    5000));
  char buffer[64];
  size_t count = 0;
  ASSERT_EQ(
      0, socket->ReceiveUntil(nullptr, buffer, sizeof buffer, &count, "\n", kPatientMsForTesting));
  EXPECT_EQ("first\r\n", std::string(buffer, count));
  ASSERT_EQ(0, NetworkServices::Get().ReceiveUntil(nullptr, socket, buffer, sizeof buffer, &count,
                                                   "\n", kPatientMsForTesting));
  EXPECT_EQ("second\r\n", std::string(buffer, count));
  LLongString line;
  ASSERT_EQ(0, Connection::ReadLine(nullptr, socket, &line, kPatientMsForTesting));
  EXPECT_EQ("third", std::string(line.c_str()));
  line.Empty();
  EXPECT_EQ(2, Connection::ReadLine(nullptr, socket, &line,
                                    kPatientMsForTesting));  // past the line bound
  size_t pending = 0;
  EXPECT_EQ(0, socket->Receive(nullptr, buffer, 0, &pending, kPatientMsForTesting));
  // Then the peer closes without a close alert: an ended session.
  while (socket->Receive(nullptr, buffer, sizeof buffer, &count, kPatientMsForTesting) == 0) {
  }
  EXPECT_EQ(
      2, socket->ReceiveUntil(nullptr, buffer, sizeof buffer, &count, "\n", kPatientMsForTesting));
  NetworkServices::Get().SocketClose(socket);
  NetworkServices::Install(nullptr);
}

}  // namespace
