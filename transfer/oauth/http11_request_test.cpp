/*
 * Runs the HTTP request functions against a local TLS server that sends back raw bytes chosen by
 * each test. Serve sets the reply for a path and Requests returns what arrived, so both the
 * parsing of replies and the exact form of requests are compared as text. The fixture makes its
 * own certificates and has them trusted for the length of a test. Time-outs are shortened only
 * where a stall is the subject.
 */
#include "transfer/oauth/http11_request.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/oauth/http_with_headers.h"
#include "transfer/oauth/oauth_timeouts.h"

namespace {

using tarvel::test::PythonHttpPeerForTesting;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::TestCertificatesForTesting;

// Members go in reverse order, so the peer, which was given a pointer into `certificates_`, is
// destroyed before the certificates and before the trust setting is put back.
class Http11RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the certificates must exist before their authority can be trusted and
    // before the peer can be started with the host's one.
    ASSERT_TRUE(certificates_.Make(TempHome()));
    trust_ = tarvel::test::TrustCaForTesting(certificates_.caFile);
    peer_ = std::make_unique<PythonHttpPeerForTesting>(TempPath("peer"), &certificates_.host);
    ASSERT_NE(peer_->Port(), 0);
  }
  std::string Url(const std::string& path) {
    // The client verifies its peer, so the name used here has to be one that the certificate
    // covers.
    return "https://localhost:" + std::to_string(peer_->Port()) + path;
  }
  // A form POST with ample time for the status line, leaving its reply in `reply_`.
  int Post(const std::string& path, const char* body = "a=1") {
    return Http11Request(&wait_, "POST", Url(path).c_str(), body, nullptr, nullptr,
                         "application/x-www-form-urlencoded", 20000, &reply_);
  }
  std::string Reply() const { return reply_.c_str(); }

  TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
  std::unique_ptr<PythonHttpPeerForTesting> peer_;
  RecordingWaitForTesting wait_;
  LLongString reply_;
};

