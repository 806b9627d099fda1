/*
 * Runs the HTTP client against live peers and checks both what comes back and what was sent. The
 * fixture starts a plain and a TLS peer and installs the transfer network services, which must be
 * in place before a test body goes through NetworkServices::Get(). Tests store a raw reply under a
 * path, make the call, then compare the result code, the target file or buffer and the requests
 * the peer recorded. The last test uses no peer: it feeds stored replies through a socket pair.
 */
#include "transfer/net/http_client.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/net/network_services.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/http_timeouts.h"
#include "transfer/net/transfer_network_services.h"

// The HTTP client against python3 peers on the loopback, one plain and one with TLS (the test CA
// trusted), each answering the same raw replies.

namespace {

using namespace tarvel::test;
using Peer = PythonHttpPeerForTesting;

// Planted in a target file before a download, so that a failure which cut, emptied or removed the
// file would show.
constexpr char kBefore[] = "what was there";

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificates must be made before the TLS peer is handed `certificates_.host`. A fatal
    // failure in SetUp keeps the test body from running on half a fixture.
    ASSERT_TRUE(certificates_.Make(TempHome()));
    trust_ = TrustCaForTesting(certificates_.caFile);
    plain_ = std::make_unique<Peer>(TempHome() + "/plain");
    tls_ = std::make_unique<Peer>(TempHome() + "/tls", &certificates_.host);
    ASSERT_NE(0, plain_->Port());
    ASSERT_NE(0, tls_->Port());
    NetworkServices::Install(&TransferNetworkServices::Instance());
  }
  // gtest calls this even after a failed SetUp, so it may run with no services installed before
  // it.
  void TearDown() override { NetworkServices::Install(nullptr); }

  // Both peers with their URL prefixes: "http://127.0.0.1:<port>" and "https://localhost:<port>".
  std::vector<std::pair<Peer*, std::string>> Peers() {
    return {{plain_.get(), "http://127.0.0.1:" + std::to_string(plain_->Port())},
            {tls_.get(), "https://localhost:" + std::to_string(tls_->Port())}};
  }
  void ServeBoth(const std::string& path, const std::string& raw, int pauseMs = 0) {
    plain_->Serve(path, raw, pauseMs);
    tls_->Serve(path, raw, pauseMs);
  }
  // Passes 0 as the last argument; a redirect is still followed with it, which the "/up" download
  // relies on.
  int Download(const std::string& url, const std::string& file, LWaitInterface* wait = nullptr) {
    return NetworkServices::Get().DownloadUrlToFile(wait, url.c_str(), file.c_str(), 0);
  }

  // Members are destroyed in reverse order: the peers go first, then the trust setting, and last
  // the certificates whose `host` the TLS peer was given by pointer.
  TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
  std::unique_ptr<Peer> plain_;
  std::unique_ptr<Peer> tls_;
};

// Downloads from `peer` at `prefix`, each reply of the table into a file that held kBefore.
void CheckDownloads(Peer* peer, const std::string& prefix) {
  struct Case {
    const char* path;
    std::string reply;
    int result;
    const char* file;  // the file's text afterwards; null: as it was before
  };
  // "/length" keeps 5 bytes of its body, "exact". "/lower" shows that the header name is matched
  // by case: its "content-length: 2" is passed over and the body runs to the close. "/short"
  // promises 100 bytes and brings 3, so the old file stays. "/twice" leads to "/moved", itself a
  // redirect, and fails because just one is followed, while "/moved" asked for directly ends at
  // "/x".
  const std::vector<Case> cases = {
      {"/to-close", Peer::Reply(200, "", "body up to the close"), 0, "body up to the close"},
      {"/length", Peer::Reply(200, "Content-Length: 5\r\n", "exactly and not this"), 0, "exact"},
      {"/empty", Peer::Reply(200, "Content-Length: 0\r\n", "not this"), 0, ""},
      {"/lower", Peer::Reply(200, "content-length: 2\r\n", "all of it"), 0, "all of it"},
      {"/partial", Peer::Reply(206, "Server: x\r\n", "part"), 0, "part"},
      {"/short", Peer::Reply(200, "Content-Length: 100\r\n", "abc"), 2, nullptr},
      {"/missing", Peer::Reply(404, "", "not here"), 2, nullptr},
      {"/not-http", "ICY 200 OK\r\n\r\nsound", 2, nullptr},
      {"/nothing", "", 2, nullptr},
      {"/long-header", Peer::Reply(200, "X: " + std::string(100000, 'h') + "\r\n", "b"), 2,
       nullptr},
      {"/many-headers",
       Peer::Reply(
           200,
           [] {
             std::string lines;
             // Makes "X-0: y" to "X-999: y", ten times kMaxHeaderLines. The lines are short, so it
             // is their number that fails the reply, unlike the single huge line of
             // "/long-header".
             for (int i = 0; i < 1000; ++i)
               lines += "X-" + std::to_string(i) + ": y\r\n";
             return lines;
           }(),
           "b"),
       2, nullptr},
      {"/twice", Peer::Reply(302, "Location: /moved\r\n", ""), 2, nullptr},
      {"/moved", Peer::Reply(301, "Location: /x\r\n", ""), 0, "moved here"},
      {"/x", Peer::Reply(200, "", "moved here"), 0, "moved here"},
  };
  // The replies are stored before the first request, because "/twice" and "/moved" lead to rows
  // further down the table.
  for (const Case& c : cases)
    peer->Serve(c.path, c.reply);
  {
    for (const Case& c : cases) {
      const std::string file = TempPath("download");
      // Planted anew for each row, so that the text one download left can't pass for the result of
      // the next.
      WriteFileText(file, kBefore);
      EXPECT_EQ(c.result, NetworkServices::Get().DownloadUrlToFile(
                              nullptr, (prefix + c.path).c_str(), file.c_str(), 0))
          << prefix << c.path;
      // A null `file` and an empty one differ: null expects kBefore untouched, while "" (the
      // "/empty" row) expects a successful download to have replaced it with an empty file.
      EXPECT_EQ(c.file ? c.file : kBefore, ReadFileText(file)) << prefix << c.path;
    }
    // The redirect kept scheme, host and port: the same peer was asked for "/x".
    const std::vector<std::string> requests = peer->Requests();
    const std::string host = prefix.substr(prefix.find("//") + 2);
    int redirected = 0;
    for (const std::string& request : requests)
      redirected += request == "GET /x HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    // A third request for "/x" would mean that "/twice" had gone on past its first redirect.
    EXPECT_EQ(2, redirected) << prefix;  // after "/moved", and "/x" itself
  }
}

