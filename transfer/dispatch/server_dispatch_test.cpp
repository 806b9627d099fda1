/*
 * Runs the transcript upload against a fake dictation server on the local machine and checks what
 * each side saw. SetUp stores the server's settings and a record that points to them; each test
 * then calls Upload and looks at the result, the messages recorded in `wait_`, the server's events
 * and, for failures, the daily log. The password and the path are what the failure test varies to
 * make different steps fail.
 */
#include "transfer/dispatch/server_dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "core/crypto/md5.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "tests/support/daily_log_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/fake_dictation_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/server/server_options.h"

namespace {

using namespace tarvel::test;

// The e-mail address, password and transcript id must match those that SetUp stores, or the log-on
// or the upload would fail for the wrong reason.
constexpr char kState[] = R"({"sdk": 4,
 "users": [{"email": "typist@example.com", "password": "pw", "name": "Tina",
            "authority": "None", "roles": ["typist"]}],
 "transcripts": [{"id": "TRN0000000000001", "recording": "REC0000000000001",
                  "status": "Transcribing"}]})";

class ServerDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    ASSERT_NE(server_.Port(), 0);
    ServerSourceSettings settings;
    snprintf(settings.address, sizeof settings.address, "127.0.0.1");
    settings.port = server_.Port();
    snprintf(settings.email, sizeof settings.email, "typist@example.com");
    snprintf(settings.password, sizeof settings.password, "pw");
    // The record's "IncomingSection" below must give this same name, since the dispatch finds the
    // server's settings only through it.
    ServerOptions::Save(settings, "Incoming3");
    ASSERT_TRUE(record_.Create());
    record_.WriteString("Velmora", "IncomingSection", "Incoming3");
    record_.WriteString("Velmora", "TranscriptID", "TRN0000000000001");
    // The failure test expects this name in its log line.
    record_.WriteString(Dictation::kFileSection, "name", "Memo 7");
    record_.Save();
    transcript_ = TempPath("transcript.txt");
    WriteText(transcript_, "Dear Sir,\nthe typed text.");
  }
  // The name sent differs from the file's own "transcript.txt" by its capital letter, so finding
  // it on the server shows that the name argument was used and not the path.
  int Upload(const std::string& path) {
    return ServerDispatch::UploadTranscript(&wait_, &record_, path.c_str(), "Transcript.txt");
  }

  // Constructed with the fixture, so its port is known when SetUp writes the settings.
  FakeDictationServerForTesting server_{TempPath("server"), kState};
  Dictation record_;
  std::string transcript_;
  RecordingWaitForTesting wait_;
};

TEST_F(ServerDispatchTest, TheTranscriptReachesTheServerWithItsIdAndChecksum) {
  ASSERT_EQ(Upload(transcript_), kResultDone) << wait_.log;
  // rfind with position 0 matches only at the start, so the uploading status has to be the first
  // thing recorded.
  EXPECT_EQ(wait_.log.rfind("status0:Uploading transcript;", 0), 0u) << wait_.log;
  EXPECT_NE(wait_.log.find("status1:Done;"), std::string::npos) << wait_.log;
  const std::vector<std::string> uploads = server_.EventsOf("upload");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0], "Dear Sir,\nthe typed text.");
  const std::string state = server_.State();
  const size_t upload = state.find(R"("uploads")");
  ASSERT_NE(upload, std::string::npos) << state;
  // The search starts at "uploads" because the initial state already lists this id under
  // "transcripts"; searching from the beginning could succeed without an upload.
  EXPECT_NE(state.find(R"("TRN0000000000001")", upload), std::string::npos) << state;
  EXPECT_NE(state.find(R"("name": "Transcript.txt")", upload), std::string::npos) << state;
  // The request names the transcript and the file's MD5; the session ends with a log-off.
  std::string requests;
  // Joined into one string, so the checks below don't depend on which request carries which field.
  for (const std::string& request : server_.EventsOf("request"))
    requests += request;
  char md5[kMd5HexSize] = {};
  // 25 is the length of the text: 10 bytes with the line end, then 15.
  Md5HexDigest("Dear Sir,\nthe typed text.", 25, md5);
  EXPECT_NE(requests.find(std::string("filemd5hash=") + md5), std::string::npos) << requests;
  EXPECT_NE(requests.find("id=TRN0000000000001"), std::string::npos) << requests;
  EXPECT_NE(requests.find("/sdk-logoff"), std::string::npos) << requests;
}

// A failure reports the server's words, ends the upload and is written to the daily log with the
// dictation, the server and the cause.
TEST_F(ServerDispatchTest, FailuresReportTheServersWordsAndEndTheUpload) {
  const DailyLogForTesting log;
  // Everything in the log line before the cause, port included, as SendFailureLog::Finish puts it
  // together.
  const std::string failed =
      "Dispatching the dictation \"Memo 7\" to \"127.0.0.1:" + std::to_string(server_.Port()) +
      "\" failed: ";
  // Only the stored password changes; the server still expects "pw", so the log-on is refused.
  SettingsRegistry::SetSecureString("Incoming3", ServerOptions::kPasswordName, "wrong");
  EXPECT_EQ(Upload(transcript_), kResultFailed);
  EXPECT_NE(wait_.log.find("\n\nInvalid e-mail address or password;"), std::string::npos)
      << wait_.log;
  EXPECT_NE(wait_.log.find("status1:Done;"), std::string::npos) << wait_.log;
  const size_t logged = log.Text().find(failed);
  EXPECT_NE(logged, std::string::npos) << log.Text();
  // The user's message has two line ends before these words, which the log turns into one blank;
  // hence the leading blank here. Searching from `logged` ties the words to the failure line
  // rather than to earlier text.
  EXPECT_NE(log.Text().find(" Invalid e-mail address or password", logged), std::string::npos)
      << log.Text();

  // With the right password back the log-on succeeds, so this time the missing file causes the
  // failure.
  SettingsRegistry::SetSecureString("Incoming3", ServerOptions::kPasswordName, "pw");
  // Cleared so that messages of the first attempt cannot satisfy the checks of the second.
  wait_.log.clear();
  EXPECT_EQ(Upload(TempPath("missing.txt")), kResultFailed);
  EXPECT_NE(wait_.log.find("message:Invalid transcript file;"), std::string::npos) << wait_.log;
  // Covers both attempts: neither the refused log-on nor the missing file may lead to an upload.
  EXPECT_TRUE(server_.EventsOf("upload").empty());
  // This message has no line ends, so it follows the prefix directly and one search covers both.
  EXPECT_NE(log.Text().find(failed + "Invalid transcript file"), std::string::npos) << log.Text();
}

}  // namespace