// The three ways a body can end. The chunked case joins pieces of 4, 10 (written "A", with an
// extension to be ignored) and 1 bytes, and its header name and value are in unusual letter case.
TEST_F(Http11RequestTest, LengthAndChunkedRepliesParseAndTheRequestHasItsForm) {
  struct Case {
    const char* name;
    std::string raw;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"a\": \"b\"}\n",
       "{\"a\": \"b\"}\n"},
      {"chunked",
       "HTTP/1.1 201 Created\r\ntransfer-encoding: Chunked\r\n\r\n4\r\n{\"a\"\r\nA;ext=1\r\n: "
       "\"bcdefg\"\r\n"
       "1\r\n}\r\n0\r\n\r\n",
       "{\"a\": \"bcdefg\"}"},
      {"to the close", "HTTP/1.0 200 OK\r\nX: y\r\n\r\nall of it", "all of it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer_->Serve("/token", c.raw);
    EXPECT_EQ(Post("/token", "grant=x&code=4%2F0"), kResultDone);
    EXPECT_EQ(Reply(), c.body);
  }
  // Content-Length is 18, the length of the text as given: "%2F" is sent unchanged and not encoded
  // a second time.
  const std::string request = peer_->Requests().back();
  EXPECT_EQ(request, "POST /token HTTP/1.1\r\nHost: localhost:" + std::to_string(peer_->Port()) +
                         "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                         "Content-Length: 18\r\n\r\ngrant=x&code=4%2F0");
}

TEST_F(Http11RequestTest, StatusesOutside200To299AndBrokenChunksFail) {
  // The last chunked case announces hexadecimal 100, which is 256 bytes, and sends three. The case
  // with length 99 likewise sends only five. Both must fail and not pass as a shorter reply.
  const std::string cases[] = {
      "HTTP/1.1 400 Bad\r\nContent-Length: 2\r\n\r\n{}",
      "HTTP/1.1 302 Found\r\nLocation: https://elsewhere/\r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.1 500 X\r\n\r\n",
      "not http at all\r\n\r\n",
      // A chunk size beyond the bound, one that is no number, a chunk not followed by CR LF, and a
      // chunk that claims more than comes.
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\nabc\r\n0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\nabc",
      "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nshort",
      "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\n",
  };
  for (const std::string& raw : cases) {
    // The raw reply names the failing case in the test's output, as the cases have no names.
    SCOPED_TRACE(raw);
    peer_->Serve("/x", raw);
    EXPECT_EQ(Post("/x"), kResultFailed);
  }
  // A file to upload that does not exist.
  EXPECT_EQ(Http11Request(&wait_, "PUT", Url("/x").c_str(), "", TempPath("missing").c_str(),
                          nullptr, nullptr, 20000, &reply_),
            kResultFailed);
}

TEST_F(Http11RequestTest, AReplyThatStallsFailsAtItsTimeOut) {
  OAuthTimeouts timeouts;
  // Only this limit is shortened; it bounds each line of the head after the status line. The
  // status line itself is bounded by the 400 passed to Http11Request below.
  timeouts.http11HeadMs = 400;
  // Holds the short times until the test ends, then puts the former ones back so later tests are
  // not affected.
  ScopedRestore shortTimes = SetOAuthTimeoutsForTesting(timeouts);
  // One byte of the status line, then nothing for an hour.
  peer_->Serve("/silent", "HTTP/1.1 200 OK\r\n\r\n", 3600000);
  EXPECT_EQ(Http11Request(&wait_, "POST", Url("/silent").c_str(), "a", nullptr, nullptr, "t", 400,
                          &reply_),
            kResultFailed);
  // A head that stops after its status line.
  peer_->Serve("/half", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", 0);
  // The status line arrives, so its long limit is met; the missing blank line must still make the
  // head fail.
  EXPECT_EQ(Post("/half"), kResultFailed);
}

TEST_F(Http11RequestTest, AnUploadedFileGoesInPiecesWithItsProgress) {
  std::string bytes;
  // The pattern repeats every 26 bytes, which does not divide the piece size of 32768, so a piece
  // sent twice or out of place would change the text.
  for (int i = 0; i < 100000; ++i)
    bytes += char('a' + i % 26);
  const std::string path = TempPath("upload.bin");
  tarvel::test::WriteFileText(path, bytes);
  peer_->Serve("/put", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // Gives both a body text and a file, to show that the file wins, and no content type, to show
  // that a PUT then has no such line.
  EXPECT_EQ(Http11Request(&wait_, "PUT", Url("/put").c_str(), "ignored", path.c_str(),
                          "X-Upload: 1", nullptr, 20000, &reply_),
            kResultDone);
  EXPECT_EQ(Reply(), "ok");
  const std::string request = peer_->Requests().back();
  EXPECT_EQ(request, "PUT /put HTTP/1.1\r\nHost: localhost:" + std::to_string(peer_->Port()) +
                         "\r\nX-Upload: 1\r\nContent-Length: 100000\r\n\r\n" + bytes);
  EXPECT_NE(wait_.log.find("progress:0.1;"), std::string::npos);
  // The sizes are cut to whole kilobytes: 100000 / 1024 is 97, and the first three pieces end at
  // exactly 32, 64 and 96.
  for (const char* status :
       {"status1:Uploading File... [32 of 97 KB];", "status1:Uploading File... [64 of 97 KB];",
        "status1:Uploading File... [96 of 97 KB];", "status1:Uploading File... [97 of 97 KB];"})
    EXPECT_NE(wait_.log.find(status), std::string::npos) << status;
  // The last piece must bring the fraction to its end: 0.1 plus the whole of the remaining 0.9.
  EXPECT_NE(wait_.log.find("progress:1;"), std::string::npos);
}

TEST_F(Http11RequestTest, TheHttp10RequestsWithHeaders) {
  // The POST reads everything to the close, head included.
  peer_->Serve("/send", "HTTP/1.0 200 OK\r\nA: b\r\n\r\n{\"labelIds\": [\"SENT\"]}");
  // Unlike Http11Request, this returns the reply's head together with its body, so the caller has
  // to separate them.
  EXPECT_EQ(HttpPostWithHeaders(&wait_, Url("/send").c_str(), "{}", "Authorization: Bearer t", 5000,
                                "application/json", &reply_),
            kResultDone);
  EXPECT_EQ(Reply(), "HTTP/1.0 200 OK\r\nA: b\r\n\r\n{\"labelIds\": [\"SENT\"]}");
  EXPECT_EQ(peer_->Requests().back(),
            "POST /send HTTP/1.0\r\nHost: localhost:" + std::to_string(peer_->Port()) +
                "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                "Authorization: Bearer t\r\n\r\n{}");

  // The GET takes a 2xx body and its ETag, and refuses any other status.
  peer_->Serve("/me?x=1", "HTTP/1.0 200 OK\r\netag: \"v1\"\r\nContent-Length: 4\r\n\r\nbody");
  LLongString etag;
  // The header lines are passed without a final line break, and the request must still end each of
  // them. The ETag is found in lower case and keeps its quotes.
  EXPECT_EQ(HttpGetWithHeaders(&wait_, Url("/me?x=1").c_str(), "A: 1\r\nB: 2", &reply_, &etag),
            kResultDone);
  EXPECT_EQ(Reply(), "body");
  EXPECT_STREQ(etag.c_str(), "\"v1\"");
  EXPECT_EQ(peer_->Requests().back(),
            "GET /me?x=1 HTTP/1.0\r\nHost: localhost:" + std::to_string(peer_->Port()) +
                "\r\nA: 1\r\nB: 2\r\n\r\n");
  peer_->Serve("/me", "HTTP/1.0 401 No\r\nContent-Length: 2\r\n\r\n{}");
  // A null ETag pointer is allowed for callers that do not want it.
  EXPECT_EQ(HttpGetWithHeaders(&wait_, Url("/me").c_str(), "", &reply_, nullptr), kResultFailed);
  // An address that could add request lines is refused before anything is sent.
  const size_t before = peer_->Requests().size();
  // The count taken before shows that the refusal happened without any request reaching the peer.
  EXPECT_EQ(HttpGetWithHeaders(&wait_, Url("/me\r\nX: 1").c_str(), "", &reply_, nullptr),
            kResultFailed);
  EXPECT_EQ(peer_->Requests().size(), before);
}

}  // namespace