TEST_F(HttpClientTest, DownloadsFollowTheResponseHeadOverHttp) {
  CheckDownloads(plain_.get(), Peers()[0].second);
}

TEST_F(HttpClientTest, DownloadsFollowTheResponseHeadOverHttps) {
  CheckDownloads(tls_.get(), Peers()[1].second);
}

TEST_F(HttpClientTest, NoRedirectFromHttpsToHttp) {
  const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain_->Port()) + "/x";
  plain_->Serve("/x", Peer::Reply(200, "", "in the clear"));
  tls_->Serve("/down", Peer::Reply(302, "Location: " + plainUrl + "\r\n", ""));
  tls_->Serve("/up", Peer::Reply(200, "", "secure"));
  const std::string file = TempPath("download");
  EXPECT_EQ(2, Download("https://localhost:" + std::to_string(tls_->Port()) + "/down", file));
  // Checked before the "/up" part below sends this peer a request. An empty list shows that the
  // redirect was refused before the plain URL was asked for, not after its reply was thrown away.
  EXPECT_TRUE(plain_->Requests().empty());
  EXPECT_FALSE(Exists(file));

  // Up from plain to TLS is fine.
  plain_->Serve(
      "/up",
      Peer::Reply(301, "Location: https://localhost:" + std::to_string(tls_->Port()) + "/up\r\n",
                  ""));
  // The URL has no scheme and is taken as plain HTTP.
  EXPECT_EQ(0, Download("127.0.0.1:" + std::to_string(plain_->Port()) + "/up", file));
  EXPECT_EQ("secure", ReadFileText(file));
}

TEST_F(HttpClientTest, ACancelLeavesNoFileAndKeepsTheOldOne) {
  // At 20 ms a byte the 50 body bytes alone take a second, well over the 200 ms within which the
  // client must ask about a cancel, so the download can't finish first.
  ServeBoth("/slow", Peer::Reply(200, "Content-Length: 50\r\n", std::string(50, 's')), 20);
  for (const auto& [peer, prefix] : Peers()) {
    RecordingWaitForTesting wait;
    wait.cancelled = true;
    const std::string fresh = TempPath("fresh");
    EXPECT_EQ(1, Download(prefix + "/slow", fresh, &wait)) << prefix;
    EXPECT_FALSE(Exists(fresh));
    const std::string old = TempPath("old");
    WriteFileText(old, kBefore);
    EXPECT_EQ(1, Download(prefix + "/slow", old, &wait)) << prefix;
    EXPECT_EQ(kBefore, ReadFileText(old));
  }
}

// Asks to stop once the body has begun to come (progress was reported).
class CancelAfterProgress : public RecordingWaitForTesting {
 public:
  // Goes by the inherited log instead of the `cancelled` flag, so the head is read undisturbed and
  // the stop comes only after a progress entry.
  bool IsCancelled() override { return log.find("progress:") != std::string::npos; }
};

