#include "transfer/oauth/gmail_send.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto/base64.h"
#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/oauth_provider_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/oauth/gmail_message.h"
#include "transfer/oauth/oauth_tokens.h"
#include "transfer/oauth/token_cache.h"

namespace {

using tarvel::test::OAuthProviderForTesting;

// The text that the "raw" member of a Gmail request body carries.
std::string DecodeRaw(const std::string& body) {
  JsonParser parser;
  JsonValue root;
  // Problems come back as text, not as a test failure, so the caller's comparison prints them
  // beside the expected message.
  if (parser.Parse(nullptr, &root, body.c_str()) != kResultDone)
    return "not JSON: " + body;
  const JsonMember* raw = root.FindMember("raw");
  if (!raw)
    return "no raw member";
  const std::string text = raw->value.text.c_str();
  // The encoded text must be one unbroken run without "=" at its end, so this is looked at before
  // decoding could hide it.
  if (text.find_first_of("=\r\n") != std::string::npos)
    return "padding or line breaks in " + text;
  // Room for three bytes per group of four characters, rounded up: 10 characters give 13 / 4 * 3 =
  // 9 bytes, enough for the 7 they encode. The decoded length then cuts off the unused end.
  std::vector<uint8_t> bytes((text.size() + 3) / 4 * 3);
  const size_t length = Base64Decode(text.c_str(), text.size(), bytes.data());
  return std::string(bytes.begin(), bytes.begin() + long(length));
}

class GmailSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(provider_.Port(), 0);
    // The token has to be cached before a send, since no test here signs in.
    StoreAccessToken(kGmailAuthCacheKey, "gmail-token", 0);
    // Any test that wants a send to go out needs this host; the last fixture test shows another
    // host being refused.
    snprintf(request_.Host, sizeof request_.Host, "%s", kGmailRelayHost);
    request_.To = "typist@example.com";
    request_.Subject = "Transcript 12";
    request_.Body = "Dear Sir,\r\nthe text.";
  }
  // The body of the latest send, or an empty string when none arrived, so that a missing request
  // shows up in the comparison and does not read past the list.
  std::string SentBody() {
    const auto sent = provider_.RequestsTo("/gmail/v1/users/me/messages/send");
    return sent.empty() ? "" : sent.back().body;
  }

  OAuthProviderForTesting provider_;
  SmtpRequest request_;
  RecordingWaitForTesting wait_;
};

TEST_F(GmailSendTest, AMessageWithoutAttachmentsIsItsTextPartOnly) {
  EXPECT_EQ(GmailSendMessage(&wait_, request_), kResultDone);
  // Header lines end in a bare LF, while the CR LF inside the body text passes through unchanged.
  EXPECT_EQ(DecodeRaw(SentBody()),
            "To: typist@example.com\nSubject: Transcript 12\n"
            "Content-Type: text/plain; charset=\"utf-8\"\n\nDear Sir,\r\nthe text.");
  const auto sent = provider_.RequestsTo("/gmail/v1/users/me/messages/send");
  // An assertion that stops the test, because the next lines read the first element.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].headers.find("Authorization: Bearer gmail-token\n"), std::string::npos);
  EXPECT_NE(sent[0].headers.find("Content-Type: application/json\n"), std::string::npos);
  // One search for all three texts also checks their order and that nothing was logged between
  // them.
  EXPECT_NE(wait_.log.find("status1:Validating Credentials;status1:Creating Email;"
                           "status1:Sending Email;"),
            std::string::npos)
      << wait_.log;
}

