/*
 * Sends mail through SmtpSendMail to a peer process on loopback, then reads back what the peer
 * stored for message 1, 2 and so on. A test starts its peer first, because the port it got goes
 * into the request or into a port mapping, and a port of 0 ends the test. The recording wait
 * collects status texts, error messages and pauses in one log string, which the failure tests
 * search. Mappings, time-outs and trust settings are held by ScopedRestore objects, so they must
 * stay in scope until the send is over. Other tests call the address checks, the Message-ID
 * formatter and the MX lookup directly.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/oauth_provider_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/mail/email_address.h"
#include "transfer/mail/mail_exchanger.h"
#include "transfer/mail/mime_message.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/mail/smtp_timeouts.h"
#include "transfer/net/net_address.h"
#include "transfer/net/plain_tcp.h"
#include "transfer/oauth/gmail_send.h"
#include "transfer/oauth/oauth_tokens.h"
#include "transfer/oauth/token_cache.h"

namespace {

using tarvel::test::PeerProcessForTesting;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

using SmtpPeer = tarvel::test::SmtpPeerForTesting;

// Fills in the parts the tests have in common; each test then overrides what it is about. Host is
// a fixed array and cuts a longer name, while To is assigned from the caller's pointer, so the
// text behind it must live until the send is done.
SmtpRequest Request(const std::string& host, const char* to) {
  SmtpRequest request;
  snprintf(request.Host, sizeof request.Host, "%s", host.c_str());
  request.To = to;
  request.From = "typist@example.com";
  request.Subject = "Transcript 12";
  request.Body = "Dear Sir,\r\nthe text.";
  return request;
}

TEST(SmtpClientTest, PlainRelayWithoutUserGreetsWithHeloAndDelivers) {
  SmtpPeer peer("smtp-plain", {});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  // SMTP ends a message with a line holding one dot, so a leading dot is doubled on the wire:
  // ".first line" travels as "..first line" and "..second" as "...second". The last line has no
  // line break, and the expected text shows one added.
  request.Body = ".first line\r\n..second\r\nlast";
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  // With neither a user name nor UseSsl set, the client has no need of extensions and greets with
  // HELO.
  EXPECT_EQ(peer.Received(1, "hello"), "HELO");
  EXPECT_EQ(peer.Received(1, "from"), "typist@example.com");
  EXPECT_EQ(peer.Received(1, "to"), "doctor@example.org");
  EXPECT_EQ(peer.Received(1, "auth"), "0");
  EXPECT_EQ(peer.Received(1, "subject"), "Transcript 12");
  // The server undoes the dot-stuffing: the body arrives as it was written.
  EXPECT_EQ(peer.Received(1, "text"), ".first line\r\n..second\r\nlast\r\n");
  // The peer's "headers" entry ends its lines with a bare LF, so searches in it use \n; "raw"
  // keeps the CR LF pairs.
  EXPECT_NE(peer.Received(1, "headers").find("X-Mailer: Tarvel\n"), std::string::npos);
  EXPECT_NE(wait.log.find("status1:Email sent;"), std::string::npos) << wait.log;
}

TEST(SmtpClientTest, LongLinesAreCutAtSevenHundredAndAccentedSubjectsAreOneEncodedWord) {
  SmtpPeer peer("smtp-lines", {});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  // 1000 characters must come out as a line of 700 and one of 300, and the short line after them
  // stays whole.
  const std::string line(1000, 'x');
  const std::string body = line + "\r\nend";
  request.Body = body.c_str();
  // The "e" after the accented letter is written as \x65 because a hex escape takes in every hex
  // digit that follows: "\xA9e" would be read as one number.
  request.Subject = "Dict\xC3\xA9\x65 de Jean";
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  const std::string raw = peer.Received(1, "raw");
  EXPECT_NE(raw.find("\r\n" + std::string(700, 'x') + "\r\n" + std::string(300, 'x') + "\r\nend"),
            std::string::npos);
  // The two UTF-8 bytes of the accented letter become =C3=A9 and each space =20, all inside a
  // single encoded word. The decoded subject below proves that nothing was lost.
  EXPECT_NE(raw.find("Subject: =?utf-8?q?Dict=C3=A9e=20de=20Jean?=\r\n"), std::string::npos) << raw;
  EXPECT_EQ(peer.Received(1, "subject"), "Dict\xC3\xA9\x65 de Jean");
}

TEST(SmtpClientTest, AttachmentsArriveByteIdenticalAndUnreadableOnesHaveHeadersOnly) {
  SmtpPeer peer("smtp-attach", {});
  ASSERT_NE(peer.Port(), 0);
  std::string sound;
  // 7 and 256 share no factor, so the first 256 steps already give every byte value once, among
  // them NUL, CR and LF, which a transfer in text form would damage.
  for (int i = 0; i < 5000; ++i)
    sound += char(i * 7 % 256);
  const std::string soundPath = TempPath("Dict\xC3\xA9\x65 1.WAV");
  WriteFileText(soundPath, sound);
  const std::string emptyPath = TempPath("empty.mp3");
  WriteFileText(emptyPath, "");
  // This file is never created. It must not fail the send: its part still arrives with a name and
  // the general type application/octet-stream.
  const std::string missing = TempPath("gone.pdf");
  // The array borrows the pointers of the three path strings, which therefore have to outlive the
  // send.
  const char* attachments[] = {soundPath.c_str(), emptyPath.c_str(), missing.c_str()};
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  // The body holds the plain boundary, which must then be made longer.
  request.Body = "see gc0p4Jq0M2Yt08jU534c here";
  request.Attachments = attachments;
  request.AttachmentCount = 3;
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "text"), "see gc0p4Jq0M2Yt08jU534c here");  // no CR LF: a part
  EXPECT_EQ(peer.Received(1, "att0"), sound);
  EXPECT_EQ(peer.Received(1, "att0.name"), "Dict\xC3\xA9\x65 1.WAV\naudio/wav");
  EXPECT_EQ(peer.Received(1, "att1"), "");
  EXPECT_EQ(peer.Received(1, "att1.name"), "empty.mp3\naudio/mpeg");
  EXPECT_EQ(peer.Received(1, "att2.name"), "gone.pdf\napplication/octet-stream");
  // The two checks belong together: the boundary starts with the plain text, but no line ends
  // right after it, so something was appended to keep it apart from the body.
  EXPECT_NE(peer.Received(1, "raw").find("boundary=gc0p4Jq0M2Yt08jU534c"), std::string::npos);
  EXPECT_EQ(peer.Received(1, "raw").find("boundary=gc0p4Jq0M2Yt08jU534c\r\n"), std::string::npos);
}

TEST(SmtpClientTest, OneRejectedRecipientOfTwoStillDeliversToTheOther) {
  SmtpPeer peer("smtp-reject", {"--reject", "gone@example.org"});
  ASSERT_NE(peer.Port(), 0);
  // The refused address stands first, so the send has to go on after a refusal to reach the second
  // one.
  SmtpRequest request = Request(peer.HostPort(), "gone@example.org, doctor@example.org");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "to"), "doctor@example.org");
}

TEST(SmtpClientTest, HeaderTextsLoseTheirLineBreaks) {
  SmtpPeer peer("smtp-inject", {});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  // Left as it is, the CR LF would end the Subject line and turn the rest into a Bcc header. The
  // breaks are dropped without a space in their place, hence "HelloBcc:" below.
  request.Subject = "Hello\r\nBcc: victim@example.net";
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  const std::string headers = peer.Received(1, "headers");
  EXPECT_EQ(headers.find("\nBcc:"), std::string::npos) << headers;
  EXPECT_EQ(peer.Received(1, "subject"), "HelloBcc: victim@example.net");
}

// The Message-ID header of one received message, "" when it has none.
std::string MessageIdOf(const std::string& headers) {
  // The name is searched with a line feed before it, so the same text inside another header's
  // value does not match. With the line feed at 40, the 12 characters of the name put the value at
  // 53. If no line feed follows, substr takes the rest of the string.
  const std::string name = "Message-ID: ";
  const size_t at = headers.find("\n" + name);
  if (at == std::string::npos)
    return "";
  const size_t start = at + 1 + name.size();
  return headers.substr(start, headers.find('\n', start) - start);
}

TEST(SmtpClientTest, EachMessageCarriesItsOwnMessageIdInTheSendersDomain) {
  SmtpPeer peer("smtp-message-id", {});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  // The same request goes out twice, so a difference between the two IDs can only come from the
  // sending code. The peer counts messages across connections, which makes the second one number
  // 2.
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  const std::string first = MessageIdOf(peer.Received(1, "headers"));
  const std::string second = MessageIdOf(peer.Received(2, "headers"));
  // regex_match must cover the whole string, so a stray blank or CR around the ID would fail the
  // test too.
  const std::regex form("<[0-9a-f]{32}@example\\.com>");
  EXPECT_TRUE(std::regex_match(first, form)) << peer.Received(1, "headers");
  EXPECT_TRUE(std::regex_match(second, form)) << peer.Received(2, "headers");
  EXPECT_NE(first, second);
}

TEST(SmtpClientTest, TheMessageIdTakesOnlyTheDomainOfTheSender) {
  // The last @ counts, as "a@b@relay-1.example.net" shows. The domain stops at the first character
  // that does not belong in one, so "exa mple.com" gives "exa", and a sender without any domain
  // gives "localhost".
  const struct {
    const char* sender;
    const char* domain;
  } cases[] = {
      {"typist@example.com", "@example.com>"},
      {"Typist <typist@mail.example.com>", "@mail.example.com>"},
      {"a@b@relay-1.example.net", "@relay-1.example.net>"},
      {"typist@exa mple.com", "@exa>"},
      {"typist@exa\"mple.com", "@exa>"},
      {"no address", "@localhost>"},
      {"typist@", "@localhost>"},
      {"", "@localhost>"},
  };
  for (const auto& c : cases) {
    char id[kMessageIdSize];
    FormatMessageId(c.sender, id, sizeof id);
    const std::string text = id;
    // This has to stop the test before the next line, since substr throws when its start lies
    // beyond the end of the string.
    ASSERT_GT(text.size(), 34u) << c.sender;
    // "<" and 32 digits fill positions 0 to 32, so the text from 33 on is "@", the domain and ">".
    EXPECT_EQ(text.substr(33), c.domain) << c.sender;
  }
}

// Makes fresh certificates for each test and has the client trust their CA until the test ends. A
// failed assertion in SetUp keeps the test body from running.
class SmtpTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = TempPath("smtp-certs");
    // The result goes unchecked, so a folder that already exists is no failure.
    mkdir(folder.c_str(), 0700);
    ASSERT_TRUE(certificates_.Make(folder));
    trust_ = tarvel::test::TrustCaForTesting(certificates_.caFile);
  }
  tarvel::test::TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
};

TEST_F(SmtpTlsTest, Port465StartsTlsBeforeTheGreeting) {
  SmtpPeer peer("smtp-465", {"--tls", certificates_.host.cert, certificates_.host.key});
  ASSERT_NE(peer.Port(), 0);
  // The request names port 465 because the client chooses TLS from the start by that number;
  // UseSsl stays unset. The mapping leads the connection to the port the peer really has.
  ScopedRestore map = MapLoopbackPortForTesting(465, peer.Port());
  SmtpRequest request = Request("localhost:465", "doctor@example.org");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "tls"), "1");
}

TEST_F(SmtpTlsTest, StartTlsThenAuthLoginWithTheUserName) {
  SmtpPeer peer("smtp-starttls", {"--starttls", certificates_.host.cert, certificates_.host.key,
                                  "--login", "typist", std::string(80, 'p')});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request("localhost:" + std::to_string(peer.Port()), "doctor@example.org");
  snprintf(request.UserName, sizeof request.UserName, "typist");
  // Longer than 57 bytes: its base64 must still go as one line.
  snprintf(request.Password, sizeof request.Password, "%s", std::string(80, 'p').c_str());
  // The peer offers STARTTLS, which the client can only learn from the reply to EHLO, so the
  // greeting checked below is EHLO and not HELO.
  request.UseSsl = 1;
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "hello"), "EHLO");
  EXPECT_EQ(peer.Received(1, "tls"), "1");
  EXPECT_EQ(peer.Received(1, "auth"), "1");
}

TEST_F(SmtpTlsTest, AWrongPasswordIsReported) {
  // The peer offers no STARTTLS and the request does not ask for it, so the login takes place on
  // the plain connection and fails on the password alone.
  SmtpPeer peer("smtp-badlogin", {"--login", "typist", "right"});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  snprintf(request.UserName, sizeof request.UserName, "typist");
  snprintf(request.Password, sizeof request.Password, "wrong");
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  // The expected text stops after the server's code, which leaves the wording of its reply open.
  EXPECT_NE(wait.log.find("message:Email authentication username or password not accepted (535): "
                          "doctor@example.org The server said: 535 "),
            std::string::npos)
      << wait.log;
  EXPECT_FALSE(peer.HasMessage(1));
}

// A refused certificate is told as such, naming why; nothing is sent.
TEST_F(SmtpTlsTest, ARefusedCertificateIsReportedAsSuch) {
  // SetUp has made the client trust one CA, and this certificate comes from another issuer. The
  // peer offers STARTTLS, so the failure comes while TLS is being set up.
  SmtpPeer peer("smtp-untrusted",
                {"--starttls", certificates_.untrusted.cert, certificates_.untrusted.key});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request("localhost:" + std::to_string(peer.Port()), "doctor@example.org");
  request.UseSsl = 1;
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  EXPECT_NE(wait.log.find("message:TLS refused: the certificate of mail server \"localhost:" +
                          std::to_string(peer.Port()) +
                          "\" was refused: the certificate's issuer is not trusted.;"),
            std::string::npos)
      << wait.log;
  EXPECT_FALSE(peer.HasMessage(1));
}

TEST(SmtpClientTest, UseSslWithoutStartTlsNeverSendsCredentials) {
  SmtpPeer peer("smtp-nostarttls", {"--login", "typist", "secret"});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  snprintf(request.UserName, sizeof request.UserName, "typist");
  snprintf(request.Password, sizeof request.Password, "secret");
  // With a user name set, a server without STARTTLS ends the send. The 8-bit test below sets the
  // same value without a user name and its mail goes out unencrypted.
  request.UseSsl = 1;
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  EXPECT_NE(wait.log.find("message:Encryption required for requested Email server. Please check "
                          "your Email Settings.;"),
            std::string::npos)
      << wait.log;
  // The password must not turn up in the log either, whatever the reason for the failure.
  EXPECT_EQ(wait.log.find("secret"), std::string::npos);
  EXPECT_FALSE(peer.HasMessage(1));
}

TEST(SmtpClientTest, AnUnreachable587FallsBackTo25) {
  SmtpPeer peer("smtp-25", {});
  ASSERT_NE(peer.Port(), 0);
  const int closed = tarvel::test::FreeLoopbackPortForTesting();
  // Nothing listens on the port that 587 is led to, so the first attempt is refused, and only the
  // second one, to 25, finds the peer.
  ScopedRestore to587 = MapLoopbackPortForTesting(587, uint16_t(closed));
  ScopedRestore to25 = MapLoopbackPortForTesting(25, peer.Port());
  // No port is given here, which leaves the choice to the client; a host with a port would be
  // tried at that port.
  SmtpRequest request = Request("127.0.0.1", "doctor@example.org");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_TRUE(peer.HasMessage(1));
}

// Hostile servers fail the send, each told by what it did.
TEST(SmtpClientTest, HostileServersFailWithWhatTheyDid) {
  SmtpTimeouts shortWait;
  shortWait.replyMs = 1500;  // a greeting that never comes
  // The short time-out lasts for this test only and is put back when the object goes out of scope.
  ScopedRestore restore = SetSmtpTimeoutsForTesting(shortWait);
  const struct {
    const char* mode;
    // The wording follows the quoted host and port in the cause. The time-out of 1500 ms is told
    // there as 2 seconds.
    const char* did;
  } cases[] = {
      {"greeting", "sent no greeting within 2 seconds."},
      {"endless", "sent a reply that did not end after HELO."},
      {"close-in-data", "closed the connection while sending the message."},
  };
  for (const auto& c : cases) {
    SmtpPeer peer(std::string("smtp-hostile-") + c.mode, {"--hostile", c.mode});
    ASSERT_NE(peer.Port(), 0);
    SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
    RecordingWaitForTesting wait;
    std::string cause;
    // Given a string for the cause, the send puts its reason there and logs no "message:" entry,
    // so the caller can decide how to tell it.
    EXPECT_EQ(SmtpSendMail(&wait, request, &cause), kResultFailed) << c.mode;
    EXPECT_EQ(wait.log.find("Email sent"), std::string::npos) << c.mode;
    EXPECT_EQ(wait.log.find("message:"), std::string::npos) << c.mode << ": " << wait.log;
    EXPECT_EQ(cause, "Mail server \"" + peer.HostPort() + "\" " + c.did) << c.mode;
  }
}

// A reply must arrive whole within its time-out: a greeting trickled a byte at a time (each byte
// well within it) is given up, and nothing follows it.
TEST(SmtpClientTest, AGreetingTrickledByteByByteEndsAtTheReplyTimeOut) {
  SmtpTimeouts shortWait;
  shortWait.replyMs = 1500;
  ScopedRestore restore = SetSmtpTimeoutsForTesting(shortWait);
  SmtpPeer peer("smtp-trickle", {"--hostile", "trickle"});
  ASSERT_NE(peer.Port(), 0);
  SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  // The peer writes what came after its greeting once the greeting is out.
  const std::string after = TempPath("smtp-trickle/after-greeting");
  struct stat info {};
  // The send has given up by now, but the peer is still trickling its greeting. The loop looks for
  // the file every 50 ms, at most 600 times, which is about 30 seconds.
  for (int i = 0; i < 600 && stat(after.c_str(), &info) != 0; ++i)
    usleep(50000);
  ASSERT_EQ(stat(after.c_str(), &info), 0) << "the peer never finished its greeting";
  // An empty file means the client sent nothing after it gave up, not even a greeting of its own.
  EXPECT_EQ(ReadFileText(after), "");
}

// The text part of an 8-bit body says so: 8bit to a server that offers 8BITMIME (with BODY=8BITMIME
// on MAIL FROM), quoted-printable to one that does not; either way it arrives as written.
TEST(SmtpClientTest, AnEightBitBodyIsMarkedOrQuotedAsTheServerTakesIt) {
  // Each line tries something else: bytes above 127, then a line too long for quoted-printable
  // with a blank at its end, which that encoding has to escape, then a last line without a break.
  const std::string body = "Dict\xC3\xA9\x65 de Jean\r\n" + std::string(90, 'a') + " \r\nfin";
  for (const bool ehlo : {true, false}) {
    SCOPED_TRACE(ehlo ? "8BITMIME offered" : "HELO: no extensions");
    SmtpPeer peer(ehlo ? "smtp-8bit" : "smtp-qp", {});
    ASSERT_NE(peer.Port(), 0);
    SmtpRequest request = Request(peer.HostPort(), "doctor@example.org");
    request.Body = body.c_str();
    request.UseSsl = ehlo ? 1 : 0;  // "if available": EHLO, and no STARTTLS offered here
    RecordingWaitForTesting wait;
    ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
    const std::string headers = peer.Received(1, "headers");
    EXPECT_NE(headers.find(ehlo ? "Content-Transfer-Encoding: 8bit\n"
                                : "Content-Transfer-Encoding: quoted-printable\n"),
              std::string::npos)
        << headers;
    EXPECT_EQ(peer.Received(1, "text"), body + "\r\n");
    const std::string raw = peer.Received(1, "raw");
    // Measures each line that ends in CR LF, without counting the pair itself: at most 998
    // characters in SMTP and 76 in quoted-printable. For the 90 letters the second limit forces a
    // soft break.
    for (size_t start = 0, end; (end = raw.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      EXPECT_LE(end - start, ehlo ? 998u : 76u) << raw.substr(start, end - start);
  }
}

TEST(SmtpClientTest, NoRecipientsIsReported) {
  // The list holds only blanks and a comma, thus no address. That is what gets reported, not a
  // failure to connect to port 1.
  SmtpRequest request = Request("127.0.0.1:1", " , ");
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  EXPECT_NE(wait.log.find("message:No recipients listed to receive email.;"), std::string::npos);
}

TEST(EmailAddressTest, ValidityTable) {
  // 64 characters is the longest local part allowed; the table adds one more "a" to go over it.
  const std::string local64(64, 'a');
  // 64 + 1 + 251 + 4 makes 320 characters, the longest valid address; the next string has one
  // more. The 251 letters form a single label, so labels have no shorter limit of their own here.
  const std::string long320 = std::string(64, 'a') + "@" + std::string(251, 'b') + ".com";
  const std::string long321 = std::string(64, 'a') + "@" + std::string(252, 'b') + ".com";
  const struct {
    std::string address;
    bool valid;
  } cases[] = {
      {"doctor@example.org", true},
      {"first.last+tag@mail.example.co.uk", true},
      {"a!#$%&'*+-/=?^_`{|}~@example.org", true},
      {local64 + "@example.org", true},
      {local64 + "a@example.org", false},
      {long320, true},
      {long321, false},
      {"first..last@example.org", false},
      {".first@example.org", false},
      {"first.@example.org", false},
      {"doctor@localhost", false},
      {"doctor@example..org", false},
      {"doctor@-example.org", false},
      {"doctor@example.org-", false},
      {"doctor@exa_mple.org", false},
      {"doctor example.org", false},
      {"@example.org", false},
      {"doctor@", false},
      {"doc tor@example.org", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidEmailAddress(c.address.c_str()), c.valid) << c.address;
  // Blanks around an address are allowed, but a comma with nothing after it makes the whole list
  // invalid.
  EXPECT_TRUE(IsValidEmailAddressList(" a@example.org , b@example.org"));
  EXPECT_FALSE(IsValidEmailAddressList("a@example.org,"));
}

TEST(EmailAddressTest, RecipientListEndsAtAnythingButAComma) {
  const char* cursor = " a@x.org ,\tb@y.org c@z.org";
  char address[kEmailAddressSize];
  std::vector<std::string> found;
  // Each call moves the cursor on and overwrites the same buffer, so the address is copied into
  // the vector before the next call.
  while (NextRecipient(&cursor, address))
    found.push_back(address);
  EXPECT_EQ(found, (std::vector<std::string>{"a@x.org", "b@y.org"}));
}

}  // namespace

namespace {

// The DNS stand-in (tests/peers/dns_mx_peer.py) with its MX table, made the resolver of MX queries.
class DnsPeer {
 public:
  // Takes entries such as "example.org=localhost", or "cut.test=!truncated" for a bad answer, and
  // hands them to the script as arguments. Tests check Port() for 0 before they rely on the
  // lookup.
  explicit DnsPeer(const std::vector<std::string>& table) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     tarvel::test::SourcePath("tests/peers/dns_mx_peer.py")};
    argv.insert(argv.end(), table.begin(), table.end());
    port_ = uint16_t(process_.StartAndReadPort(argv));
    // The address is passed in network byte order, the port as a plain number.
    nameserver_ = SetMailNameserverForTesting(htonl(INADDR_LOOPBACK), port_);
  }
  uint16_t Port() const { return port_; }

 private:
  PeerProcessForTesting process_;
  uint16_t port_ = 0;
  // Declared last and so destroyed first: the former resolver is back before the process that
  // answered the queries goes away.
  ScopedRestore nameserver_;
};

TEST(MailExchangerTest, TheFirstMxRecordNamesTheHostAndBadAnswersFallBackToTheDomain) {
  DnsPeer dns({"example.org=localhost", "cut.test=!truncated", "lie.test=!lying"});
  ASSERT_NE(dns.Port(), 0);
  char host[260];
  sockaddr_in address = LookUpMailExchanger("example.org", host);
  EXPECT_STREQ(host, "localhost");
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(address.sin_port), 25);
  // A truncated answer, a lying one and a domain missing from the table end alike: the domain
  // itself becomes the host, and an address of 0 says that it was not resolved.
  for (const char* domain : {"cut.test", "lie.test", "none.test"}) {
    address = LookUpMailExchanger(domain, host);
    EXPECT_STREQ(host, domain);
    EXPECT_EQ(address.sin_addr.s_addr, 0u) << domain;
  }
  // A numeric host with a port is taken as it stands, in place of port 25 used above.
  address = LookUpMailExchanger("127.0.0.1:2525", host);
  EXPECT_EQ(ntohs(address.sin_port), 2525);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
}

TEST(SmtpDirectTest, TwoDomainsMakeTwoConnectionsOneAfterTheOther) {
  SmtpPeer peer("smtp-direct", {});
  ASSERT_NE(peer.Port(), 0);
  DnsPeer dns({"example.org=localhost", "example.net=localhost"});
  ASSERT_NE(dns.Port(), 0);
  ScopedRestore to25 = MapLoopbackPortForTesting(25, peer.Port());
  // An empty host means direct delivery: each recipient's domain is looked up and served by a
  // connection of its own. Both domains lead to localhost, so one peer sees the two messages in
  // order.
  SmtpRequest request = Request("", "doctor@example.org, nurse@example.net");
  // Without a sender the client makes one from "Tarvel" and the recipient's domain, so it differs
  // between the two messages.
  request.From = "";
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "to"), "doctor@example.org");
  EXPECT_EQ(peer.Received(1, "from"), "Tarvel@example.org");
  EXPECT_EQ(peer.Received(2, "to"), "nurse@example.net");
  EXPECT_EQ(peer.Received(2, "from"), "Tarvel@example.net");
}

TEST(SmtpDirectTest, AnyFailedAddressFailsTheSendAndUnresolvedHostsAreNeverConnected) {
  SmtpPeer peer("smtp-direct-fail", {});
  ASSERT_NE(peer.Port(), 0);
  // Names under .invalid are reserved and never resolve, so bad.test has an exchanger but no
  // address.
  DnsPeer dns({"example.org=localhost", "bad.test=nowhere.invalid"});
  ASSERT_NE(dns.Port(), 0);
  ScopedRestore to25 = MapLoopbackPortForTesting(25, peer.Port());
  // The failing address comes first, to show that the one after it is still served although the
  // send as a whole is reported as failed.
  SmtpRequest request = Request("", "someone@bad.test, doctor@example.org");
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed) << wait.log;
  EXPECT_NE(wait.log.find("message:Unable to connect to mail server \"bad.test\". No address was "
                          "found for its name.;"),
            std::string::npos)
      << wait.log;
  // The log holds a pause of 5000 ms besides the message about the failure.
  EXPECT_NE(wait.log.find("sleep:5000;"), std::string::npos);
  EXPECT_EQ(peer.Received(1, "to"), "doctor@example.org");
  EXPECT_FALSE(peer.HasMessage(2));
}

TEST(SmtpDirectTest, AnUnreachableRelayWithSendDirectDeliversToTheExchanger) {
  SmtpPeer peer("smtp-relay-down", {});
  ASSERT_NE(peer.Port(), 0);
  DnsPeer dns({"example.org=localhost"});
  ASSERT_NE(dns.Port(), 0);
  ScopedRestore to25 = MapLoopbackPortForTesting(25, peer.Port());
  const int closed = tarvel::test::FreeLoopbackPortForTesting();
  SmtpRequest request = Request("127.0.0.1:" + std::to_string(closed), "doctor@example.org");
  RecordingWaitForTesting wait;
  EXPECT_EQ(SmtpSendMail(&wait, request), kResultFailed);
  EXPECT_NE(wait.log.find(
                "message:Unable to connect to mail server \"127.0.0.1:" + std::to_string(closed) +
                "\" when sending an email to \"doctor@example.org\". The connection was refused.;"),
            std::string::npos)
      << wait.log;
  // The same request is sent again with only this changed: the relay is still unreachable, but now
  // the client looks up the recipient's exchanger and delivers there.
  request.SendDirect = 1;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "to"), "doctor@example.org");
}

}  // namespace

namespace {

// The OAuth relays, known by their public names, resolved to the aiosmtpd peer on loopback; the
// OAuth provider stand-in answers the token checks and the Gmail interface.
class SmtpOAuthRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(provider_.Port(), 0); }
  tarvel::test::OAuthProviderForTesting provider_;
};

TEST_F(SmtpOAuthRelayTest, TheMicrosoftRelayTakesXoauth2WithTheCachedToken) {
  SmtpPeer peer("smtp-xoauth2", {"--xoauth2", "typist@example.com", "ms-token"});
  ASSERT_NE(peer.Port(), 0);
  // The provider is told to accept the same token that goes into the cache, as it answers the
  // token checks.
  provider_.SetState(R"({"graph_tokens": ["ms-token"]})");
  // An expiry 5000 seconds ahead keeps the cached token current for the whole test. The request
  // has no password, so the login rests on this token.
  StoreAccessToken(kMicrosoftAuthKey, "ms-token", int64_t(time(nullptr)) + 5000);
  // The relay's name leads to loopback and its port 587 to the peer, so the client can be given
  // the public name unchanged.
  ScopedRestore resolve = ResolveHostToLoopbackForTesting(kOffice365RelayHost);
  ScopedRestore to587 = MapLoopbackPortForTesting(587, peer.Port());
  SmtpRequest request = Request(kOffice365RelayHost, "doctor@example.org");
  snprintf(request.UserName, sizeof request.UserName, "typist@example.com");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(peer.Received(1, "auth"), "1");
  EXPECT_EQ(peer.Received(1, "hello"), "EHLO");
  EXPECT_EQ(wait.log.find("ms-token"), std::string::npos);
}

TEST_F(SmtpOAuthRelayTest, TheGmailRelayHandsTheMessageToTheGmailInterface) {
  SmtpPeer peer("smtp-gmail", {});
  ASSERT_NE(peer.Port(), 0);
  StoreAccessToken(kGmailAuthCacheKey, "gmail-token", int64_t(time(nullptr)) + 5000);
  ScopedRestore resolve = ResolveHostToLoopbackForTesting(kGmailRelayHost);
  // SMTP to this relay would end at the peer. That gives the last check its meaning: the peer has
  // no message because the client went to the Gmail interface.
  ScopedRestore to587 = MapLoopbackPortForTesting(587, peer.Port());
  SmtpRequest request = Request(kGmailRelayHost, "doctor@example.org");
  snprintf(request.UserName, sizeof request.UserName, "typist@example.com");
  RecordingWaitForTesting wait;
  ASSERT_EQ(SmtpSendMail(&wait, request), kResultDone) << wait.log;
  EXPECT_EQ(provider_.RequestsTo(kGmailSendPath).size(), 1u);
  EXPECT_FALSE(peer.HasMessage(1));
}

}  // namespace