TEST_F(HttpClientTest, ACancelDuringTheBodyKeepsTheOldFile) {
  // The cancel has to fall between the first progress report and the end of the body, hence a body
  // of 20000 bytes and not a few.
  ServeBoth("/body", Peer::Reply(200, "Content-Length: 20000\r\n", std::string(20000, 'b')), 0);
  for (const auto& [peer, prefix] : Peers()) {
    CancelAfterProgress wait;
    const std::string old = TempPath("old-body");
    WriteFileText(old, kBefore);
    EXPECT_EQ(1, Download(prefix + "/body", old, &wait)) << prefix;
    EXPECT_EQ(kBefore, ReadFileText(old));
  }
}

TEST_F(HttpClientTest, GetIntoABufferKeepsTheHeadAndIsCut) {
  ServeBoth("/version", Peer::Reply(200, "Server: x\r\n", "name=tool\nversion=2.5\n"));
  for (const auto& [peer, prefix] : Peers()) {
    char buffer[512] = "junk";
    ASSERT_EQ(0,
              NetworkServices::Get().HttpGetToBuffer(nullptr, (prefix + "/version").c_str(), buffer,
                                                     sizeof buffer, kPatientMsForTesting))
        << prefix;
    EXPECT_STREQ("HTTP/1.0 200 X\r\nServer: x\r\n\r\nname=tool\nversion=2.5\n", buffer);
    // Room for 7 characters and the NUL, which gives "HTTP/1.". A cut reply still counts as
    // success, so the result can't tell a caller that text is missing.
    char small[8];
    ASSERT_EQ(0, NetworkServices::Get().HttpGetToBuffer(nullptr, (prefix + "/version").c_str(),
                                                        small, sizeof small, kPatientMsForTesting));
    EXPECT_STREQ("HTTP/1.", small);
  }
}

TEST_F(HttpClientTest, ASlowPeerIsCutOffAtTheRequestsTimeOut) {
  // One byte every half second; the request may take one and a half.
  ServeBoth("/trickle", Peer::Reply(200, "", std::string(100, 't')), 500);
  for (const auto& [peer, prefix] : Peers()) {
    char buffer[512] = "junk";
    // The gaps of 500 ms are each shorter than the 1500 ms allowed, so a time-out that began again
    // with each byte would let the reply run for some 50 seconds. Only a limit on the whole
    // request ends it.
    EXPECT_EQ(2, NetworkServices::Get().HttpGetToBuffer(nullptr, (prefix + "/trickle").c_str(),
                                                        buffer, sizeof buffer, 1500))
        << prefix;
    // Some bytes had come by then; neither they nor the earlier "junk" may be left in the buffer.
    EXPECT_STREQ("", buffer);
  }
}

// A form posted to a URL is sent whole on a connection of its own, which is closed afterwards; a
// refused connection gives the connection's failure and sends nothing.
TEST_F(HttpClientTest, AFormPostedToAUrlIsSentAndItsConnectionClosed) {
  const std::string host = "127.0.0.1:" + std::to_string(plain_->Port());
  int fd = -1;
  EXPECT_EQ(0, HttpPostFormToUrl(nullptr, &fd, ("http://" + host + "/cgi-bin/report.exe").c_str(),
                                 "a=1&b=2", kPatientMsForTesting));
  EXPECT_EQ(-1, fd);
  // The reply is not read, so the call can return before the peer has recorded the request.
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return !plain_->Requests().empty(); }, 30000));
  EXPECT_EQ("POST /cgi-bin/report.exe HTTP/1.0\r\nHost: " + host +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7"
                "\r\n\r\na=1&b=2",
            plain_->Requests()[0]);
  // Port 1 on the loopback is expected to have no listener. `fd` is -1 again from the first call
  // and must be so after a failed connect too.
  EXPECT_EQ(2, HttpPostFormToUrl(nullptr, &fd, "http://127.0.0.1:1/cgi-bin/report.exe", "a=1",
                                 kPatientMsForTesting));
  EXPECT_EQ(-1, fd);
  EXPECT_EQ(1u, plain_->Requests().size());
}

// A download's status and header lines must each arrive whole within their time-outs: a head
// trickled a byte every 150 ms (every byte well within a second) is given up, plain or over TLS.
TEST_F(HttpClientTest, AHeadTrickledByteByByteEndsAtTheLinesTimeOut) {
  HttpTimeouts timeouts;
  timeouts.statusLineMs = 1000;
  timeouts.headerLineMs = 1000;
  const ScopedRestore restore = SetHttpTimeoutsForTesting(timeouts);
  // The status line "HTTP/1.0 200 X" with its line end is 16 bytes, 2.4 seconds at this pace
  // against the 1 second set above.
  ServeBoth("/slowhead", Peer::Reply(200, "Content-Length: 4\r\n", "body"), 150);
  for (const auto& [peer, prefix] : Peers()) {
    const std::string file = TempHome() + "/slowhead.bin";
    EXPECT_EQ(2, Download(prefix + "/slowhead", file)) << prefix;
    EXPECT_FALSE(Exists(file)) << prefix;
  }
}

