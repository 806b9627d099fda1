/*
 * Runs the FTP client against real and scripted servers on the loopback address and checks three
 * things: what the client returns, which commands the server received, and what the files on both
 * sides hold afterwards. The fixture gives each test an empty server folder, a logging wait and,
 * when TLS is asked for, certificates with a trusted issuer. A usual test fills the server folder,
 * starts a peer in a mode that sets its behaviour, logs on and then calls the client. Time-outs,
 * trusted issuers and the installed network services reach beyond one call, so tests hold restore
 * objects or undo the change at their end.
 */
#include "transfer/ftp/ftp_client.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/net/ftp_test_task.h"
#include "core/net/network_services.h"
#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/ftp/ftp_test_report.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_network_services.h"

namespace tarvel::test {
namespace {

constexpr size_t kTenMegabytes = 10 * 1024 * 1024;

// Bytes that no two positions share by accident: a 64-bit LCG's high byte.
std::string PatternBytes(size_t count, uint64_t seed) {
  // The same count and seed give the same bytes again. Tests use different seeds for download and
  // upload, so one file cannot pass for the other.
  std::string bytes(count, '\0');
  uint64_t state = seed;
  for (char& b : bytes) {
    // The multiplication is meant to overflow; for an unsigned 64-bit number it wraps by
    // definition.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top byte is taken because the low bits of such a generator repeat after very few steps,
    // the lowest one after two.
    b = char(state >> 56);
  }
  return bytes;
}

// A wait that asks to stop once the download's data has begun to flow.
class CancelWhenDownloading : public RecordingWaitForTesting {
 public:
  // Both texts must be in the log: the status line and a progress line for the file. This ties the
  // class to downloads of a file named big.bin.
  bool IsCancelled() override {
    return log.find("Downloading file...") != std::string::npos &&
           log.find("big.bin: ") != std::string::npos;
  }
};

// Time-outs short enough that a silent peer costs a test seconds, not minutes.
FtpTimeouts ShortTimeouts() {
  // Fields not set here, such as connectMs, handshakeMs and keepAliveMs, keep their defaults.
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 3000;
  timeouts.dataReceiveMs = 1500;
  timeouts.listLineMs = 3000;
  timeouts.rawListLineMs = 3000;
  timeouts.trailingDownloadMs = 500;
  return timeouts;
}

// Holds what outlives the peers of a test: the folder they serve, the certificates they point to,
// the trust in the test issuer and the wait that records messages. Peers and sockets are locals of
// each test, so they go first.
class FtpClientTest : public ::testing::Test {
 protected:
  // The server folder is a subfolder of the temporary home, so local files, certificates and peer
  // files beside it are not served.
  void SetUp() override {
    root_ = TempPath("root");
    mkdir(root_.c_str(), 0700);
  }
  // A pyftpdlib peer in `mode` serving root_; fails the test when it does not come up.
  std::unique_ptr<PyFtpPeerForTesting> StartPeer(const std::string& mode = "", bool tls = false) {
    // The certificates are made at the first TLS peer of a test and reused by later ones; an empty
    // caFile marks that they do not exist yet.
    if (tls && certificates_.caFile.empty()) {
      mkdir(TempPath("certs").c_str(), 0700);
      EXPECT_TRUE(certificates_.Make(TempPath("certs")));
      trust_ = TrustCaForTesting(certificates_.caFile);
    }
    auto peer = std::make_unique<PyFtpPeerForTesting>(TempPath("peer"), root_, mode,
                                                      tls ? &certificates_.host : nullptr);
    // An EXPECT, since gtest's ASSERT macros return without a value and this function returns the
    // peer.
    EXPECT_NE(peer->Port(), 0);
    return peer;
  }
  // The default account of these tests. Cases that need a refusal change the password afterwards.
  FtpSettings Settings(const PyFtpPeerForTesting& peer, bool secure = false) {
    FtpSettings settings;
    settings.server.Copy(peer.HostPort().c_str());
    settings.user.Copy("user");
    settings.password.Copy("secret");
    settings.secure = secure;
    return settings;
  }
  // Logs on through the shared wait_, so the messages of the log-on end up in its log with those
  // of later calls.
  int LogOn(NetSocket* socket, const FtpSettings& settings) {
    return FtpClient::Logon(&wait_, socket, settings.server, settings.user, settings.password,
                            settings.secure, settings.implicitTls);
  }
  // Local and Remote turn the same name into two different files: one beside the server's folder,
  // one inside it.
  std::string Local(const std::string& name) { return TempPath(name); }
  std::string Remote(const std::string& name) { return root_ + "/" + name; }

  std::string root_;
  TestCertificatesForTesting certificates_;
  // Held for the whole test, so that the issuer stays trusted for each connection the test makes.
  ScopedRestore trust_;
  // Its log grows over all calls of a test; a test that looks for the absence of a text must clear
  // it between cases.
  RecordingWaitForTesting wait_;
};

// Walks through the client's main calls on one connection, so a reply left unread by one step
// would show up as a wrong answer in the next.
TEST_F(FtpClientTest, PlainLogOnListsTransfersTenMegabytesBothWaysAndRemovesTrees) {
  WriteFileText(Remote("small.txt"), "hello");
  mkdir(Remote("sub").c_str(), 0700);
  const std::string big = PatternBytes(kTenMegabytes, 1);
  WriteFileText(Remote("big.bin"), big);
  auto peer = StartPeer();
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);

  // The raw LIST lines of pyftpdlib parse with the names, sizes and kinds put there.
  FtpReplyLines lines;
  ASSERT_EQ(FtpClient::ListRaw(&wait_, &socket, "LIST\r\n", &lines), kResultDone);
  // Counts the entries recognised: the loop alone would also pass on an empty listing.
  int seen = 0;
  for (const std::string& text : lines.lines) {
    FtpListLine line;
    ASSERT_TRUE(FtpListing::ParseLine(text.c_str(), &line)) << text;
    const std::string name = line.name.c_str();
    if (name == "small.txt" || name == "big.bin") {
      EXPECT_FALSE(line.isDirectory);
      EXPECT_EQ(line.size, int64_t(name == "small.txt" ? 5 : kTenMegabytes));
      ++seen;
    } else {
      EXPECT_EQ(name, "sub");
      EXPECT_TRUE(line.isDirectory);
      ++seen;
    }
  }
  EXPECT_EQ(seen, 3);

