/*
 * Runs whole exchanges over real sockets and compares four things: the result code, the request's
 * result text, what the server recorded, and what the progress log shows. The server is described
 * by a JSON state whose `faults` make it refuse, omit, shorten or withhold parts of its answers;
 * tests swap that state with SetState while the connection and its session live on. The plain
 * fixture starts a server before each test, while the TLS fixture makes certificates and leaves
 * the start to the test. Time-outs and the extra certificate authority are set through scoped
 * objects that must live as long as the exchanges they affect.
 */
#include "transfer/server/server_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/crypto/md5.h"
#include "core/net/server_request.h"
#include "platform/result/operation_result.h"
#include "tests/support/fake_dictation_server_for_testing.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_requests.h"
#include "transfer/server/server_timeouts.h"
#include "transfer/server/server_user_agent.h"

// The client against the fake dictation server on the loopback (tests/peers), plain and with TLS.

namespace {

using namespace tarvel::test;

// ServerState spells out this id and the next one in its JSON, so a change here has to be made
// there too.
constexpr char kRecordingId[] = "REC0000000000001";
constexpr char kTranscriptId[] = "TRN0000000000001";
// The array has 26 bytes with its terminator, so the file is `sizeof - 1` = 25 bytes long. The
// text is spliced into JSON as it stands and must hold no quote or backslash.
constexpr char kRecordingBytes[] = "RIFF and some sound bytes";

// A typist and a speaker, one recording with its transcript, and the switches of `faults`.
std::string ServerState(const std::string& faults = "{}", int sdk = 4) {
  // `faults` is spliced in as JSON text and has to be a complete object; `{}` means a server that
  // behaves. The typist's password holds an ampersand and a space, so that a log-on shows whether
  // form values are escaped.
  return R"({"sdk": )" + std::to_string(sdk) + R"(,
 "users": [
  {"email": "typist@example.com", "password": "p&ss word", "name": "Tina", "authority": "None",
   "roles": ["typist"], "comment": ""},
  {"email": "speaker@example.com", "password": "secret", "name": "Sam", "authority": "Manager",
   "roles": ["speaker"], "comment": "boss"}],
 "recordings": [{"id": "REC0000000000001", "uploader": "speaker@example.com",
   "uploadername": "Sam", "filename": "letter.wav", "text": ")" +
         std::string(kRecordingBytes) + R"("}],
 "transcripts": [{"id": "TRN0000000000001", "recording": "REC0000000000001",
   "status": "Assigned", "priority": "High"}],
 "faults": )" +
         faults + "}";
}

// Holds one connection and one progress log for a whole test. Both carry over between exchanges,
// so a session from Logon serves the later requests.
class ServerClientTest : public ::testing::Test {
 protected:
  // The version is set anew for each test, so one that picks another version doesn't pass it on to
  // the next.
  void SetUp() override {
    SetServerProgramVersion("0.1");
    StartServer(ServerState());
  }
  // Starts a server and points the connection at it; with a certificate pair it speaks TLS. The
  // session in `connection_` is left alone.
  void StartServer(const std::string& state,
                   const TestCertificatesForTesting::Pair* pair = nullptr) {
    // The new server is built before the old one is destroyed by the assignment, so for a moment
    // both exist. The counter gives each its own folder: "server1", then "server2".
    server_ = std::make_unique<FakeDictationServerForTesting>(
        TempPath("server" + std::to_string(++servers_)), state, pair);
    // A failed ASSERT leaves just this function, not the test that called it.
    ASSERT_NE(0, server_->Port());
    // The port goes into the host text, which is also what the client sends in its Host header and
    // quotes in its error texts.
    snprintf(connection_.host, sizeof connection_.host, "127.0.0.1:%d", server_->Port());
    connection_.tls = pair != nullptr;
  }
  // Returns the code alone, since the request with its result text ends here; a test that needs
  // the words builds its own request. On success the session stays in `connection_`.
  int Logon(const char* email = "typist@example.com", const char* password = "p&ss word") {
    ServerRequest request;
    server_requests::Logon(&request, email, password);
    return ServerClient::Logon(&wait_, &connection_, &request);
  }
  std::string HostText() const { return connection_.host; }

