/*
 * Runs the sendmail and xdg-email senders against small shell scripts and compares what the
 * scripts received with what the senders returned and reported. The scripts leave their findings
 * in files, which can be read right after a send because the sender has by then collected the
 * script's exit. The one test where xdg-email outlives the send synchronizes through a marker
 * file, a FIFO and a failure sink instead. PATH, the working directory and the sink belong to the
 * whole process, so these tests must not run side by side in one process.
 */
#include "transfer/mail/mail_tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_registry.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "transfer/mail/dictation_send.h"
#include "transfer/mail/smtp_request.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WaitUntil;
using tarvel::test::WriteFileText;

// Stand-ins for sendmail and xdg-email first on PATH: each writes its arguments (one a line) to
// "<name>.args" and its standard input to "<name>.in" in its folder, writes "<name>.stderr" (when
// there is one) to its standard error, then exits with the status in "<name>.status" (0 without
// one). The tests run in the temporary folder, where a shell would
// create the file "x".
class MailToolStandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempPath("standins");
    mkdir(folder_.c_str(), 0755);
    for (const char* name : {"sendmail", "xdg-email"}) {
      const std::string path = folder_ + "/" + name;
      // The order of redirections in the stderr line matters: the text goes to the script's own
      // standard error first, and only then are cat's complaints about a missing file discarded.
      // Reading standard input to its end makes the sendmail script last until the sender closes
      // its socket.
      std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << folder_ << "/" << name << ".args'\ncat > '" << folder_ << "/" << name
                          << ".in'\ncat '" << folder_ << "/" << name << ".stderr' >&2 2>/dev/null\n"
                          << "exit $(cat '" << folder_ << "/" << name
                          << ".status' 2>/dev/null || echo 0)\n";
      chmod(path.c_str(), 0755);
    }
    // xdg-email's status decides whenever it comes within the test's patience.
    handOver_ = SetMailProgramTimesForTesting(MailProgramTimes{kPatientMs});
    const char* path = getenv("PATH");
    oldPath_ = path ? path : "";
    // The old PATH stays behind the folder because the scripts themselves need cat from it.
    setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
    oldDir_ = get_current_dir_name();
    // This comes last because TearDown runs even when the assertion fails, and by then it has a
    // PATH and a directory to go back to.
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    EXPECT_EQ(chdir(oldDir_), 0);
    // get_current_dir_name allocates its result with malloc, so the fixture owns it until here.
    free(oldDir_);
  }
  std::string Args(const std::string& name) { return ReadFileText(folder_ + "/" + name + ".args"); }
  std::string Input(const std::string& name) { return ReadFileText(folder_ + "/" + name + ".in"); }

  static constexpr uint32_t kPatientMs = 60000;

  std::string folder_;
  // Held as a member so that the long hand-over time lasts for the whole test and ends with the
  // fixture.
  ScopedRestore handOver_;
  std::string oldPath_;
  char* oldDir_ = nullptr;
  RecordingWaitForTesting wait_;
};

TEST_F(MailToolStandIns, SendmailGetsAPlainSenderAndOneLineHeaders) {
  EmailMessage message;
  message.To = "doctor@example.org";
  message.From = "typist@example.com";
  // The line feed would start a header of its own if it survived. With it removed, "Bcc:" is
  // merely part of the subject, while the CR LF in the body has to arrive unchanged.
  message.Subject = "Transcript\nBcc: victim@example.net";
  message.Body = "Dear Sir,\r\nthe text.";
  ASSERT_EQ(SendMailTool(&wait_, message), kResultDone) << wait_.log;
  EXPECT_EQ(Args("sendmail"), "-f\ntypist@example.com\n-oi\n-t\n");
  EXPECT_EQ(Input("sendmail"),
            "Mime-Version: 1.0\nFrom: typist@example.com\nTo: doctor@example.org\n"
            "Subject: TranscriptBcc: victim@example.net\n"
            "Content-Type: text/plain; charset=\"utf-8\"\n\nDear Sir,\r\nthe text.");
}

TEST_F(MailToolStandIns, AShellLikeSenderRunsNothingAndIsNotPassed) {
  EmailMessage message;
  message.To = "doctor@example.org";
  // There is no "@" in this sender, so it fails the address check and the -f pair is left out.
  message.From = "\"; touch x; \"";
  message.Subject = "Transcript";
  ASSERT_EQ(SendMailTool(&wait_, message), kResultDone) << wait_.log;
  EXPECT_EQ(Args("sendmail"), "-oi\n-t\n");
  struct stat info {};
  // SetUp made this folder the working directory, so a shell running the sender text would have
  // created "x" here.
  EXPECT_NE(stat((folder_ + "/x").c_str(), &info), 0);
}