  FtpDirListing listing;
  // The upper-case pattern must still find small.txt, and big.bin and sub must be filtered out,
  // which leaves one entry.
  ASSERT_EQ(FtpClient::ListDirectory(&wait_, &socket, "*.TXT", &listing), kResultDone);
  ASSERT_EQ(listing.count, 1u);
  EXPECT_STREQ(listing.Head()->name, "small.txt");
  EXPECT_TRUE(listing.Head()->kindKnown);
  EXPECT_EQ(listing.Head()->size, 5);
  EXPECT_TRUE(listing.Head()->hasTime);

  ASSERT_EQ(FtpClient::Download(&wait_, &socket, "big.bin", Local("big.bin").c_str()), kResultDone);
  // EXPECT_TRUE on the comparison keeps ten megabytes of bytes out of the failure message.
  EXPECT_TRUE(ReadFileText(Local("big.bin")) == big);
  const std::string upload = PatternBytes(kTenMegabytes, 2);
  WriteFileText(Local("up.bin"), upload);
  LShortString reply;
  ASSERT_EQ(FtpClient::Upload(&wait_, &socket, "up.bin", Local("up.bin").c_str(), &reply, false),
            kResultDone);
  EXPECT_TRUE(ReadFileText(Remote("up.bin")) == upload);

  int64_t size = 0;
  EXPECT_EQ(FtpClient::GetSize(&wait_, &socket, "up.bin", &size), kResultDone);
  EXPECT_EQ(size, int64_t(kTenMegabytes));
  uint8_t kind = kFtpKindUnknown;
  EXPECT_EQ(FtpClient::GetEntryKind(&wait_, &socket, "sub", &kind), kResultDone);
  EXPECT_EQ(kind, kFtpKindFolder);
  time_t modified = 0;
  EXPECT_EQ(FtpClient::GetModifiedTime(&wait_, &socket, "small.txt", &modified), kResultDone);
  struct stat info {};
  ASSERT_EQ(stat(Remote("small.txt").c_str(), &info), 0);
  // Equal to the second. GetModifiedTime fills in 0 seconds for a LIST line, so this checks that
  // the time came from a more exact route.
  EXPECT_EQ(modified, info.st_mtime);

  // Two levels with a file on each: a server removes only empty folders, so the inner one must be
  // emptied and removed before the outer.
  mkdir(Remote("tree").c_str(), 0700);
  mkdir(Remote("tree/inner").c_str(), 0700);
  WriteFileText(Remote("tree/a.txt"), "a");
  WriteFileText(Remote("tree/inner/b.txt"), "b");
  EXPECT_EQ(FtpClient::DeleteTree(&wait_, &socket, "tree"), kResultDone);
  EXPECT_NE(access(Remote("tree").c_str(), F_OK), 0);
  LShortString current;
  // Still "/" shows that removing the tree left the connection in the folder where it began.
  EXPECT_EQ(FtpClient::GetCurrentDirectory(&wait_, &socket, &current), kResultDone);
  EXPECT_STREQ(current, "/");
}

// The same transfers with TLS on both connections: AUTH TLS protects the commands, PROT P the
// data.
TEST_F(FtpClientTest, ExplicitTlsWithProtectedDataMovesTenMegabytesBothWays) {
  const std::string big = PatternBytes(kTenMegabytes, 3);
  WriteFileText(Remote("big.bin"), big);
  auto peer = StartPeer("", true);
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer, true)), kResultDone);
  EXPECT_TRUE(socket.IsTls());
  ASSERT_EQ(FtpClient::Download(&wait_, &socket, "big.bin", Local("big.bin").c_str()), kResultDone);
  EXPECT_TRUE(ReadFileText(Local("big.bin")) == big);
  const std::string upload = PatternBytes(kTenMegabytes, 4);
  WriteFileText(Local("up.bin"), upload);
  LShortString reply;
  ASSERT_EQ(FtpClient::Upload(&wait_, &socket, "up.bin", Local("up.bin").c_str(), &reply, false),
            kResultDone);
  // The sizes come first because a cut-off upload then fails with two readable numbers; the
  // comparison below says only true or false.
  EXPECT_EQ(ReadFileText(Remote("up.bin")).size(), upload.size());
  EXPECT_TRUE(ReadFileText(Remote("up.bin")) == upload);
  EXPECT_TRUE(peer->Received("PROT P"));
  // Fails only when the password arrived and no AUTH TLS was received at all.
  EXPECT_FALSE(peer->Received("PASS secret") && !peer->Received("AUTH TLS"));
}

TEST_F(FtpClientTest, KeepAliveNoopsDuringTransfersLeaveTheDataWhole) {
  FtpTimeouts timeouts;
  timeouts.keepAliveMs = 0;  // a NOOP after every block
  // The returned object must be kept in a variable; it holds the changed time-outs for the rest of
  // the test.
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  const std::string bytes = PatternBytes(100000, 9);
  WriteFileText(Remote("a.bin"), bytes);
  WriteFileText(Local("b.bin"), bytes);
  auto peer = StartPeer();
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
  ASSERT_EQ(FtpClient::Download(&wait_, &socket, "a.bin", Local("a.bin").c_str()), kResultDone);
  EXPECT_TRUE(ReadFileText(Local("a.bin")) == bytes);
  LShortString reply;
  ASSERT_EQ(FtpClient::Upload(&wait_, &socket, "b.bin", Local("b.bin").c_str(), &reply, false),
            kResultDone);
  EXPECT_TRUE(ReadFileText(Remote("b.bin")) == bytes);
  EXPECT_TRUE(peer->Received("NOOP"));
  LShortString current;
  // A NOOP reply left unread would be taken for the answer to this command, so the right folder
  // shows that replies and commands are still paired.
  EXPECT_EQ(FtpClient::GetCurrentDirectory(&wait_, &socket, &current), kResultDone);
  EXPECT_STREQ(current, "/");
}

// Implicit TLS starts the handshake directly after connecting, so there is no plain phase and no
// AUTH command to send.
TEST_F(FtpClientTest, ImplicitTlsLogsOnAndLists) {
  WriteFileText(Remote("a.txt"), "a");
  auto peer = StartPeer("implicit", true);
  NetSocket socket;
  FtpSettings settings = Settings(*peer, true);
  settings.implicitTls = true;
  ASSERT_EQ(LogOn(&socket, settings), kResultDone);
  FtpDirListing listing;
  ASSERT_EQ(FtpClient::ListDirectory(&wait_, &socket, "*", &listing), kResultDone);
  ASSERT_EQ(listing.count, 1u);
  EXPECT_STREQ(listing.Head()->name, "a.txt");
  EXPECT_FALSE(peer->Received("AUTH"));
}