  std::unique_ptr<FakeDictationServerForTesting> server_;
  ServerConnection connection_;
  RecordingWaitForTesting wait_;
  int servers_ = 0;
};

// Four exchanges in a fixed order, before, during and after a session; the recorded requests are
// then compared by their index.
TEST_F(ServerClientTest, RequestsCarryTheirParametersSortedAndTheSessionOnceHeld) {
  // A version of three parts: the User-Agent expected below carries the first two, "0.1".
  SetServerProgramVersion("0.1.7");
  ServerRequest details;
  server_requests::ServerDetails(&details);
  ASSERT_EQ(kResultDone, ServerClient::GetServerDetails(&wait_, &connection_, &details));
  EXPECT_EQ("OK", std::string(details.resultText.c_str()));
  ASSERT_EQ(kResultDone, Logon());
  EXPECT_EQ(32u, connection_.session.length);
  ServerRequest transcripts;
  // These two flags come out as `uploader=0` and `typist=1` in the request line checked below.
  server_requests::TranscriptDetails(&transcripts, false, true);
  ASSERT_EQ(kResultDone, ServerClient::GetTranscriptDetails(&wait_, &connection_, &transcripts));
  ServerRequest logoff;
  server_requests::Logoff(&logoff);
  ASSERT_EQ(kResultDone, ServerClient::Logoff(&wait_, &connection_, &logoff));
  EXPECT_FALSE(connection_.HasSession());

  // Used for its length alone: 8 characters of "session=" and 32 of the id, so 40 characters are
  // cut from the recorded request.
  const std::string session = "session=" + std::string(32, 'x');
  std::vector<std::string> requests = server_->EventsOf("request");
  ASSERT_EQ(4u, requests.size());
  const std::string agent = "User-Agent: Tarvel-Transcription/0.1\r\n";
  // Sent before the log-on, so it has no session parameter. A GET carries its parameters in the
  // address and has neither body nor Content-Length.
  EXPECT_EQ("GET /sdk-server-getdetails?sdkver=4 HTTP/1.0\r\nHost: " + HostText() + "\r\n" + agent +
                "\r\n",
            requests[0]);
  // Names in alphabetical order, values percent-encoded: "@" becomes %40, "&" becomes %26 and the
  // space %20, not "+". An unescaped "&" would split the password into two parameters.
  const std::string body = "email=typist%40example.com&password=p%26ss%20word&sdkver=4";
  EXPECT_EQ("POST /sdk-logon HTTP/1.0\r\nHost: " + HostText() + "\r\n" + agent +
                "Content-Length: " + std::to_string(body.size()) +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body,
            requests[1]);
  // The session as the log-on reply gave it, with every later request.
  const size_t at = requests[2].find("session=");
  // Has to hold before the cut below: `substr` throws when its start is `npos`.
  ASSERT_NE(std::string::npos, at);
  const std::string sent = requests[2].substr(at, session.size());
  // "session" sorts after "sdkver" and before "typist", so it lands in the middle rather than at
  // the end. The `+ 2` keeps the line end in the comparison.
  EXPECT_EQ("GET /sdk-script-getdetails?sdkver=4&" + sent + "&typist=1&uploader=0 HTTP/1.0\r\n",
            requests[2].substr(0, requests[2].find("\r\n") + 2));
  // The log-off has its parameters in the body, after the blank line, and still carries the
  // session: it is released after the exchange, not before.
  EXPECT_NE(std::string::npos, requests[3].find("\r\n\r\nsdkver=4&" + sent));
}