TEST_F(MailToolStandIns, SendmailAttachmentsAndABoundaryTheBodyDoesNotHold) {
  const std::string sound = TempPath("one.wav");
  WriteFileText(sound, std::string(100, 'a'));
  const char* attachments[] = {sound.c_str()};
  EmailMessage message;
  message.To = "doctor@example.org";
  message.Subject = "Transcript";
  // This is the boundary candidate number 0, so the search must move on to number 1.
  message.Body = "gc0p4Jq0M2Yt08jU534c0";
  message.Attachments = attachments;
  message.AttachmentCount = 1;
  ASSERT_EQ(SendMailTool(&wait_, message), kResultDone) << wait_.log;
  const std::string in = Input("sendmail");
  EXPECT_NE(in.find("boundary=gc0p4Jq0M2Yt08jU534c1\n"), std::string::npos) << in;
  // 57 bytes a line: 100 bytes make a full line of 76 characters and one of 43 bytes.
  std::string full;
  std::string rest;
  // Three "a" bytes encode to "YWFh", so 57 / 3 = 19 groups fill the first line. The remaining 43
  // bytes give 14 groups and one single byte, which becomes "YQ==".
  for (int i = 0; i < 19; ++i)
    full += "YWFh";
  for (int i = 0; i < 14; ++i)
    rest += "YWFh";
  // The encoded lines end in CR LF although the text around them uses LF. Matching through to the
  // closing boundary also proves that nothing follows the last encoded line.
  EXPECT_NE(in.find("Content-Disposition: attachment; filename=\"one.wav\"\n\n" + full + "\r\n" +
                    rest + "YQ==\r\n\n--gc0p4Jq0M2Yt08jU534c1--\n"),
            std::string::npos)
      << in;
}

TEST_F(MailToolStandIns, XdgEmailGetsTheMessageAndItsStatusDecides) {
  const std::string a = TempPath("a.wav");
  const std::string b = TempPath("b.txt");
  WriteFileText(a, "A");
  WriteFileText(b, "B");
  const char* attachments[] = {a.c_str(), b.c_str()};
  // Both files were written first because a missing attachment is refused before xdg-email starts.
  // The empty body is replaced by one space, which shows as a line of its own in the arguments.
  ASSERT_EQ(MailAppSend(&wait_, "doctor@example.org", "Transcript", "", attachments, 2, true),
            kResultDone);
  EXPECT_EQ(Args("xdg-email"), "--subject\nTranscript\n--body\n \n--attach\n" + a + "\n--attach\n" +
                                   b + "\ndoctor@example.org\n");
  // Its failure says why, as xdg-email told it.
  WriteFileText(folder_ + "/xdg-email.status", "3");
  WriteFileText(folder_ + "/xdg-email.stderr",
                "xdg-email: no method available for opening 'mailto:'\nsecond line\n");
  EXPECT_EQ(MailAppSend(&wait_, "doctor@example.org", "Transcript", "Text", nullptr, 0, true),
            kResultFailed);
  // The ";" that ends a logged message comes straight after the first line of the error text, so
  // "second line" was dropped.
  EXPECT_NE(wait_.log.find("message:There was a problem running the script: xdg-email ended with "
                           "status 3: xdg-email: no method available for opening 'mailto:';"),
            std::string::npos)
      << wait_.log;
}

// The failures that the mail program failure sink was told, from any thread.
std::mutex g_lateFailuresMutex;
std::vector<std::string> g_lateFailures;
// The text is copied because the watching thread's string is gone soon after the sink returns.
void RecordLateFailure(const char* text) {
  std::lock_guard<std::mutex> hold(g_lateFailuresMutex);
  g_lateFailures.push_back(text);
}
std::vector<std::string> LateFailures() {
  std::lock_guard<std::mutex> hold(g_lateFailuresMutex);
  return g_lateFailures;
}

// A wait that the test cancels from its own thread.
class CancelledByTheTest : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;
  bool IsCancelled() override { return cancelled.load(); }
  bool Sleep(int) override { return cancelled.load(); }
  int WaitFd(LPipePair, int) override { return kWaitTimedOut; }
  int WaitFds(LPollSet*, int) override { return kWaitTimedOut; }
  void ReportMessage(const char* text) override {
    std::lock_guard<std::mutex> hold(mutex);
    messages.push_back(text);
  }
  // Atomic because the test thread sets it while the sending thread polls it.
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::vector<std::string> messages;
};