TEST_F(FtpClientTest, LogOnCases) {
  {
    SCOPED_TRACE("a refused AUTH TLS sends no user name");
    // Started without a certificate while the settings ask for TLS. The log-on must stop at the
    // refusal instead of going on in plain text.
    auto peer = StartPeer();
    NetSocket socket;
    EXPECT_EQ(LogOn(&socket, Settings(*peer, true)), kResultFailed);
    EXPECT_TRUE(peer->Received("AUTH TLS"));
    EXPECT_FALSE(peer->Received("USER"));
    EXPECT_FALSE(peer->Received("PASS"));
  }
  {
    SCOPED_TRACE("USER answered 230");
    // This peer accepts the user name alone. A 230 after USER completes the log-on, so the
    // password must stay unsent.
    auto peer = StartPeer("user230");
    NetSocket socket;
    EXPECT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    EXPECT_TRUE(peer->Received("USER user"));
    EXPECT_FALSE(peer->Received("PASS"));
  }
  {
    SCOPED_TRACE("a wrong password");
    auto peer = StartPeer();
    NetSocket socket;
    FtpSettings settings = Settings(*peer);
    // The peer knows the user but not this password, so the refusal comes at PASS.
    settings.password.Copy("wrong");
    EXPECT_EQ(LogOn(&socket, settings), kResultFailed);
  }
}

// A server whose certificate is refused is told as such, naming why, and never sees the user name.
TEST_F(FtpClientTest, ARefusedCertificateIsReportedAsSuchBeforeTheUserName) {
  // Made here and not by StartPeer, because each case hands the peer a faulty pair directly. The
  // issuer is trusted all the same, so that the wrong-host and expired cases fail for their own
  // reason.
  mkdir(TempPath("certs").c_str(), 0700);
  ASSERT_TRUE(certificates_.Make(TempPath("certs")));
  trust_ = TrustCaForTesting(certificates_.caFile);
  // Each pair has one defect, matched with the words the message must use for it.
  const std::pair<const TestCertificatesForTesting::Pair*, const char*> cases[] = {
      {&certificates_.untrusted, "the certificate's issuer is not trusted"},
      {&certificates_.wrongHost, "the certificate was issued for another host name"},
      {&certificates_.expired, "the certificate has expired"},
  };
  for (const auto& [pair, words] : cases) {
    SCOPED_TRACE(words);
    PyFtpPeerForTesting peer(TempPath("peer"), root_, "", pair);
    ASSERT_NE(peer.Port(), 0);
    FtpSettings settings = Settings(peer, true);
    // The peer is addressed by name, and the message must quote the server just as it is written
    // in the settings.
    settings.server.Copy(("localhost:" + std::to_string(peer.Port())).c_str());
    NetSocket socket;
    // The wait is shared by the three cases. Without clearing, a text from an earlier case could
    // satisfy or spoil the checks below.
    wait_.log.clear();
    EXPECT_EQ(FtpClient::ConnectAndLogon(&wait_, &socket, settings), kResultFailed);
    EXPECT_NE(wait_.log.find("message:TLS refused: the certificate of server \"" +
                             std::string(settings.server.c_str()) +
                             "\" was refused: " + std::string(words) + ".;"),
              std::string::npos)
        << wait_.log;
    // A certificate problem must not be blamed on the user's name and password.
    EXPECT_EQ(wait_.log.find("user and password"), std::string::npos) << wait_.log;
    EXPECT_FALSE(peer.Received("USER"));
  }
}

// Peers that stall or trickle: a control reply line must arrive whole within its time-out, and a
// TLS handshake that the peer leaves hanging after "234" ends at its time-out or at a cancel.
TEST_F(FtpClientTest, ATricklingGreetingAndAStalledHandshakeEndWithinTheirTimeOuts) {
  FtpTimeouts timeouts = ShortTimeouts();
  // The greeting takes about 19 x 250 ms, or 4750 ms. It overruns the 1500 ms limit for the line,
  // though no single gap between bytes comes near it.
  timeouts.replyLineMs = 1500;
  timeouts.handshakeMs = 1500;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  LoopbackListenerForTesting listener;
  // Tells the trickler to stop sending, so that the join at the end need not wait for the rest of
  // the greeting.
  std::atomic<bool> done{false};
  // The trickler: the 19-byte greeting, a byte every 250 ms (each within the line's time-out, the
  // whole line not).
  std::thread trickler([&] {
    const int trickled = listener.Accept();
    for (char c : std::string("220 Service ready\r\n")) {
      // The client closes its end after giving up. MSG_NOSIGNAL turns the write to a closed
      // connection into an error return; otherwise SIGPIPE would end the test program.
      if (done.load() || send(trickled, &c, 1, MSG_NOSIGNAL) != 1)
        break;
      usleep(250000);
    }
    close(trickled);
  });
  // The staller: a prompt greeting, "234" to AUTH TLS, then nothing.
  ScriptedFtpPeerForTesting staller({"220 ready", "234 go ahead"});
  {
    NetSocket socket;
    // Connects without logging on, so that ReadReply can be called directly with its own limit.
    ASSERT_EQ(socket.ConnectAddress(&wait_, "127.0.0.1", listener.Address(), 5000), kResultDone);
    uint16_t code = 0;
    LShortString text;
    // About six bytes have come when the limit passes. A timer started anew at each byte would let
    // the whole greeting through.
    EXPECT_EQ(FtpClient::ReadReply(&wait_, &socket, timeouts.replyLineMs, &code, &text),
              kResultFailed);
  }
  {
    class CancelledAfterAuth : public RecordingWaitForTesting {
     public:
      explicit CancelledAfterAuth(ScriptedFtpPeerForTesting* peer) : peer_(peer) {}
      // Asked to stop only after the peer answered AUTH TLS: the stop reaches the handshake.
      bool IsCancelled() override { return peer_->Received("AUTH TLS") && ++polls_ > 3; }

     private:
      ScriptedFtpPeerForTesting* peer_;
      // Counts only polls made after AUTH TLS arrived, because the test for the command comes
      // first and stops the expression. The fourth such poll answers true.
      int polls_ = 0;
    } wait(&staller);
    // Raised so far that a time-out cannot be what ends the handshake: the cancel has to.
    timeouts.handshakeMs = kPatientMsForTesting;
    auto patient = SetFtpTimeoutsForTesting(timeouts);
    NetSocket socket;
    const std::string server = staller.HostPort();
    EXPECT_EQ(FtpClient::Logon(&wait, &socket, server.c_str(), "user", "secret", true, false),
              kResultCancelled);
    EXPECT_TRUE(staller.Received("AUTH TLS"));
  }
  // Before the join, so the thread leaves its loop at the next byte. A thread that is still
  // joinable when destroyed ends the program.
  done.store(true);
  trickler.join();
}