TEST_F(ServerClientTest, LogoffForgetsTheSessionWhateverTheResult) {
  ASSERT_EQ(kResultDone, Logon());
  // The fault is switched on after the log-on, so a real session is held when the log-off is
  // refused.
  server_->SetState(ServerState(R"({"fail": {"logoff": "Server busy"}})"));
  ServerRequest logoff;
  server_requests::Logoff(&logoff);
  EXPECT_EQ(kResultFailed, ServerClient::Logoff(&wait_, &connection_, &logoff));
  EXPECT_FALSE(connection_.HasSession());
  EXPECT_EQ("Server busy", std::string(logoff.resultText.c_str()));

  // A refused log-on leaves no session behind either.
  connection_.session.AssignCString("stale");
  // The old session is put there by hand. The refusal alone wouldn't remove it; Logon's release
  // before the exchange does.
  EXPECT_EQ(kResultFailed, Logon("typist@example.com", "wrong"));
  EXPECT_FALSE(connection_.HasSession());
}

// A refusal is a complete, readable reply, so the result text is the server's own description
// instead of one made by the client.
TEST_F(ServerClientTest, ARefusalGivesTheServersDescriptionAndCommand) {
  ASSERT_EQ(kResultDone, Logon());
  server_->SetState(ServerState(R"({"fail": {"script-setstatus": "Transcript is locked"}})"));
  ServerRequest request;
  // With no command known yet the display name is the bare product name; afterwards the command is
  // added in brackets.
  EXPECT_EQ("Velmora", std::string(request.DisplayName().c_str()));
  // Status 2 is what the server's state shows as "Transcribing" once the request is accepted.
  server_requests::TranscriptStatus(&request, kTranscriptId, 2);
  EXPECT_EQ(kResultFailed, ServerClient::SetTranscriptStatus(&wait_, &connection_, &request));
  EXPECT_EQ("Transcript is locked", std::string(request.resultText.c_str()));
  EXPECT_EQ("Velmora [script-setstatus]", std::string(request.DisplayName().c_str()));
  // The refused request changed nothing on the server: the transcript keeps its first status.
  EXPECT_NE(std::string::npos, server_->State().find(R"("status": "Assigned")"));

  // Accepted, the status reaches the server.
  server_->SetState(ServerState());
  ServerRequest accepted;
  server_requests::TranscriptStatus(&accepted, kTranscriptId, 2);
  EXPECT_EQ(kResultDone, ServerClient::SetTranscriptStatus(&wait_, &connection_, &accepted));
  EXPECT_NE(std::string::npos, server_->State().find(R"("status": "Transcribing")"));
}

TEST_F(ServerClientTest, RepliesThatLackTheirResultElementsFail) {
  struct Case {
    const char* omit;
    const char* result;
  };
  // The paths to omit start below the root, while the error texts name them from the root,
  // "velmora/". With the whole `result` gone the error names that element, not one of its
  // children.
  const Case cases[] = {
      {"result/description",
       "Element not found in response from server:\nvelmora/result/description"},
      {"result/success", "Element not found in response from server:\nvelmora/result/success"},
      {"result", "Element not found in response from server:\nvelmora/result"},
  };
  for (const Case& c : cases) {
    server_->SetState(
        ServerState(std::string(R"({"omit": {"server-getdetails": [")") + c.omit + "\"]}}"));
    ServerRequest request;
    server_requests::ServerDetails(&request);
    // Each case gets a fresh request, so the text compared next can't come from the case before.
    EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &request)) << c.omit;
    EXPECT_EQ(c.result, std::string(request.resultText.c_str()));
  }
}