TEST_F(GmailSendTest, AttachmentsGoInAMultipartBodyAndUnreadableOnesAreLeftOut) {
  const std::string sound = tarvel::test::TempPath("Dictée 1.WAV");
  tarvel::test::WriteFileText(sound, "RIFF data");
  // This file is never created. The send must still succeed, with one attachment part and no trace
  // of the second.
  const std::string missing = tarvel::test::TempPath("gone.pdf");
  const char* attachments[] = {sound.c_str(), missing.c_str()};
  request_.Attachments = attachments;
  request_.AttachmentCount = 2;
  // The line break must vanish from the subject; if it stayed, "Bcc:" would begin a header of its
  // own and add a recipient.
  request_.Subject = "Two\r\nBcc: someone@example.com";
  EXPECT_EQ(GmailSendMessage(&wait_, request_), kResultDone);
  // In the file name, é is two UTF-8 bytes and becomes =C3=A9, and the blank becomes =20. The nine
  // bytes of "RIFF data" make exactly twelve base64 characters, so no padding appears.
  EXPECT_EQ(DecodeRaw(SentBody()),
            "To: typist@example.com\nSubject: TwoBcc: someone@example.com\n"
            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"boundarymixed\"\n\n"
            "--boundarymixed\nContent-Type: text/plain; charset=\"utf-8\"\n\n"
            "Dear Sir,\r\nthe text."
            "\n\n--boundarymixed\nContent-Type: audio/wav\nContent-Disposition: attachment; "
            "filename=\"=?utf-8?q?Dict=C3=A9e=201.WAV?=\"\nContent-Transfer-Encoding: base64\n\n"
            "UklGRiBkYXRh\n\n--boundarymixed--");
}

TEST_F(GmailSendTest, RepliesWithoutSentAndOtherFailuresGive2) {
  // A reply that has text must show the message as sent, while an empty one with a good status
  // passes. The last two rows show that a bad status fails whatever the text says, even "SENT".
  struct Case {
    const char* state;
    int result;
  } cases[] = {
      {R"({"gmail_reply": "{\"id\": \"1\", \"labelIds\": [\"DRAFT\"]}"})", kResultFailed},
      {R"({"gmail_reply": ""})", kResultDone},
      {R"({"gmail_status": 401, "gmail_reply": ""})", kResultFailed},
      {R"({"gmail_status": 403, "gmail_reply": "SENT"})", kResultFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    provider_.SetState(c.state);
    EXPECT_EQ(GmailSendMessage(&wait_, request_), c.result);
  }
  // Counted after the four sends above, so the two refusals below can be shown to add no request.
  const size_t sends = provider_.RequestsTo("/gmail").size();
  request_.To = "";
  EXPECT_EQ(GmailSendMessage(&wait_, request_), kResultFailed);
  EXPECT_NE(wait_.log.find(std::string("message:") + kNoRecipients), std::string::npos);
  // The recipient is put back so that only the host can cause the next failure.
  request_.To = "typist@example.com";
  snprintf(request_.Host, sizeof request_.Host, "%s", "smtp.example.com");
  EXPECT_EQ(GmailSendMessage(&wait_, request_), kResultFailed);
  EXPECT_EQ(provider_.RequestsTo("/gmail").size(), sends) << "nothing more was sent";
}

TEST(GmailMessageTest, ContentTypesAndHeaderWords) {
  EXPECT_STREQ(AttachmentContentType("a.Mp3"), "audio/mpeg");
  EXPECT_STREQ(AttachmentContentType("a.PDF"), "application/pdf");
  EXPECT_STREQ(AttachmentContentType("a.wav"), "audio/wav");
  // Only the last extension counts, and the fallback is the general binary type.
  EXPECT_STREQ(AttachmentContentType("a.wav.txt"), "application/octet-stream");
  LLongString word;
  EncodeMailHeaderText("plain name.txt", &word);
  EXPECT_STREQ(word.c_str(), "plain name.txt");
  // "?", "_" and "=" have meanings of their own inside an encoded word, so they are escaped along
  // with the non-ASCII bytes.
  EncodeMailHeaderText("a?b_c=d\xC3\xA9", &word);
  EXPECT_STREQ(word.c_str(), "=?utf-8?q?a=3Fb=5Fc=3Dd=C3=A9?=");
  // A long name stays within one word of 779 characters.
  EncodeMailHeaderText(std::string(400, '\xC3').c_str(), &word);
  EXPECT_LE(word.length, 779u);
  // Each of the 400 bytes would take three characters, 1200 in all, so the text is cut; the
  // closing mark must survive the cut.
  EXPECT_EQ(std::string(word.c_str()).substr(word.length - 2), "?=");
}

}  // namespace