// The peer takes the TLS log-on but refuses PROT. The user asked for protection, so the client
// must give up the transfer and not send the data in the clear.
TEST_F(FtpClientTest, RefusedProtectionGivesTheMessageAndNoTransfer) {
  WriteFileText(Remote("a.txt"), "a");
  auto peer = StartPeer("prot534", true);
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer, true)), kResultDone);
  EXPECT_EQ(FtpClient::Download(&wait_, &socket, "a.txt", Local("a.txt").c_str()), kResultFailed);
  EXPECT_NE(wait_.log.find("message:This FTP server does not support the required protected mode "
                           "data transfers for SSL connections.;"),
            std::string::npos);
  // Checked on both sides: no file was asked of the server, and no empty local file was left.
  EXPECT_FALSE(peer->Received("RETR"));
  EXPECT_NE(access(Local("a.txt").c_str(), F_OK), 0);
}

TEST_F(FtpClientTest, PassiveConnectsToTheControlPeerWhateverTheReplyNames) {
  WriteFileText(Remote("a.txt"), "abc");
  auto peer = StartPeer("masquerade");
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
  LShortString address;
  ASSERT_EQ(FtpClient::EnterPassive(&wait_, &socket, &address), kResultDone);
  // rfind with position 0 tests for a prefix. It confirms that the reply really names another
  // address than the one the client is connected to.
  EXPECT_EQ(std::string(address.c_str()).rfind("127.0.0.2:", 0), 0u);
  // The download works all the same, since the data connection goes to the control connection's
  // peer and takes only the port from the reply.
  ASSERT_EQ(FtpClient::Download(&wait_, &socket, "a.txt", Local("a.txt").c_str()), kResultDone);
  EXPECT_EQ(ReadFileText(Local("a.txt")), "abc");
}

TEST_F(FtpClientTest, AppendResumesAtTheRemoteSizeAndA426WithTheWholeFileCounts) {
  const std::string whole = PatternBytes(300000, 5);
  WriteFileText(Local("whole.bin"), whole);
  // The server starts with the first 150000 of 300000 bytes. A resume that sent the file from its
  // beginning would leave 450000 bytes and fail the comparison.
  WriteFileText(Remote("whole.bin"), whole.substr(0, whole.size() / 2));
  {
    auto peer = StartPeer();
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    LShortString reply;
    ASSERT_EQ(
        FtpClient::Upload(&wait_, &socket, "whole.bin", Local("whole.bin").c_str(), &reply, true),
        kResultDone);
    EXPECT_TRUE(ReadFileText(Remote("whole.bin")) == whole);
    // The last argument of Upload asks for appending; it must show as APPE and never as STOR,
    // which would replace the half already there.
    EXPECT_TRUE(peer->Received("APPE whole.bin"));
    EXPECT_FALSE(peer->Received("STOR"));
  }
  {
    // This peer reports 426 for the upload although all the data arrived. The call must still
    // succeed, as the whole file is on the server.
    auto peer = StartPeer("426");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    LShortString reply;
    EXPECT_EQ(
        FtpClient::Upload(&wait_, &socket, "copy.bin", Local("whole.bin").c_str(), &reply, false),
        kResultDone);
    EXPECT_TRUE(ReadFileText(Remote("copy.bin")) == whole);
  }
}

TEST_F(FtpClientTest, FailedDownloadsLeaveTheLocalFileAsItWas) {
  auto restore = SetFtpTimeoutsForTesting(ShortTimeouts());
  WriteFileText(Remote("a.txt"), PatternBytes(5000, 6));
  // The old content is the marker: each failing download below must leave it in place.
  WriteFileText(Local("a.txt"), "before");
  {
    SCOPED_TRACE("a silent data connection");
    // The data connection opens and stays silent, so dataReceiveMs, 1500 here, is what ends the
    // download.
    auto peer = StartPeer("silent");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    EXPECT_EQ(FtpClient::Download(&wait_, &socket, "a.txt", Local("a.txt").c_str()), kResultFailed);
    // Giving up must be told to the server with ABOR, which frees the control connection for
    // further commands.
    EXPECT_TRUE(peer->Received("ABOR"));
    EXPECT_EQ(ReadFileText(Local("a.txt")), "before");
    // With no earlier local file, a failure must not leave one behind, not even an empty or
    // partial one.
    EXPECT_EQ(FtpClient::Download(&wait_, &socket, "new.txt", Local("new.txt").c_str()),
              kResultFailed);
    EXPECT_NE(access(Local("new.txt").c_str(), F_OK), 0);
  }
  {
    SCOPED_TRACE("a download cancelled while the data flows");
    // The name is the one CancelWhenDownloading looks for, and ten megabytes give the cancel time
    // to arrive before the end.
    WriteFileText(Remote("big.bin"), PatternBytes(kTenMegabytes, 8));
    auto peer = StartPeer();
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    CancelWhenDownloading cancelling;
    EXPECT_EQ(FtpClient::Download(&cancelling, &socket, "big.bin", Local("a.txt").c_str()),
              kResultCancelled);
    EXPECT_TRUE(peer->Received("ABOR"));
    EXPECT_EQ(ReadFileText(Local("a.txt")), "before");
    // The connection stays in step: the next command gets its own reply.
    LShortString current;
    // Runs with wait_, because `cancelling` would go on asking to stop.
    EXPECT_EQ(FtpClient::GetCurrentDirectory(&wait_, &socket, &current), kResultDone);
    EXPECT_STREQ(current, "/");
  }
  {
    SCOPED_TRACE("a missing remote file");
    auto peer = StartPeer();
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    LShortString reply;
    EXPECT_EQ(FtpClient::Download(&wait_, &socket, "missing.txt", Local("a.txt").c_str(), &reply),
              kResultFailed);
    // The server's own words must come back through the optional last argument.
    EXPECT_NE(std::string(reply.c_str()).find("No such file"), std::string::npos);
    EXPECT_EQ(ReadFileText(Local("a.txt")), "before");
  }
}