TEST_F(ServerClientTest, AReplyInManyPiecesEndsOnlyAtItsEndTag) {
  // Pieces of 7 bytes can't hold the end tag, which has 10 characters, so it is always split. A
  // client that looked for it inside a single piece would miss it.
  server_->SetState(ServerState(R"({"piece": 7})"));
  ServerRequest details;
  server_requests::ServerDetails(&details);
  ASSERT_EQ(kResultDone, ServerClient::Execute(&wait_, &connection_, &details));
  EXPECT_TRUE(ServerClient::ReplyComplete(details.replyText));
  // The reply text keeps the HTTP status line and headers; the XML comes after them.
  EXPECT_EQ(0u, std::string(details.replyText.c_str()).find("HTTP/1.0 200 OK\r\n"));

  // A blank after the end tag: the reply is never complete, and the client reads on until the
  // server ends the connection (or the time-out).
  ServerTimeouts timeouts;
  // Bounds the wait in case the server keeps the connection open after its reply.
  timeouts.receiveMs = 300;
  // The named object keeps the short time-outs until the test ends; as an unnamed temporary it
  // would restore the old ones at once.
  ScopedRestore shorter = SetServerTimeoutsForTesting(timeouts);
  server_->SetState(ServerState(R"({"trailing": "\r\n"})"));
  ServerRequest trailing;
  server_requests::ServerDetails(&trailing);
  // The XML arrived whole, yet the exchange fails, because ReplyComplete wants the end tag to be
  // the very last thing in the text.
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &trailing));
  EXPECT_EQ("Could not receive response from server. Server \"" + std::string(connection_.host) +
                "\" closed the connection during the response.",
            std::string(trailing.resultText.c_str()));
}

TEST_F(ServerClientTest, AServerThatNeverAnswersTimesOut) {
  ServerTimeouts timeouts;
  // Limits the wait for the first bytes of an answer, a separate setting from `receiveMs` above,
  // and with a text of its own.
  timeouts.responseWaitMs = 300;
  ScopedRestore shorter = SetServerTimeoutsForTesting(timeouts);
  // The server takes the request of the named command and sends nothing back.
  server_->SetState(ServerState(R"({"silent": ["server-getdetails"]})"));
  ServerRequest request;
  server_requests::ServerDetails(&request);
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &request));
  EXPECT_EQ("Time-out waiting for response", std::string(request.resultText.c_str()));
}

TEST_F(ServerClientTest, AReplyThatNeverEndsStopsAtTheBound) {
  server_->SetState(ServerState(R"({"endless": true})"));
  ServerRequest request;
  server_requests::ServerDetails(&request);
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &request));
  EXPECT_EQ("Could not receive response from server. Server \"" + std::string(connection_.host) +
                "\" sent a reply that did not end.",
            std::string(request.resultText.c_str()));
  // With these two limits the length is above 16,776,192 and at most 16,777,216: the client stops
  // less than one piece below the bound and doesn't step over it. What was received stays in the
  // request.
  EXPECT_LE(request.replyText.length, ServerClient::kMaxReplyBytes);
  EXPECT_GT(request.replyText.length, ServerClient::kMaxReplyBytes - ServerClient::kPieceBytes);
}