TEST_F(HttpClientTest, LineBreaksInRequestTextsAreNeverSent) {
  const std::string host = "127.0.0.1:" + std::to_string(plain_->Port());
  const std::string file = TempPath("download");
  // Copied into the request as it stands, the text after the CR LF would become a header line of
  // its own.
  EXPECT_EQ(2, Download(host + "/a\r\nX-Injected: 1", file));
  char buffer[64];
  // A bare LF is refused like the full CR LF pair.
  EXPECT_EQ(2, NetworkServices::Get().HttpGetToBuffer(nullptr, (host + "/a\nX: 1").c_str(), buffer,
                                                      sizeof buffer, kPatientMsForTesting));
  EXPECT_EQ(2, Download("ftp://" + host + "/a", file));
  EXPECT_TRUE(plain_->Requests().empty());

  int fd = -1;
  // Connects by hand, because HttpPostForm works on an open descriptor and leaves it open.
  ASSERT_EQ(0, NetworkServices::Get().TcpConnectHostPort(nullptr, &fd, host.c_str(),
                                                         kPatientMsForTesting));
  // Refused before a byte is written, so the same connection can still carry the valid form that
  // follows.
  EXPECT_EQ(2, HttpPostForm(nullptr, fd, host.c_str(), "/form\r\n", "a=1", kPatientMsForTesting));
  EXPECT_EQ(0, HttpPostForm(nullptr, fd, host.c_str(), "/form", "a=1&b=2", kPatientMsForTesting));
  LLongString status;
  EXPECT_EQ(0, HttpReadLine(nullptr, fd, &status,
                            kPatientMsForTesting));  // the peer kept the request first
  // No reply was stored for "/form", so the peer answers 404; the line comes without its CR LF.
  EXPECT_STREQ("HTTP/1.0 404 X", status.c_str());
  close(fd);
  EXPECT_EQ(2, HttpPostForm(nullptr, -1, host.c_str(), "/form", "a=1", kPatientMsForTesting));
  const std::vector<std::string> requests = plain_->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST /form HTTP/1.0\r\nHost: " + host +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7"
                "\r\n\r\na=1&b=2",
            requests[0]);
}

}  // namespace

namespace {

// The HTTP fuzz target's seeds, fed as it feeds them (a socket pair whose far end holds the bytes
// and has shut its writing side), reach the response parser: the request goes out and each seed
// gets the answer its head calls for.
TEST(HttpFuzzSeeds, ReachTheResponseParser) {
  struct Case {
    const char* seed;
    int result;
    const char* body;
  };
  const Case cases[] = {
      {"ok_with_length", 0, "hello"}, {"no_length", 0, "body until the end"},
      {"short", 2, nullptr},          {"bad", 2, nullptr},
      {"redirect", 2, nullptr},  // redirects are not followed here
  };
  const char* sources = getenv("TARVEL_SOURCE_DIR");
  ASSERT_NE(nullptr, sources);
  for (const Case& c : cases) {
    const std::string bytes =
        ReadFileText(std::string(sources) + "/tests/fuzz/corpus/http_response/" + c.seed);
    // An empty text would otherwise be fed as a reply with no bytes, and the seeds that expect 2
    // could pass without testing their head.
    ASSERT_FALSE(bytes.empty()) << c.seed;
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    // The whole seed is written before the client reads, so it has to fit into the socket's buffer
    // or this call would block.
    ASSERT_EQ(ssize_t(bytes.size()), write(pair[1], bytes.data(), bytes.size()));
    // Only the writing side is shut: the client sees the end of the reply, which "no_length" needs
    // to end its body, while the request can still be read from this end.
    shutdown(pair[1], SHUT_WR);
    const std::string file = TempPath(c.seed);
    // The connection is already open, so the host is used for the Host header only and
    // "fuzz.invalid" need not resolve.
    EXPECT_EQ(c.result,
              HttpGetFollowRedirects(nullptr, pair[0], "fuzz.invalid/path", file.c_str(), false))
        << c.seed;
    if (c.body) {
      EXPECT_EQ(c.body, ReadFileText(file)) << c.seed;
    }
    char request[256] = {};
    // Reads one byte less than the buffer holds. A result of -1 must not reach the string's
    // length, where size_t would make it huge, so it counts as 0 below.
    const ssize_t sent = read(pair[1], request, sizeof request - 1);
    EXPECT_EQ("GET /path HTTP/1.0\r\nHost: fuzz.invalid\r\n\r\n",
              std::string(request, sent > 0 ? size_t(sent) : 0))
        << c.seed;
    close(pair[0]);
    close(pair[1]);
  }
}

}  // namespace