// Each peer here breaks the protocol or never finishes. The client must end within its limits on
// time, lines, entries and depth.
TEST_F(FtpClientTest, HostileServersAreBounded) {
  auto restore = SetFtpTimeoutsForTesting(ShortTimeouts());
  {
    SCOPED_TRACE("a 100 KB reply line");
    auto peer = StartPeer("longline");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    LShortString text;
    uint16_t code = 0;
    EXPECT_EQ(FtpClient::SendCommand(&wait_, &socket, "NOOP\r\n", &text, &code), kResultDone);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(text.Length(), 255u);  // 259 characters of the line, less the code and blank
    // The rest of the long line must have been read and dropped; otherwise it would be taken as
    // the reply to this command.
    LShortString current;
    EXPECT_EQ(FtpClient::GetCurrentDirectory(&wait_, &socket, &current), kResultDone);
    EXPECT_STREQ(current, "/");
  }
  // One FEAT answer for each mode; both must end as a failure, with no more than kMaxLines lines
  // kept.
  for (const char* mode : {"featbound", "featsilent"}) {
    SCOPED_TRACE(mode);
    auto peer = StartPeer(mode);
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    FtpReplyLines lines;
    EXPECT_EQ(FtpClient::ReadMultiLineReply(&wait_, &socket, "FEAT\r\n", &lines), kResultFailed);
    EXPECT_LE(lines.Count(), FtpReplyLines::kMaxLines);
  }
  // Passive replies with a port the client cannot use. The download must stop before RETR, since
  // there is no data connection to receive it.
  for (const char* mode : {"pasv300", "pasv0"}) {
    SCOPED_TRACE(mode);
    WriteFileText(Remote("a.txt"), "a");
    auto peer = StartPeer(mode);
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    EXPECT_EQ(FtpClient::Download(&wait_, &socket, "a.txt", Local("a.txt").c_str()), kResultFailed);
    EXPECT_FALSE(peer->Received("RETR"));
  }
  {
    SCOPED_TRACE("a listing that never ends");
    auto peer = StartPeer("endlesslist");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    FtpDirListing listing;
    EXPECT_EQ(FtpClient::ListDirectory(&wait_, &socket, "*", &listing), kResultFailed);
    // Exactly the maximum: the client fills the listing to its limit, then stops and reports
    // failure, so a cut listing is not mistaken for a full one.
    EXPECT_EQ(listing.count, FtpDirListing::kMaxEntries);
  }
  {
    SCOPED_TRACE("a folder that holds itself");
    auto peer = StartPeer("selflist");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    EXPECT_EQ(FtpClient::DeleteTree(&wait_, &socket, "self"), kResultFailed);
    // Counts how often the client entered the folder. Adding the comparison adds 1 for each
    // matching command and 0 for the others.
    int descents = 0;
    for (const std::string& line : peer->Commands())
      descents += line == "CWD self";
    // The descent goes down to the limit and no further, although the server shows the folder
    // inside itself again at each level.
    EXPECT_EQ(descents, FtpClient::kMaxTreeDepth);
  }
}

TEST_F(FtpClientTest, SizeRoutesGoInOrder) {
  {
    SCOPED_TRACE("MLST 550 is size 0 without SIZE");
    auto peer = StartPeer();
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    // Starts at 7, so the 0 below can only have been written by the call.
    int64_t size = 7;
    EXPECT_EQ(FtpClient::GetSize(&wait_, &socket, "missing.wav", &size), kResultDone);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(peer->Received("MLST missing.wav"));
    // The 550 answer to MLST settles the question, so no second route is asked.
    EXPECT_FALSE(peer->Received("SIZE"));
  }
  {
    SCOPED_TRACE("MLSD of the parent, then LIST");
    WriteFileText(Remote("a.wav"), "12345");
    // This peer offers MLSD but neither MLST nor SIZE, which leaves the two last routes of
    // GetSize.
    auto peer = StartPeer("mlsdonly");
    NetSocket socket;
    ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
    int64_t size = 0;
    EXPECT_EQ(FtpClient::GetSize(&wait_, &socket, "a.wav", &size), kResultDone);
    EXPECT_EQ(size, 5);
    const std::vector<std::string> commands = peer->Commands();
    // Gives the position of the first command equal to `line`, or -1 when it was not sent, so the
    // order of two commands can be compared as numbers.
    auto at = [&commands](const std::string& line) {
      for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] == line)
          return int(i);
      }
      return -1;
    };
    // The path has no folder part, so the parent is empty and the command ends in its blank.
    EXPECT_GE(at("MLSD "), 0);
    // Also fails when LIST was never sent: its position would be -1 and the other at least 0.
    EXPECT_GT(at("LIST a.wav"), at("MLSD "));
    EXPECT_EQ(at("SIZE a.wav"), -1);
  }
}

TEST_F(FtpClientTest, ArgumentsWithLineBreaksSendNothing) {
  WriteFileText(Remote("a.txt"), "a");
  auto peer = StartPeer();
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
  // Taken after the log-on. The same count at the end shows that no command got through, neither
  // the smuggled one nor the part before the break.
  const size_t before = peer->Commands().size();
  EXPECT_EQ(FtpClient::Download(&wait_, &socket, "a.txt\r\nDELE a.txt", Local("x").c_str()),
            kResultFailed);
  // A lone line feed counts as a break too, not just the pair.
  EXPECT_FALSE(FtpClient::ChangeDirectory(&wait_, &socket, "sub\nRMD x"));
  LShortString reply;
  // The local file must exist, so that the upload fails because of the remote name and nothing
  // else.
  WriteFileText(Local("up"), "u");
  EXPECT_EQ(FtpClient::Upload(&wait_, &socket, "b\r\n", Local("up").c_str(), &reply, false),
            kResultFailed);
  EXPECT_EQ(FtpClient::DeleteTree(&wait_, &socket, "x\r\nDELE a.txt"), kResultFailed);
  // The closing line end is correct here; it is the one in the middle that turns one command into
  // two.
  EXPECT_EQ(FtpClient::SendCommand(&wait_, &socket, "DELE a\r\nDELE a.txt\r\n"), kResultFailed);
  EXPECT_EQ(peer->Commands().size(), before);
  EXPECT_EQ(ReadFileText(Remote("a.txt")), "a");
}