// One good download first, followed step by step, then the faults in a table.
TEST_F(ServerClientTest, DownloadsAreCheckedBeforeTheyAreKept) {
  // The memory guard refuses blocks above 50 MB.
  FakeMemoryMeasures memory(100u * 1024 * 1024);
  ASSERT_EQ(kResultDone, Logon());
  ServerRequest good;
  server_requests::RecordingDownload(&good, kRecordingId);
  ASSERT_EQ(kResultDone, ServerClient::DownloadRecording(&wait_, &connection_, &good));
  // Must hold before the buffer is read, since the next check takes this many bytes from it.
  ASSERT_EQ(sizeof kRecordingBytes - 1, good.expectedFile.byteCount);
  // Built with an explicit length, because file data is plain bytes without a terminator of their
  // own.
  EXPECT_EQ(kRecordingBytes, std::string(reinterpret_cast<char*>(good.expectedFile.buffer.data),
                                         good.expectedFile.byteCount));
  EXPECT_EQ("letter.wav", std::string(good.expectedFile.name.c_str()));
  // The client asks for the file with three bytes, "OK" and a zero byte. Written as a plain "OK"
  // the expected string would have two and not match.
  EXPECT_EQ(std::vector<std::string>{std::string("OK", 3)}, server_->EventsOf("ok"));
  // The steps in order, the bar full at the end.
  size_t at = 0;
  // Each search starts where the last step was found, so the order is checked as well as the
  // presence. Once a step is missing, `at` is `npos` and the steps after it fail too.
  for (const char* step :
       {"status0:Downloading recording;", "status1:Connecting;", "status1:Sending request;",
        "status1:Waiting for response;", "status1:Receiving response;", "status1:Parsing response;",
        "status1:Waiting for file data;", "status1:Downloading;", "status1:Verifying checksum;",
        "status1:Disconnecting;", "progress:1;"}) {
    at = wait_.log.find(step, at);
    EXPECT_NE(std::string::npos, at) << step;
  }

  struct Case {
    const char* faults;
    std::string result;
    bool okSent;  // whether the file was asked for
    // Whether the exchange itself showed the words through the progress. Where this is false,
    // showing them is left to the caller.
    bool reported;
  };
  // The checksum is compared case by case, so an upper-case digest fails though its value is
  // right. Of the byte counts, one is negative, one is beyond 64 bits and one has trailing
  // letters; 4000000000 is a proper number but above what the memory guard allows. All four are
  // refused before the file is asked for.
  const Case cases[] = {
      {R"({"md5upper": true})", "Downloaded data checksum verification failed", true, true},
      {R"({"short": 5})",
       "Download interrupted. Server \"" + std::string(connection_.host) +
           "\" closed the connection during the file.",
       true, true},
      {R"({"bytecount": "-5"})", "Could not parse response from server", false, false},
      {R"({"bytecount": "99999999999999999999"})", "Could not parse response from server", false,
       false},
      {R"({"bytecount": "4000000000"})", "Could not parse response from server", false, false},
      {R"({"bytecount": "12abc"})", "Could not parse response from server", false, false},
  };
  for (const Case& c : cases) {
    server_->SetState(ServerState(c.faults));
    // Counted before and after, because the OK of the good download and those of earlier cases are
    // in the record too.
    const size_t oksBefore = server_->EventsOf("ok").size();
    // Two or more cases share a result text, so a message left over from one could satisfy the
    // check of another.
    wait_.log.clear();
    ServerRequest request;
    server_requests::RecordingDownload(&request, kRecordingId);
    EXPECT_EQ(kResultFailed, ServerClient::DownloadRecording(&wait_, &connection_, &request))
        << c.faults;
    EXPECT_EQ(c.result, std::string(request.resultText.c_str())) << c.faults;
    EXPECT_EQ(c.okSent, server_->EventsOf("ok").size() > oksBefore) << c.faults;
    EXPECT_EQ(c.reported, wait_.log.find(std::string("message:") + c.result) != std::string::npos)
        << c.faults;
  }
}