// A mail program whose compose command holds xdg-email until it closes (here: until the test
// writes its exit status into a FIFO): the send returns once the hand-over time is over, or at a
// cancel, without waiting for it; the status that comes later is collected off the send, and a
// failure reaches the failure sink.
TEST_F(MailToolStandIns, AMailProgramThatHoldsXdgEmailDoesNotHoldTheSend) {
  // Opening the FIFO for reading blocks the script until the test opens it for writing. The marker
  // file is created before that, so its presence means the script is running and about to be held.
  const std::string release = folder_ + "/release.fifo";
  const std::string started = folder_ + "/started";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  // Rewriting the fixture's script in place keeps the executable mode it was given in SetUp.
  std::ofstream(folder_ + "/xdg-email")
      << "#!/bin/sh\n: > '" << started << "'\nread status < '" << release << "'\n"
      << "echo 'the mail program gave up' >&2\nexit $status\n";
  SetMailProgramFailureSink(&RecordLateFailure);
  // The second case allows 10 * 60000 ms, ten times what the test waits for the send, so only the
  // cancel can bring it back in time.
  const struct {
    const char* name;
    uint32_t handOverMs;
    bool cancel;
    int result;
  } cases[] = {
      {"the hand-over time runs out", 100, false, kResultDone},
      {"a cancel within a long hand-over time", 10 * kPatientMs, true, kResultCancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker left by the previous case would end the wait below before the new script has
    // started.
    unlink(started.c_str());
    auto times = SetMailProgramTimesForTesting(MailProgramTimes{c.handOverMs});
    CancelledByTheTest wait;
    std::atomic<bool> returned{false};
    // A plain int is enough: the sending thread writes it, and it is read only after the join.
    int result = -1;
    std::thread send([&] {
      result = MailAppSend(&wait, "doctor@example.org", "Transcript", "Text", nullptr, 0, true);
      returned.store(true);
    });
    ASSERT_TRUE(WaitUntil([&] { return access(started.c_str(), F_OK) == 0; }, kPatientMs))
        << "the stand-in xdg-email never started";
    if (c.cancel)
      wait.cancelled.store(true);
    // Sampled while the script is still held, but checked only after the release and the join, so
    // a send that did wait can still finish.
    const bool returnedWhileHeld = WaitUntil([&] { return returned.load(); }, kPatientMs);
    // Counted before the release, so the failure awaited below must belong to this case and not to
    // the one before.
    const size_t failuresBefore = LateFailures().size();
    // The mail program closes, unhappy: xdg-email ends with status 3.
    const int writer = open(release.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "3\n", 2), 2);
    close(writer);
    send.join();
    EXPECT_TRUE(returnedWhileHeld) << "the send waited for the mail program to close";
    EXPECT_EQ(result, c.result);
    // Once the message is handed over, a failure belongs to the sink and not to the wait. front()
    // is evaluated only if the check fails, when there is a message to show.
    EXPECT_TRUE(wait.messages.empty()) << wait.messages.front();
    // The join does not cover the detached watching thread, so its report has to be polled for.
    ASSERT_TRUE(WaitUntil([&] { return LateFailures().size() > failuresBefore; }, kPatientMs))
        << "the late failure was never told";
    EXPECT_EQ(LateFailures().back(),
              "There was a problem running the script: xdg-email ended with status 3: the mail "
              "program gave up");
  }
  SetMailProgramFailureSink(nullptr);
}

TEST_F(MailToolStandIns, XdgEmailInputChecks) {
  const std::string gone = TempPath("gone.wav");
  const char* attachments[] = {gone.c_str()};
  // Each row breaks a single rule, so the message identifies the check that refused it. The
  // attachment's path is never written to, which is what makes it missing.
  const struct {
    const char* to;
    const char* subject;
    const char* const* attachments;
    int count;
    std::string message;
  } cases[] = {
      {"doctor@example.org", "", nullptr, 0, "Subject must not be empty"},
      {"doctor@example.org", "S", attachments, 1, "The attachment \"" + gone + "\" does not exist"},
      {"", "S", nullptr, 0, "Email address must not be empty when we are using the send action"},
  };
  for (const auto& c : cases) {
    // Clearing the log lets each row be compared with the complete log, proving that exactly one
    // message was reported.
    wait_.log.clear();
    EXPECT_EQ(MailAppSend(&wait_, c.to, c.subject, "Body", c.attachments, c.count, true),
              kResultFailed);
    EXPECT_EQ(wait_.log, "message:" + c.message + ";");
  }
  EXPECT_EQ(Args("xdg-email"), "<missing>");  // never started
}

TEST_F(MailToolStandIns, TheSettingsChooseTheMethod) {
  EmailMessage message;
  message.To = "doctor@example.org";
  message.Subject = "Transcript";
  message.Body = "Text";
  // "UseAppleMail" absent: the desktop mail program.
  ASSERT_EQ(EmailDictation(&wait_, message), kResultDone) << wait_.log;
  EXPECT_NE(Args("xdg-email"), "");
  EXPECT_EQ(Args("sendmail"), "<missing>");
  EXPECT_NE(wait_.log.find("status0:To: doctor@example.org;status1:Preparing message;"),
            std::string::npos);
  // With the first method switched off and the second on, the same message must now reach
  // sendmail, whose arguments file did not exist until this call.
  SettingsRegistry::SetUserString("Email", "UseAppleMail", "0");
  SettingsRegistry::SetUserString("Email", "UseSendMail", "1");
  ASSERT_EQ(EmailDictation(&wait_, message), kResultDone) << wait_.log;
  // The message sets no From, so no -f pair is expected.
  EXPECT_EQ(Args("sendmail"), "-oi\n-t\n");
  EXPECT_EQ(SettingsRegistry::GetUserInt("Email", "DefaultsSet", 0), 1);
}

}  // namespace