TEST_F(FtpClientTest, VsftpdListsAndDownloadsOverProtectedDataByResumingTheSession) {
  // vsftpd refuses a writable root: the root is read-only, its "upload" folder writable by the
  // server's "ftp" user.
  const std::string big = PatternBytes(1000000, 7);
  // Mode 0644 lets the server's own user read the files, since vsftpd does not serve them as the
  // test's user.
  WriteFileText(Remote("big.bin"), big, 0644);
  WriteFileText(Remote("small.txt"), "hello", 0644);
  mkdir(Remote("upload").c_str(), 0755);
  // Giving a folder to another user needs root rights, so this test has to run as root.
  ASSERT_EQ(chown(Remote("upload").c_str(), getpwnam("ftp")->pw_uid, 0), 0);
  // Comes after the files and the upload folder have been made in it.
  ASSERT_EQ(chmod(root_.c_str(), 0555), 0);
  mkdir(TempPath("certs").c_str(), 0700);
  ASSERT_TRUE(certificates_.Make(TempPath("certs")));
  auto trust = TrustCaForTesting(certificates_.caFile);
  VsftpdPeerForTesting peer(TempPath("vsftpd"), root_, certificates_.host);
  ASSERT_NE(peer.Port(), 0);
  NetSocket socket;
  // An anonymous log-on over explicit TLS: the last two arguments ask for TLS and for the AUTH
  // form of it.
  ASSERT_EQ(
      FtpClient::Logon(&wait_, &socket, peer.HostPort().c_str(), "anonymous", "", true, false),
      kResultDone);

  // vsftpd's LIST lines parse with the names, sizes and kinds put there.
  FtpReplyLines lines;
  ASSERT_EQ(FtpClient::ListRaw(&wait_, &socket, "LIST\r\n", &lines), kResultDone);
  // The exact count is asserted first, as the loop below would accept a listing with entries
  // missing.
  ASSERT_EQ(lines.Count(), 3u);
  for (const std::string& text : lines.lines) {
    FtpListLine line;
    ASSERT_TRUE(FtpListing::ParseLine(text.c_str(), &line)) << text;
    const std::string name = line.name.c_str();
    if (name == "upload") {
      EXPECT_TRUE(line.isDirectory);
    } else {
      EXPECT_FALSE(line.isDirectory);
      EXPECT_EQ(line.size, name == "big.bin" ? int64_t(big.size()) : 5) << name;
    }
  }
  ASSERT_EQ(FtpClient::Download(&wait_, &socket, "big.bin", Local("big.bin").c_str()), kResultDone);
  EXPECT_TRUE(ReadFileText(Local("big.bin")) == big);
  // The upload below uses a bare name, so it lands in the one folder where the server may write.
  EXPECT_TRUE(FtpClient::ChangeDirectory(&wait_, &socket, "upload"));
  WriteFileText(Local("up.bin"), big);
  LShortString reply;
  ASSERT_EQ(FtpClient::Upload(&wait_, &socket, "up.bin", Local("up.bin").c_str(), &reply, false),
            kResultDone);
  EXPECT_TRUE(ReadFileText(Remote("upload/up.bin")) == big);
  // Gives the owner write permission again, which removing the folder's content needs.
  chmod(root_.c_str(), 0700);
}

TEST_F(FtpClientTest, TheConnectionTestTaskRunsThroughTheInstalledTransferClient) {
  auto peer = StartPeer();
  mkdir(Remote("in").c_str(), 0700);
  WriteFileText(Remote("in/a.wav"), "a");
  // The task reaches the FTP client through this global entry. It stays set until the test
  // installs nullptr at its end.
  NetworkServices::Install(&TransferNetworkServices::Instance());
  FtpSettings settings = Settings(*peer);
  // The report must show the folder as "/in", so the task has to change into it before it lists
  // and uploads.
  settings.folder.Copy("in");
  {
    FtpTestTask task(&settings);
    RecordingWaitForTesting session;
    task.AttachSession(&session);
    EXPECT_EQ(task.Operation(), kResultDone);
    // Locals are destroyed in reverse order, so the session goes before the task. Detaching first
    // leaves the task without a pointer to a dead object.
    task.AttachSession(nullptr);
    EXPECT_NE(session.log.find("Server \"" + peer->HostPort() + "\" is OK."), std::string::npos);
    EXPECT_NE(session.log.find("Current directory is: /in"), std::string::npos);
    EXPECT_NE(session.log.find("Contains: a.wav"), std::string::npos);
    EXPECT_NE(session.log.find("File uploaded OK."), std::string::npos);
    EXPECT_NE(session.log.find("File deleted OK."), std::string::npos);
    EXPECT_NE(session.log.find("status0:Upload test..."), std::string::npos);
    // The upload test writes a file of its own and must remove it again; the check on the disk
    // confirms what the DELE command promised.
    EXPECT_TRUE(peer->Received("STOR _ftptest"));
    EXPECT_TRUE(peer->Received("DELE _ftptest"));
    EXPECT_NE(access(Remote("in/_ftptest").c_str(), F_OK), 0);
    // The log is shown to the user, so the password must not appear in it.
    EXPECT_EQ(session.log.find("secret"), std::string::npos);
  }
  {
    // The task was given the address of these settings, so the second case changes them before it
    // makes its own task.
    settings.password.Copy("wrong");
    FtpTestTask task(&settings);
    RecordingWaitForTesting session;
    task.AttachSession(&session);
    EXPECT_EQ(task.Operation(), kResultFailed);
    task.AttachSession(nullptr);
    EXPECT_NE(session.log.find("Unable to logon with username \"user\" or entered password."),
              std::string::npos);
  }
  NetworkServices::Install(nullptr);
}