TEST_F(ServerClientTest, AnUploadSendsTheFileAfterTheFormAndGetsASecondReply) {
  ASSERT_EQ(kResultDone, Logon());
  std::string transcript = "Dear Sir,\n";
  // Makes 6,790 bytes, 6,800 with the greeting. That is seven pieces of 1,024 bytes at most, the
  // last with 656, so the upload has to loop and to end on a partial piece.
  for (int i = 0; i < 300; ++i)
    transcript += "line " + std::to_string(i) + " of the letter\n";
  const std::string path = TempPath("letter.txt");
  WriteFileText(path, transcript);
  ServerRequest request;
  // With a null name the file goes by its own, "letter.txt", as the form below shows.
  ASSERT_TRUE(server_requests::TranscriptUpload(&request, kTranscriptId, path.c_str(), nullptr));
  ASSERT_EQ(kResultDone, ServerClient::UploadTranscript(&wait_, &connection_, &request));
  // One entry with the exact text: the pieces arrived in order and nothing was added to the file's
  // bytes.
  EXPECT_EQ(std::vector<std::string>{transcript}, server_->EventsOf("upload"));
  char md5[kMd5HexSize];
  Md5HexDigest(transcript.data(), uint32_t(transcript.size()), md5);
  const std::string form = server_->EventsOf("request").back();
  // The size and checksum travel in the form, ahead of the file, so the server can judge the bytes
  // when they come. The check stops at "session=", whose value differs from run to run.
  EXPECT_NE(std::string::npos,
            form.find("\r\n\r\nfilemd5hash=" + std::string(md5) +
                      "&filename=letter.txt&filesize=" + std::to_string(transcript.size()) +
                      "&id=" + kTranscriptId + "&sdkver=4&session="));
  EXPECT_NE(std::string::npos, server_->State().find(R"("name": "letter.txt")"));
  EXPECT_EQ("script-upload", std::string(request.command));

  // The second reply decides.
  server_->SetState(ServerState());
  // A fresh state, so the document stored by the first upload isn't there for the second.
  ServerRequest mismatch;
  ASSERT_TRUE(server_requests::TranscriptUpload(&mismatch, kTranscriptId, path.c_str(), "x.txt"));
  mismatch.fileParts.head->bytes[0] = 'X';  // the bytes no longer match their checksum
  // The checksum was computed when the request was built, before the byte changed. The form is
  // therefore accepted, and the failure comes with the reply that follows the file.
  EXPECT_EQ(kResultFailed, ServerClient::UploadTranscript(&wait_, &connection_, &mismatch));
  EXPECT_EQ("Upload checksum mismatch", std::string(mismatch.resultText.c_str()));
}

TEST_F(ServerClientTest, ConnectAndCancelFailuresSayWhatHappened) {
  ServerRequest cancelled;
  server_requests::ServerDetails(&cancelled);
  // Set before the exchange starts. The result is the stop code, not the failure code, though the
  // result text is filled in both cases.
  wait_.cancelled = true;
  EXPECT_EQ(kResultCancelled, ServerClient::Execute(&wait_, &connection_, &cancelled));
  EXPECT_EQ("Stopped", std::string(cancelled.resultText.c_str()));
  wait_.cancelled = false;

  // Points at a port where nothing listens, so the connection is refused at once instead of timing
  // out. The fixture's server keeps running on its own port and is used again below.
  snprintf(connection_.host, sizeof connection_.host, "127.0.0.1:%d", FreeLoopbackPortForTesting());
  ServerRequest refused;
  server_requests::ServerDetails(&refused);
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &refused));
  EXPECT_EQ(
      "Could not connect to server. Please check that Velmora server details have been correctly "
      "configured. The connection was refused.",
      std::string(refused.resultText.c_str()));

  // The port of the connection serves when the host names none.
  snprintf(connection_.host, sizeof connection_.host, "127.0.0.1");
  // Without a ":port" in the host text the client falls back to this field; elsewhere in these
  // tests the number in the text is the one used.
  connection_.port = uint16_t(server_->Port());
  ServerRequest defaultPort;
  server_requests::ServerDetails(&defaultPort);
  EXPECT_EQ(kResultDone, ServerClient::Execute(&wait_, &connection_, &defaultPort));
}