// The connection test names what failed, as every FTP road tells it: a refused connection, a
// server that never greets, a refused or stalled TLS, a refused log-on or folder with the server's
// own reply; the user-and-password text comes only when the server refused them.
TEST_F(FtpClientTest, TheConnectionTestNamesTheStepThatFailedAndWhy) {
  FtpTimeouts timeouts = ShortTimeouts();
  // Long enough for pyftpdlib, which answers a wrong password only after three seconds.
  timeouts.replyLineMs = 10000;
  // Shown to the user as 2 seconds, which is what the stalled handshake case below expects for
  // 1500 ms.
  timeouts.handshakeMs = 1500;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  mkdir(TempPath("certs").c_str(), 0700);
  ASSERT_TRUE(certificates_.Make(TempPath("certs")));
  trust_ = TrustCaForTesting(certificates_.caFile);
  // Used twice: as the text the wrong password case must hold, and as the text the other cases
  // must not.
  const std::string logonRefused = "Unable to logon with username \"user\" or entered password.";
  // One row for each step that can fail. The expected texts are kept as pieces, because the port
  // between them differs from run to run.
  struct Case {
    const char* name;
    // May change the settings as well, such as turning TLS on or naming a folder. It runs when its
    // case does, so one peer is up at a time.
    std::function<std::string(FtpSettings*)> serve;  // starts the peer, returns its address
    std::vector<std::string> reportHolds;
    FtpTestReport::Outcome outcome;
  };
  // Declared outside the rows, so that a peer lives on after the function that started it has
  // returned.
  std::unique_ptr<PyFtpPeerForTesting> pyPeer;
  std::unique_ptr<ScriptedFtpPeerForTesting> badPeer;
  const Case cases[] = {
      {"a port where nothing listens",
       [&](FtpSettings*) { return "127.0.0.1:" + std::to_string(FreeLoopbackPortForTesting()); },
       {"Unable to connect to server \"127.0.0.1:", "\": the connection was refused."},
       FtpTestReport::kConnectFailed},
      {"a server that accepts and never greets",
       [&](FtpSettings*) {
         // An empty script: the peer accepts the connection and says nothing. The 10 seconds in
         // the expected text are replyLineMs, so this row takes that long.
         badPeer = std::make_unique<ScriptedFtpPeerForTesting>();
         return badPeer->HostPort();
       },
       {"is OK.", "\" sent no greeting within 10 seconds."},
       FtpTestReport::kLogonFailed},
      {"a greeting that refuses",
       [&](FtpSettings*) {
         // The first reply is already a refusal, and its full text with the code has to reach the
         // report.
         badPeer = std::make_unique<ScriptedFtpPeerForTesting>(
             std::vector<std::string>{"421 Too many users"});
         return badPeer->HostPort();
       },
       {"\" refused the connection. The server said: 421 Too many users"},
       FtpTestReport::kLogonFailed},
      {"a TLS handshake that stalls after 234",
       [&](FtpSettings* settings) {
         settings->secure = true;
         badPeer = std::make_unique<ScriptedFtpPeerForTesting>(
             std::vector<std::string>{"220 ready", "234 go ahead"});
         return badPeer->HostPort();
       },
       {"TLS refused: the TLS handshake with server \"", "\" did not finish within 2 seconds."},
       FtpTestReport::kLogonFailed},
      {"a server without TLS",
       [&](FtpSettings* settings) {
         settings->secure = true;
         // Started without a certificate, so it answers AUTH TLS with an error. Only the first
         // digit of that reply, 5, is expected.
         pyPeer = StartPeer();
         return pyPeer->HostPort();
       },
       {"TLS refused: server \"", "\" does not offer TLS. The server said: 5"},
       FtpTestReport::kLogonFailed},
      {"a certificate of an untrusted issuer",
       [&](FtpSettings* settings) {
         settings->secure = true;
         // Built directly, as StartPeer would give it the certificate that is trusted.
         pyPeer = std::make_unique<PyFtpPeerForTesting>(TempPath("peer"), root_, "",
                                                        &certificates_.untrusted);
         return "localhost:" + std::to_string(pyPeer->Port());
       },
       {"TLS refused: the certificate of server \"localhost:",
        "\" was refused: the certificate's issuer is not trusted."},
       FtpTestReport::kLogonFailed},
      {"a wrong password",
       [&](FtpSettings* settings) {
         settings->password.Copy("wrong");
         pyPeer = StartPeer();
         return pyPeer->HostPort();
       },
       {logonRefused + " The server said: 530 "},
       FtpTestReport::kLogonFailed},
      {"a folder that is not there",
       [&](FtpSettings* settings) {
         settings->folder.Copy("/missing");
         pyPeer = StartPeer();
         return pyPeer->HostPort();
       },
       {"Logon details are OK.",
        "Unable to change to the directory \"/missing\". The server "
        "said: 550 "},
       FtpTestReport::kChangeFolderFailed},
      {"a server that closes the connection at the folder",
       [&](FtpSettings* settings) {
         settings->folder.Copy("/in");
         // Three replies cover the greeting, USER and PASS. With the script spent the peer hangs
         // up, so CWD meets a closed connection instead of a refusal.
         badPeer = std::make_unique<ScriptedFtpPeerForTesting>(
             std::vector<std::string>{"220 ready", "331 password please", "230 in"},
             ScriptedFtpPeerForTesting::WhenSpent::kHangUp);
         return badPeer->HostPort();
       },
       {"Logon details are OK.", "Unable to change to the directory \"/in\". Server \"127.0.0.1:",
        "\" closed the connection after CWD."},
       FtpTestReport::kChangeFolderFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpSettings settings;
    settings.user.Copy("user");
    settings.password.Copy("secret");
    // The server is filled in last, because `serve` first has to start the peer and learn its
    // port.
    settings.server.Copy(c.serve(&settings).c_str());
    NetSocket socket;
    FtpTestReport report;
    EXPECT_EQ(FtpClient::TestConnection(&wait_, &socket, settings, &report), kResultFailed);
    for (const std::string& words : c.reportHolds)
      EXPECT_NE(report.text.find(words), std::string::npos) << report.text;
    // Compares two truth values: the text about name and password must be there for the wrong
    // password and absent in each other case.
    EXPECT_EQ(report.text.find(logonRefused) != std::string::npos,
              std::string(c.name) == "a wrong password")
        << report.text;
    EXPECT_EQ(report.outcome, c.outcome);
    // Only cases with a pyftpdlib peer and TLS are checked: in both of them the TLS step fails, so
    // the user name must not have been sent.
    if (pyPeer && settings.secure) {
      EXPECT_FALSE(pyPeer->Received("USER")) << "the user name went out without TLS";
    }
    socket.Close();
    // Both are emptied, so the check above cannot look at the peer of an earlier case.
    pyPeer.reset();
    badPeer.reset();
  }
}

// A wait whose cancel the test sets from its own thread; the operation's reports are dropped.
class CancelFromTestThread : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;
  // Called on the operation's thread while the test sets the flag from its own, hence the atomic.
  bool IsCancelled() override { return cancelled.load(); }
  // Returns early with true once the cancel is set, and false when the full time has passed.
  bool Sleep(int ms) override {
    return WaitUntil([this] { return cancelled.load(); }, ms);
  }
  int WaitFd(LPipePair, int) override { return kWaitTimedOut; }
  int WaitFds(LPollSet*, int) override { return kWaitTimedOut; }
  // Only counted: the tests need to know whether a message came at all, not what it said.
  void ReportMessage(const char*) override { messages.fetch_add(1); }

  std::atomic<bool> cancelled{false};
  std::atomic<int> messages{0};
};