// The connection test's outcome and what it showed, for servers in various states.
TEST_F(ServerClientTest, TheConnectionTestChecksLogonServerAndTypistRole) {
  struct Case {
    std::string state;
    const char* email;
    const char* password;
    int result;
    const char* message;  // the one message shown, or null
    bool userAsked;
  };
  // With SDK 2 a speaker passes, as roles aren't asked for. Leaving out `roles` makes the user's
  // entry unreadable, while leaving out the whole `user` gives a readable empty list, hence two
  // different messages. A refused log-on ends the test before the server is asked about anything.
  const Case cases[] = {
      {ServerState(), "typist@example.com", "p&ss word", kResultDone, nullptr, true},
      {ServerState("{}", 2), "speaker@example.com", "secret", kResultDone, nullptr, false},
      {ServerState(), "speaker@example.com", "secret", kResultFailed,
       "User does not have the role of typist", true},
      {ServerState(), "typist@example.com", "wrong", kResultFailed,
       "Invalid e-mail address or password", false},
      {ServerState(R"({"omit": {"server-getdetails": ["server/application/sdk"]}})"),
       "typist@example.com", "p&ss word", kResultFailed, "Couldn't parse server details.", false},
      {ServerState(R"({"omit": {"user-getdetails": ["userlist/user/roles"]}})"),
       "typist@example.com", "p&ss word", kResultFailed, "Couldn't parse user details.", true},
      {ServerState(R"({"omit": {"user-getdetails": ["userlist/user"]}})"), "typist@example.com",
       "p&ss word", kResultFailed, "User role not found", true},
      {ServerState(R"({"fail": {"logoff": "Log-off refused"}})"), "typist@example.com", "p&ss word",
       kResultFailed, "Log-off refused", true},
      // The first failure is the one shown: the log-off's is not.
      {ServerState(R"({"fail": {"logoff": "Log-off refused"}})"), "speaker@example.com", "secret",
       kResultFailed, "User does not have the role of typist", true},
  };
  for (const Case& c : cases) {
    server_->SetState(c.state);
    // The server's record grows over all cases; this index marks where the requests of the present
    // one begin.
    const size_t before = server_->EventsOf("request").size();
    // A log of its own for each case, so the messages counted below belong to it alone.
    RecordingWaitForTesting wait;
    EXPECT_EQ(c.result, ServerClient::TestConnection(&wait, &connection_, c.email, c.password))
        << c.email << " " << c.state;
    std::vector<std::string> messages;
    // "message:" has 8 characters, and an entry ends at ";". Found at 100 with the ";" at 120, the
    // text is the 12 characters from 108. A message with a semicolon inside would be cut short.
    // The `++at` moves on past the present match.
    for (size_t at = 0; (at = wait.log.find("message:", at)) != std::string::npos; ++at)
      messages.push_back(wait.log.substr(at + 8, wait.log.find(';', at) - at - 8));
    // The whole list is compared, so a second message fails the case just as a missing one does.
    EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{},
              messages)
        << c.state;
    const std::vector<std::string> requests = server_->EventsOf("request");
    bool userAsked = false;
    // Position 4 is right after "GET ", so this matches the request's own path and not the same
    // words further on.
    for (size_t i = before; i < requests.size(); ++i)
      userAsked |= requests[i].find("/sdk-user-getdetails?email=") == 4;
    EXPECT_EQ(c.userAsked, userAsked) << c.state;
    // Holds after every outcome: a refused log-on leaves no session, and a log-off drops it even
    // when refused.
    EXPECT_FALSE(connection_.HasSession());
    EXPECT_NE(std::string::npos, wait.log.find("status0:Testing connection...;"));
  }
}

// Replaces the plain set-up instead of extending it, so `server_` is null until a test starts a
// server with a certificate pair.
class ServerClientTlsTest : public ServerClientTest {
 protected:
  void SetUp() override {
    SetServerProgramVersion("0.1");
    // The certificates have to exist before StartServer can be given one of their pairs.
    ASSERT_TRUE(certificates_.Make(TempHome()));
  }
  // Holds the pair `host`, issued by the authority in `caFile`, and the pair `untrusted`, issued
  // by another one.
  TestCertificatesForTesting certificates_;
};