// The connection test against a server that never answers ends at the cancel, however long its
// time limits: nothing after the cancel waits for the silent server, and no report follows it.
TEST_F(FtpClientTest, ACancelledConnectionTestEndsWithoutWaitingForTheSilentServer) {
  // Limits far longer than the test waits: only the cancel can end the test in time.
  FtpTimeouts timeouts;
  // Ten times the patience of the test, so an operation that waited for its own limit would be
  // seen as late.
  timeouts.connectMs = timeouts.handshakeMs = timeouts.replyLineMs = 10 * kPatientMsForTesting;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  NetworkServices::Install(&TransferNetworkServices::Instance());
  for (const bool greets : {false, true}) {
    SCOPED_TRACE(greets ? "silent after the greeting" : "never greets");
    // With an empty script the client waits for the greeting; with one line it waits for the reply
    // to its first command.
    ScriptedFtpPeerForTesting peer(greets ? std::vector<std::string>{"220 ready"}
                                          : std::vector<std::string>{});
    FtpSettings settings;
    settings.server.Copy(peer.HostPort().c_str());
    settings.user.Copy("user");
    settings.password.Copy("secret");
    CancelFromTestThread wait;
    // A join has no time limit, so this flag is what the test waits on instead.
    std::atomic<bool> ended{false};
    // A plain int is enough: the thread writes it, and the test reads it only after the join.
    int result = -1;
    std::thread test([&] {
      result = NetworkServices::Get().FtpUploadTest(&wait, settings);
      ended.store(true);
    });
    // The cancel must come after the connection is made; earlier it could end the test before
    // there was any wait on the server.
    ASSERT_TRUE(WaitUntil([&] { return peer.Accepted(); }, kPatientMsForTesting))
        << "the test never connected";
    const auto cancelledAt = std::chrono::steady_clock::now();
    wait.cancelled.store(true);
    // Kept in a variable and checked after the join, so that a late operation is still released
    // and its thread ended.
    const bool endedAtTheCancel = WaitUntil([&] { return ended.load(); }, kPatientMsForTesting);
    const auto endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - cancelledAt)
                             .count();
    // Goes into gtest's report under a separate key for each case, so the second does not
    // overwrite the first.
    RecordProperty(std::string("cancel_ms_") + (greets ? "after_greeting" : "no_greeting"),
                   std::to_string(endedMs));
    std::printf("connection test ended %lld ms after the cancel\n",
                static_cast<long long>(endedMs));
    peer.HangUp();  // lets a test still waiting on the server go, so that the thread can end
    test.join();
    EXPECT_TRUE(endedAtTheCancel) << "the test still waited for the server after the cancel";
    EXPECT_EQ(result, kResultCancelled);
    // A cancel is the user's own wish, so no error message may follow it.
    EXPECT_EQ(wait.messages.load(), 0);
  }
  NetworkServices::Install(nullptr);
}

// A server that logs the user on and then answers nothing more: a cancel at the folder change (and
// at the first command after log-on when there is no folder) ends the test at once, although the
// reply's time limit is far longer than the test waits.
TEST_F(FtpClientTest, ACancelledConnectionTestEndsWhileTheServerIsSilentAfterLogOn) {
  FtpTimeouts timeouts;
  timeouts.connectMs = timeouts.handshakeMs = timeouts.replyLineMs = 10 * kPatientMsForTesting;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  NetworkServices::Install(&TransferNetworkServices::Instance());
  for (const char* folder : {"/in", ""}) {
    SCOPED_TRACE(folder[0] ? "silent at CWD" : "silent after log-on without a folder");
    // The script covers the log-on and then ends without hanging up, so the next command is
    // received but never answered. Held by pointer so that it can be closed before the join.
    auto peer = std::make_unique<ScriptedFtpPeerForTesting>(
        std::vector<std::string>{"220 ready", "331 password please", "230 logged on"});
    FtpSettings settings;
    settings.server.Copy(peer->HostPort().c_str());
    settings.user.Copy("user");
    settings.password.Copy("secret");
    settings.folder.Copy(folder);
    CancelFromTestThread wait;
    std::atomic<bool> ended{false};
    int result = -1;
    std::thread test([&] {
      result = NetworkServices::Get().FtpUploadTest(&wait, settings);
      ended.store(true);
    });
    // With a folder the client goes on with CWD; without one its next command is PWD.
    const char* silentAt = folder[0] ? "CWD" : "PWD";
    // Waits until the peer has the command it will not answer, so the cancel falls into that very
    // wait.
    const bool reached = WaitUntil(
        [&] { return peer->Received(silentAt) && peer->Received("PASS"); }, kPatientMsForTesting);
    wait.cancelled.store(true);
    const bool endedAtTheCancel = WaitUntil([&] { return ended.load(); }, kPatientMsForTesting);
    peer.reset();  // closes the connection, so that a test still waiting on the server can end
    test.join();
    // The fatal check stands after the join: returning earlier would destroy a thread that is
    // still joinable, which ends the program.
    ASSERT_TRUE(reached) << "the test never sent " << silentAt << " after logging on";
    EXPECT_TRUE(endedAtTheCancel) << "the test still waited for the server after the cancel";
    EXPECT_EQ(result, kResultCancelled);
    EXPECT_EQ(wait.messages.load(), 0);
  }
  NetworkServices::Install(nullptr);
}

// Under umask 077 a downloaded file is the user's alone; one it replaces keeps its own mode.
TEST_F(FtpClientTest, ADownloadIsPrivateUnderUmask077AndAReplacedFileKeepsItsMode) {
  WriteFileText(Remote("a.txt"), "remote", 0644);
  // Mode 0640 has a group bit that umask 077 would remove, so it shows whether the mode was kept
  // or made anew.
  WriteFileText(Local("kept.txt"), "before", 0640);
  auto peer = StartPeer();
  NetSocket socket;
  ASSERT_EQ(LogOn(&socket, Settings(*peer)), kResultDone);
  // The mask belongs to the whole process. It is set after the peer has started and put back
  // before the checks, so a failing check cannot leave it in place.
  const mode_t mask = umask(077);
  const int made = FtpClient::Download(&wait_, &socket, "a.txt", Local("new.txt").c_str());
  const int replaced = FtpClient::Download(&wait_, &socket, "a.txt", Local("kept.txt").c_str());
  umask(mask);
  ASSERT_EQ(made, kResultDone);
  ASSERT_EQ(replaced, kResultDone);
  // A new file has the usual 0666 less the mask 077, which gives 0600. The replaced one must still
  // have 0640.
  for (const auto& [name, mode] : {std::pair{"new.txt", 0600u}, std::pair{"kept.txt", 0640u}}) {
    EXPECT_EQ(ReadFileText(Local(name)), "remote") << name;
    struct stat info;
    ASSERT_EQ(stat(Local(name).c_str(), &info), 0);
    // st_mode also holds the file type; the mask 07777 leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 07777, mode) << name;
  }
}

TEST(FtpHostTag, LowerCasesAndJoinsWords) {
  // An array and not a pointer to the literal, because the text is changed in place. The result
  // has the same length, with each blank turned into '_'.
  char text[] = "My Server A";
  MakeSafeHostTag(text);
  EXPECT_STREQ(text, "my_server_a");
}

}  // namespace
}  // namespace tarvel::test