TEST_F(ServerClientTlsTest, OnlyAVerifiedServerIsSpokenTo) {
  StartServer(ServerState(), &certificates_.host);
  // The test CA is not trusted yet.
  ServerRequest refused;
  // A log-on is used here because it carries the password: the empty record checked below shows
  // that nothing of it reached the server.
  server_requests::Logon(&refused, "typist@example.com", "p&ss word");
  EXPECT_EQ(kResultFailed, ServerClient::Logon(&wait_, &connection_, &refused));
  // A refused certificate says so after "not secure", naming why.
  EXPECT_EQ("Connection is not secure. TLS refused: the certificate of server \"" +
                std::string(connection_.host) +
                "\" was refused: the certificate's issuer is not trusted.",
            std::string(refused.resultText.c_str()));
  EXPECT_TRUE(server_->EventsOf("request").empty());

  // Lasts to the end of the test, so the second server further down is also met with this
  // authority accepted.
  ScopedRestore trust = TrustCaForTesting(certificates_.caFile);
  // The same server, with the same certificate, is now accepted; the client's list of authorities
  // is all that changed.
  ASSERT_EQ(kResultDone, Logon());
  ServerRequest download;
  server_requests::RecordingDownload(&download, kRecordingId);
  // Goes over TLS through the same steps as the plain download, including the request for the file
  // and its checksum.
  ASSERT_EQ(kResultDone, ServerClient::DownloadRecording(&wait_, &connection_, &download));
  EXPECT_EQ(kRecordingBytes, std::string(reinterpret_cast<char*>(download.expectedFile.buffer.data),
                                         download.expectedFile.byteCount));
  const std::string path = TempPath("script.txt");
  WriteFileText(path, "the transcript");
  ServerRequest upload;
  ASSERT_TRUE(server_requests::TranscriptUpload(&upload, kTranscriptId, path.c_str(), nullptr));
  EXPECT_EQ(kResultDone, ServerClient::UploadTranscript(&wait_, &connection_, &upload));
  EXPECT_EQ(std::vector<std::string>{"the transcript"}, server_->EventsOf("upload"));

  // A server whose certificate comes from another CA stays refused with the test CA trusted.
  StartServer(ServerState(), &certificates_.untrusted);
  ServerRequest other;
  server_requests::ServerDetails(&other);
  // `connection_` still holds the session from the first server. The handshake fails before any
  // request is written, so the session doesn't reach the second one.
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &other));
  EXPECT_EQ("Connection is not secure. TLS refused: the certificate of server \"" +
                std::string(connection_.host) +
                "\" was refused: the certificate's issuer is not trusted.",
            std::string(other.resultText.c_str()));
  // This is the record of the second server, which started empty; the requests of the first went
  // with it.
  EXPECT_TRUE(server_->EventsOf("request").empty());
}

TEST_F(ServerClientTlsTest, AHandshakeThatNeverEndsStopsAtItsTimeOut) {
  ServerTimeouts timeouts;
  // The limit of 300 milliseconds appears as "1 second" in the text below, which counts in whole
  // seconds and rounds up.
  timeouts.handshakeMs = 300;
  ScopedRestore shorter = SetServerTimeoutsForTesting(timeouts);
  LoopbackListenerForTesting silent;  // connections wait in its queue, never answered
  // No StartServer here, so the host and the TLS switch are set by hand. The system completes the
  // TCP connection for a listening socket even if nobody accepts it, so connecting succeeds and
  // the wait falls in the handshake.
  snprintf(connection_.host, sizeof connection_.host, "%s", silent.HostPort().c_str());
  connection_.tls = true;
  ServerRequest request;
  server_requests::ServerDetails(&request);
  EXPECT_EQ(kResultFailed, ServerClient::Execute(&wait_, &connection_, &request));
  EXPECT_EQ("Connection is not secure. TLS refused: the TLS handshake with server \"" +
                silent.HostPort() + "\" did not finish within 1 second.",
            std::string(request.resultText.c_str()));
}

}  // namespace
