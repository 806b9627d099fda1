#include "transfer/forward/dictation_forward.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/files/app_data_folders.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/daily_log_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/small_file_system_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/mail/dictation_send.h"
#include "transfer/mail/smtp_timeouts.h"
#include "transfer/status/status_sync_thread.h"

namespace {

using namespace tarvel::test;

using DailyLog = DailyLogForTesting;

constexpr char kFileName[] = "dctfwd7-4321-Letter to Smith.dct";
// What a server may hold unwritten of an upload it acknowledged: its receive buffer and its own
// read buffers.
constexpr int64_t kUploadAheadAllowanceBytes = 192 * 1024;

void SetSend(const char* name, const std::string& value) {
  SettingsRegistry::SetUserString(kSendSection, name, value.c_str());
}

std::string Status(const Dictation& record) {
  char status[260] = {};
  record.GetString(Dictation::kFileSection, "status", "", status);
  return status;
}

std::string FileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return "missing";
  char text[8];
  snprintf(text, sizeof text, "%o", info.st_mode & 0777);
  return text;
}

// The DCT file at `path` holds the forwarded record's dictation.
void ExpectTheForwardedDct(const std::string& path) {
  DctFile file;
  DctTask task;
  task.file = &file;
  snprintf(task.path, sizeof task.path, "%s", path.c_str());
  ASSERT_EQ(LoadDctFile(nullptr, task), kDctDone) << path;
  EXPECT_STREQ(file.name, "Letter to Smith");
  EXPECT_EQ(file.number, 4321u);
  EXPECT_STREQ(file.fields[0], "Ann Lee");
  EXPECT_STREQ(file.fields[1], "ann@example.com");
  EXPECT_STREQ(file.notes.c_str(), kForwardNotesForTesting);
  EXPECT_EQ(task.ChannelCount(), 1);
}

class DictationForwardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    MakeForwardRecordForTesting(record_, 4321);
    StatusSyncThread::CreateInstance().ChangeSignal().Reset();
  }
  int Forward() { return ForwardDictation(&wait_, &record_, kDefaultForwardNameFormat); }
  // Forwards by FTP into `directory` of the peer, as its user.
  static void UseFtpPeer(const PyFtpPeerForTesting& peer, const std::string& directory) {
    SetSend("SendMethod", "3");
    SetSend("FtpServer", peer.HostPort());
    SetSend("FtpUserName", "user");
    SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", "secret");
    SetSend("FtpDirectory", directory);
  }
  static std::string TempFolder() {
    char temp[kPathSize] = {};
    EXPECT_TRUE(MakeAppDataSubfolder("Temp", temp));
    return temp;
  }
  static std::string TempCopy() { return TempFolder() + "/" + kFileName; }

  Dictation record_;
  RecordingWaitForTesting wait_;
};

TEST_F(DictationForwardTest, FolderForwardLeavesAReadableDctForTheOtherPerson) {
  const std::string folder = TempPath("send");
  mkdir(folder.c_str(), 0700);
  SetSend("SendMethod", "2");
  SetSend("Folder", folder);
  ASSERT_EQ(Forward(), kResultDone) << wait_.log;
  EXPECT_EQ(wait_.log.find("message:"), std::string::npos) << wait_.log;
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{kFileName});
  EXPECT_EQ(FileMode(folder + "/" + kFileName), "644");
  EXPECT_EQ(Status(record_), "Forwarded to " + folder);
  EXPECT_EQ(IniValue(record_.path, "file", "status"), "Forwarded to " + folder);
  EXPECT_TRUE(StatusSyncThread::CreateInstance().ChangeSignal().IsSet());

  ExpectTheForwardedDct(folder + "/" + kFileName);
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
}

// Forwarding into a folder that already holds the name (an earlier forward, another typist's, a
// private or read-only file) never replaces it: the copy takes the next free name, and a new
// file has the mode the user's umask gives.
TEST_F(DictationForwardTest, AFolderForwardNeverReplacesAFileAndFollowsTheUmask) {
  const std::string folder = TempPath("shared send");
  mkdir(folder.c_str(), 0700);
  SetSend("SendMethod", "2");
  SetSend("Folder", folder);
  const std::string theirs = folder + "/" + kFileName;
  const std::string stem = folder + "/dctfwd7-4321-Letter to Smith";
  const struct {
    mode_t existingMode;
    mode_t mask;
    const char* newMode;
  } cases[] = {{0600, 077, "600"}, {0644, 022, "644"}, {0444, 022, "644"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << "existing " << c.existingMode << " umask " << c.mask);
    for (const std::string& name : FolderEntries(folder))
      unlink((folder + "/" + name).c_str());
    WriteText(theirs, "another typist's dictation");
    ASSERT_EQ(chmod(theirs.c_str(), c.existingMode), 0);
    const mode_t old = umask(c.mask);
    const int first = Forward();
    const int second = Forward();
    umask(old);
    ASSERT_EQ(first, kResultDone) << wait_.log;
    ASSERT_EQ(second, kResultDone) << wait_.log;
    EXPECT_TRUE(ReadFileText(theirs) == "another typist's dictation") << "replaced";
    EXPECT_EQ(FileMode(theirs), (std::ostringstream() << std::oct << c.existingMode).str());
    std::vector<std::string> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kFileName, "dctfwd7-4321-Letter to Smith_1.dct",
                                               "dctfwd7-4321-Letter to Smith_2.dct"}));
    EXPECT_EQ(FileMode(stem + "_1.dct"), c.newMode);
    EXPECT_EQ(FileMode(stem + "_2.dct"), c.newMode);
    EXPECT_EQ(ReadFileText(stem + "_1.dct"), ReadFileText(stem + "_2.dct"));
    EXPECT_EQ(Status(record_), "Forwarded to " + folder);
  }
}

// The file goes under its name with blanks turned to underscores into the directory; the status
// names the server and the directory with one slash between them.
TEST_F(DictationForwardTest, FtpForwardUploadsUnderTheNameWithUnderscores) {
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  mkdir((root + "/in box").c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  const struct {
    const char* directory;
    const char* folder;  // under the root
    const char* status;  // after the server
  } cases[] = {{"in box", "/in box", "/in box"}, {"/in box", "/in box", "/in box"}, {"/", "", "/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    UseFtpPeer(peer, c.directory);
    const std::string uploaded = root + c.folder + "/dctfwd7-4321-Letter_to_Smith.dct";
    unlink(uploaded.c_str());
    ASSERT_EQ(Forward(), kResultDone) << wait_.log;
    ExpectTheForwardedDct(uploaded);
    EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
    EXPECT_EQ(Status(record_), "Forwarded to " + peer.HostPort() + c.status);
  }
  EXPECT_EQ(FolderEntries(root + "/in box"),
            std::vector<std::string>{"dctfwd7-4321-Letter_to_Smith.dct"});
}

// A log-on that fails says what happened: a connection refused, a server that never greets, one
// silent after USER, one that cannot serve now (4xx) or asks for an account (332), and only where
// the server refused the log-on itself the user name and password; each with its reply.
TEST_F(DictationForwardTest, AFailedLogOnNamesItsCause) {
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 3000;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  // A port where nothing listens: bound but not listening, so that no other program takes it.
  const int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, bind(bound, reinterpret_cast<sockaddr*>(&address), length));
  ASSERT_EQ(0, getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length));
  const std::string closed = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  ScriptedFtpPeerForTesting silent;
  ScriptedFtpPeerForTesting refusesUser({"220 ready", "530 Not allowed"});
  ScriptedFtpPeerForTesting refusesPassword(
      {"220 ready", "331 Password required", "530 Login incorrect"});
  ScriptedFtpPeerForTesting silentAfterUser({"220 ready"});
  ScriptedFtpPeerForTesting busyAtUser({"220 ready", "421 Too many users, try later"});
  ScriptedFtpPeerForTesting busyAtPassword(
      {"220 ready", "331 Password required", "450 Try again later"});
  ScriptedFtpPeerForTesting wantsAccount(
      {"220 ready", "331 Password required", "332 Need account"});
  const auto logOnRefused = [](const std::string& server, const char* reply) {
    return "Unable to logon to ftp server \"" + server +
           "\" with user name \"user\" and the entered password. The server said: " + reply;
  };
  const auto busy = [](const std::string& server, const char* reply) {
    return "Server \"" + server +
           "\" cannot serve the request now during log-on. The server said: " + reply;
  };
  const struct {
    std::string server;
    std::string message;
  } cases[] = {
      {closed, "Unable to connect to server \"" + closed + "\": the connection was refused."},
      {silent.HostPort(),
       "Server \"" + silent.HostPort() + "\" sent no greeting within 3 seconds."},
      {refusesUser.HostPort(), logOnRefused(refusesUser.HostPort(), "530 Not allowed")},
      {refusesPassword.HostPort(), logOnRefused(refusesPassword.HostPort(), "530 Login incorrect")},
      {silentAfterUser.HostPort(), "Server \"" + silentAfterUser.HostPort() +
                                       "\" did not answer within 3 seconds during log-on."},
      {busyAtUser.HostPort(), busy(busyAtUser.HostPort(), "421 Too many users, try later")},
      {busyAtPassword.HostPort(), busy(busyAtPassword.HostPort(), "450 Try again later")},
      {wantsAccount.HostPort(),
       "Server \"" + wantsAccount.HostPort() +
           "\" asks for an account after the password, which Tarvel cannot give. The server said: "
           "332 Need account"},
  };
  SetSend("SendMethod", "3");
  SetSend("FtpUserName", "user");
  SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", "secret");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    SetSend("FtpServer", c.server);
    wait_.log.clear();
    EXPECT_EQ(Forward(), kResultFailed);
    EXPECT_NE(wait_.log.find("message:" + c.message + ";"), std::string::npos) << wait_.log;
    EXPECT_EQ(Status(record_), "");
  }
  // The password went only where the server asked for it.
  EXPECT_FALSE(busyAtUser.Received("PASS"));
  close(bound);
}

// Samples, at every progress report of the upload, how much of the file the server holds.
class UploadSampler : public RecordingWaitForTesting {
 public:
  explicit UploadSampler(std::string serverFile) : serverFile_(std::move(serverFile)) {}
  void SetStatusText(const char* text, int line) override {
    RecordingWaitForTesting::SetStatusText(text, line);
    uploading_ = uploading_ || std::string(text) == "Uploading file...";
  }
  void SetProgress(double fraction) override {
    RecordingWaitForTesting::SetProgress(fraction);
    if (!uploading_)
      return;
    struct stat info {};
    samples.push_back({fraction, stat(serverFile_.c_str(), &info) == 0 ? info.st_size : 0});
  }
  struct Sample {
    double fraction;
    int64_t serverBytes;
  };
  std::vector<Sample> samples;

 private:
  std::string serverFile_;
  bool uploading_ = false;
};

// A server that takes an upload slowly: the bar shows what the server has, not what the socket
// took, and reaches 100% only once the server has confirmed the whole file.
TEST_F(DictationForwardTest, FtpProgressFollowsWhatTheServerHas) {
  // A dictation long enough that the sockets' buffers hold only a part of it.
  const std::string base =
      std::string(record_.path).substr(0, std::string(record_.path).size() - 4);
  ASSERT_TRUE(RunSox(
      {"-n", "-r", "44100", "-c", "1", "-b", "16", base + ".wav", "synth", "60", "whitenoise"}));
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root, "slowstor");
  ASSERT_NE(peer.Port(), 0);
  UseFtpPeer(peer, "/");
  UploadSampler sampler(root + "/dctfwd7-4321-Letter_to_Smith.dct.part");
  ASSERT_EQ(ForwardDictation(&sampler, &record_, kDefaultForwardNameFormat), kResultDone)
      << sampler.log;
  struct stat info {};
  ASSERT_EQ(stat((root + "/dctfwd7-4321-Letter_to_Smith.dct").c_str(), &info), 0);
  const int64_t total = info.st_size;
  ASSERT_GT(total, kUploadAheadAllowanceBytes * 2);
  ASSERT_GE(sampler.samples.size(), 2u) << sampler.log;
  for (size_t i = 0; i + 1 < sampler.samples.size(); ++i) {
    const UploadSampler::Sample& sample = sampler.samples[i];
    EXPECT_LT(sample.fraction, 0.995) << "report " << i;
    EXPECT_LE(sample.fraction * double(total),
              double(sample.serverBytes + kUploadAheadAllowanceBytes))
        << "report " << i << ": " << sample.fraction * 100 << "% shown while the server held "
        << sample.serverBytes << " of " << total << " bytes";
  }
  EXPECT_EQ(sampler.samples.back().fraction, 1.0);
  EXPECT_EQ(sampler.samples.back().serverBytes, total);
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
}

// The upload goes under a temporary name, renamed once complete: a server that dies halfway leaves
// nothing under the final name, and a refused rename leaves nothing at all.
TEST_F(DictationForwardTest, AnFtpForwardCutShortLeavesNoFileUnderItsName) {
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  SetSend("SendMethod", "3");
  SetSend("FtpUserName", "user");
  SetSend("FtpDirectory", "/");
  SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", "secret");
  {
    PyFtpPeerForTesting dying(TempPath("ftpdie"), root, "stordie");
    ASSERT_NE(dying.Port(), 0);
    SetSend("FtpServer", dying.HostPort());
    EXPECT_EQ(Forward(), kResultFailed);
    EXPECT_TRUE(dying.Received("STOR"));
  }
  // What came before the server died lies under the temporary name only.
  EXPECT_FALSE(Exists(root + "/dctfwd7-4321-Letter_to_Smith.dct"));
  EXPECT_EQ(FolderEntries(root), std::vector<std::string>{"dctfwd7-4321-Letter_to_Smith.dct.part"});
  EXPECT_EQ(Status(record_), "");
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});

  // A folder of the final name: the rename is refused and the temporary goes.
  for (const std::string& name : FolderEntries(root))
    unlink((root + "/" + name).c_str());
  mkdir((root + "/dctfwd7-4321-Letter_to_Smith.dct").c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  SetSend("FtpServer", peer.HostPort());
  EXPECT_EQ(Forward(), kResultFailed);
  EXPECT_TRUE(peer.Received("RNTO dctfwd7-4321-Letter_to_Smith.dct"));
  EXPECT_EQ(FolderEntries(root), std::vector<std::string>{"dctfwd7-4321-Letter_to_Smith.dct"});
}

// An upload the server never answers is told with what the server did instead: it died while the
// file came (the connection closed), or took the whole file and then said nothing within the
// time; the window and the daily log name the command it left unanswered. A server that closes
// the connection at the change of folder is told so, and no folder is blamed.
TEST_F(DictationForwardTest, AnUnansweredUploadNamesWhatTheServerDid) {
  const DailyLog log;
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 2000;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  const struct {
    const char* mode;
    const char* cause;  // after "Server "host:port" "
    const char* logged;
  } cases[] = {
      {"stordie", "closed the connection after STOR.", "the server closed the connection"},
      {"storsilent", "did not answer within 2 seconds after STOR.",
       "the server did not answer within 2 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    PyFtpPeerForTesting peer(TempPath(std::string("ftp") + c.mode), root, c.mode);
    ASSERT_NE(peer.Port(), 0);
    UseFtpPeer(peer, "/");
    wait_.log.clear();
    EXPECT_EQ(Forward(), kResultFailed);
    EXPECT_TRUE(peer.Received("STOR dctfwd7-4321-Letter_to_Smith.dct.part"));
    const std::string message =
        "FTP upload of file \"dctfwd7-4321-Letter_to_Smith.dct\" failed. "
        "Server \"" +
        peer.HostPort() + "\" " + c.cause;
    EXPECT_NE(wait_.log.find("message:" + message + ";"), std::string::npos) << wait_.log;
    EXPECT_NE(log.Text().find(
                  message + " (\"STOR dctfwd7-4321-Letter_to_Smith.dct.part\": " + c.logged + ")"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(Status(record_), "");
  }

  ScriptedFtpPeerForTesting closing({"220 ready", "331 password please", "230 in"},
                                    ScriptedFtpPeerForTesting::WhenSpent::kHangUp);
  SetSend("FtpServer", closing.HostPort());
  SetSend("FtpDirectory", "in");
  wait_.log.clear();
  EXPECT_EQ(Forward(), kResultFailed);
  EXPECT_NE(wait_.log.find("message:FTP upload failed. Server \"" + closing.HostPort() +
                           "\" closed the connection after CWD.;"),
            std::string::npos)
      << wait_.log;
}

// Every failure is told once, with the server's reply where it refused, leaves the status as it
// was and is written to the daily log with the dictation, where it was going, the cause and what
// the server answered or what went wrong.
TEST_F(DictationForwardTest, FailuresAreReportedOnceLoggedAndLeaveTheStatus) {
  const DailyLog log;
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  // A user who may read but not write: the upload is refused.
  PyFtpPeerForTesting readOnly(TempPath("ftpelr"), root, "elr");
  ASSERT_NE(readOnly.Port(), 0);
  // The rename onto a folder of the file's name is refused.
  mkdir((root + "/dctfwd7-4321-Letter_to_Smith.dct").c_str(), 0700);
  // A send folder that cannot take files: its path runs through a file.
  WriteText(TempPath("plain"), "x");
  const std::string noFolder = TempPath("plain/send");
  SmtpPeerForTesting refusing("smtp", {"--reject", "nobody@example.org"});
  ASSERT_NE(refusing.Port(), 0);
  UseSmtpRelayForTesting(refusing.HostPort());
  SettingsRegistry::SetUserString("Email", "ReplyToEmail", "typist@example.com");
  const struct {
    std::vector<std::pair<const char*, std::string>> send;
    std::string message;
    std::string destination;
    std::string detail;  // what the log adds to the message
  } cases[] = {
      {{{"FtpServer", peer.HostPort()}, {"FtpPassword", "wrong"}},
       "Unable to logon to ftp server \"" + peer.HostPort() +
           "\" with user name \"user\" and the entered password. The server said: 530 ",
       peer.HostPort() + "/",
       ""},
      {{{"FtpServer", peer.HostPort()}, {"FtpDirectory", "missing"}},
       "FTP upload failed because the directory \"missing\" was not found on the server \"" +
           peer.HostPort() + "\". The server said: 550 No such file or directory.",
       peer.HostPort() + "/missing",
       " (\"CWD missing\": the server answered \"550 "},
      {{{"FtpServer", peer.HostPort()}},
       "FTP upload of file \"dctfwd7-4321-Letter_to_Smith.dct\" failed. The server said: 550 Is a "
       "directory.",
       peer.HostPort() + "/",
       " (\"RNTO dctfwd7-4321-Letter_to_Smith.dct\": the server answered \"550 "},
      {{{"FtpServer", readOnly.HostPort()}},
       "FTP upload of file \"dctfwd7-4321-Letter_to_Smith.dct\" failed. The server said: 550 Not "
       "enough privileges.",
       readOnly.HostPort() + "/",
       " (\"STOR dctfwd7-4321-Letter_to_Smith.dct.part\": the server answered \"550 Not enough "
       "privileges.\")"},
      {{{"SendMethod", "2"}, {"Folder", noFolder}},
       "Unable to copy the file \"" + std::string(kFileName) + "\" into the send folder \"" +
           noFolder + "\". (Not a directory)",
       noFolder,
       ""},
      {{{"SendMethod", "1"}, {"EmailTo", "nobody@example.org"}},
       "Error while trying to send email. Email address may be wrong or your SMTP server may "
       "require a username or password. Please check address again and see Email Settings. "
       "(550): nobody@example.org The server said: 550 no such user",
       "nobody@example.org",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SetSend("SendMethod", "3");
    SetSend("FtpUserName", "user");
    SetSend("FtpDirectory", "/");
    SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", "secret");
    for (const auto& [name, value] : c.send) {
      if (std::string(name) == "FtpPassword")
        SettingsRegistry::SetSecureString(kSendSection, name, value.c_str());
      else
        SetSend(name, value);
    }
    wait_.log.clear();
    EXPECT_EQ(Forward(), kResultFailed);
    size_t messages = 0;
    for (size_t at = wait_.log.find("message:"); at != std::string::npos;
         at = wait_.log.find("message:", at + 1))
      ++messages;
    EXPECT_EQ(messages, 1u) << wait_.log;
    EXPECT_NE(wait_.log.find("message:" + c.message), std::string::npos) << wait_.log;
    EXPECT_EQ(Status(record_), "");
    EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
    EXPECT_NE(log.Text().find("Forwarding the dictation \"Letter to Smith\" to \"" + c.destination +
                              "\" failed: " + c.message),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find(c.message + c.detail), std::string::npos) << log.Text();
  }
}

// A send folder on a full disk: the user is told the disk is full, nothing is left of the copy,
// and the dictation and its files are as they were.
TEST_F(DictationForwardTest, AFolderOnAFullDiskIsToldAsSuch) {
  const DailyLog log;
  const std::string folder = TempPath("full");
  mkdir(folder.c_str(), 0700);
  const SmallFileSystemOverForTesting small(folder);
  if (!small.Missing().empty())
    GTEST_SKIP() << small.Missing();
  // More than the small disk holds: the forwarded copy of the record's sound does not fit.
  const std::string base = std::string(record_.path).substr(0, strlen(record_.path) - 4);
  ASSERT_TRUE(RunSox(
      {"-n", "-r", "8000", "-c", "1", "-b", "16", base + ".wav", "synth", "60", "whitenoise"}));
  const std::string sound = ReadFileText(base + ".wav");
  SetSend("SendMethod", "2");
  SetSend("Folder", folder);
  EXPECT_EQ(Forward(), kResultFailed);
  const std::string message = "Unable to copy the file \"" + std::string(kFileName) +
                              "\" into the send folder \"" + folder + "\". The disk holding \"" +
                              folder + "\" is full.";
  EXPECT_NE(wait_.log.find("message:" + message + ";"), std::string::npos) << wait_.log;
  EXPECT_NE(log.Text().find("\" failed: " + message), std::string::npos) << log.Text();
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
  EXPECT_EQ(Status(record_), "");
  EXPECT_TRUE(ReadFileText(base + ".wav") == sound) << "the dictation's sound changed";
}

// A mail server that fails the send without a reply of its own: the user is told the message could
// not be sent and what happened, in the window and in the daily log.
TEST_F(DictationForwardTest, AMailServerThatFailsWithoutAReplyIsToldWithWhatHappened) {
  const DailyLog log;
  SmtpTimeouts timeouts;
  timeouts.replyMs = 2000;
  timeouts.startTlsReplyMs = 2000;
  auto restore = SetSmtpTimeoutsForTesting(timeouts);
  // Hangs up at EHLO; greets and then stays silent; never greets.
  ScriptedFtpPeerForTesting closesAtHello({"220 ready"},
                                          ScriptedFtpPeerForTesting::WhenSpent::kHangUp);
  ScriptedFtpPeerForTesting silentAtHello({"220 ready"});
  ScriptedFtpPeerForTesting neverGreets;
  const std::string closedPort = "127.0.0.1:" + std::to_string(FreeLoopbackPortForTesting());
  const struct {
    std::string server;
    std::string cause;
  } cases[] = {
      {closesAtHello.HostPort(), std::string(kEmailNotSentText) + " Mail server \"" +
                                     closesAtHello.HostPort() +
                                     "\" closed the connection after EHLO."},
      {silentAtHello.HostPort(), std::string(kEmailNotSentText) + " Mail server \"" +
                                     silentAtHello.HostPort() +
                                     "\" did not answer within 2 seconds after EHLO."},
      {neverGreets.HostPort(), std::string(kEmailNotSentText) + " Mail server \"" +
                                   neverGreets.HostPort() +
                                   "\" sent no greeting within 2 seconds."},
      {closedPort, "Unable to connect to mail server \"" + closedPort +
                       "\" when sending an email to \"boss@example.org\". The connection was "
                       "refused."},
  };
  SettingsRegistry::SetUserString("Email", "ReplyToEmail", "typist@example.com");
  // A user name makes the greeting EHLO.
  SettingsRegistry::SetUserString("Email", "SMTPUserName", "typist");
  SetSend("SendMethod", "1");
  SetSend("EmailTo", "boss@example.org");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    UseSmtpRelayForTesting(c.server);
    wait_.log.clear();
    EXPECT_EQ(Forward(), kResultFailed);
    EXPECT_NE(wait_.log.find("message:" + c.cause + ";"), std::string::npos) << wait_.log;
    EXPECT_NE(
        log.Text().find("Forwarding the dictation \"Letter to Smith\" to \"boss@example.org\" "
                        "failed: " +
                        c.cause),
        std::string::npos)
        << log.Text();
    EXPECT_EQ(Status(record_), "");
  }
}

TEST_F(DictationForwardTest, ReencryptWithoutAKeyWritesNothing) {
  SettingsRegistry::SetUserString("Settings", "Reencrypt", "1");
  SetSend("SendMethod", "2");
  SetSend("Folder", TempHome());
  EXPECT_EQ(Forward(), kResultFailed);
  EXPECT_NE(wait_.log.find("message:Encryption key not set for this Dictation;"), std::string::npos)
      << wait_.log;
  EXPECT_FALSE(Exists(TempHome() + "/" + kFileName));
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
}

TEST_F(DictationForwardTest, EmailForwardAttachesTheDct) {
  SmtpPeerForTesting relay("smtp", {});
  SmtpPeerForTesting closing("smtpclose", {"--hostile", "close-in-data"});
  ASSERT_NE(relay.Port(), 0);
  ASSERT_NE(closing.Port(), 0);
  UseSmtpRelayForTesting(closing.HostPort());
  SettingsRegistry::SetUserString("Email", "ReplyToEmail", "typist@example.com");
  SetSend("SendMethod", "1");
  SetSend("EmailTo", "boss@example.org");
  EXPECT_EQ(Forward(), kResultFailed);
  // The server closed the connection without a word: the user is told all the same, and when.
  EXPECT_NE(
      wait_.log.find(std::string("message:") + kEmailNotSentText + " Mail server \"" +
                     closing.HostPort() + "\" closed the connection while sending the message.;"),
      std::string::npos)
      << wait_.log;
  EXPECT_EQ(Status(record_), "");
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});

  SettingsRegistry::SetUserString("Email", "MailSMTPHost", relay.HostPort().c_str());
  ASSERT_EQ(Forward(), kResultDone) << wait_.log;
  ASSERT_TRUE(relay.HasMessage(1));
  EXPECT_EQ(relay.Received(1, "to"), "boss@example.org");
  EXPECT_EQ(relay.Received(1, "from"), "typist@example.com");
  EXPECT_EQ(relay.Received(1, "subject"), kForwardSubject);
  const std::string text = relay.Received(1, "text");
  EXPECT_EQ(text.rfind("The attached file is a REDIRECT / FORWARD dictation.", 0), 0u) << text;
  EXPECT_NE(text.find(std::string("File:  ") + kFileName), std::string::npos) << text;
  EXPECT_NE(text.find("From:  Ann Lee"), std::string::npos) << text;
  EXPECT_NE(text.find("Email:  ann@example.com"), std::string::npos) << text;
  const std::string attached = TempPath("attached.dct");
  WriteText(attached, relay.Received(1, "att0"));
  ExpectTheForwardedDct(attached);
  EXPECT_EQ(FolderEntries(TempFolder()), std::vector<std::string>{});
  EXPECT_FALSE(relay.HasMessage(2));
  EXPECT_EQ(Status(record_), "Forwarded to boss@example.org");
}

// The desktop mail program reads its attachment when the user sends the message, after the
// forward has ended: the copy it was handed stays.
TEST_F(DictationForwardTest, TheCopyHandedToTheMailProgramStays) {
  const std::string tools = TempPath("tools");
  mkdir(tools.c_str(), 0755);
  const std::string args = tools + "/xdg-email.args";
  WriteText(tools + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                      args + ".tmp'\nmv '" + args + ".tmp' '" + args + "'\n");
  chmod((tools + "/xdg-email").c_str(), 0755);
  const char* oldPath = getenv("PATH");
  const std::string kept = oldPath ? oldPath : "";
  setenv("PATH", (tools + ":" + kept).c_str(), 1);
  SettingsRegistry::SetUserString("Email", "UseAppleMail", "1");
  SetSend("SendMethod", "1");
  SetSend("EmailTo", "boss@example.org");
  const int result = Forward();
  const bool started = WaitUntil([&] { return Exists(args); });
  setenv("PATH", kept.c_str(), 1);
  ASSERT_EQ(result, kResultDone) << wait_.log;
  ASSERT_TRUE(started) << "xdg-email was not started";
  EXPECT_NE(ReadFileText(args).find("--attach\n" + TempCopy() + "\n"), std::string::npos)
      << ReadFileText(args);
  ExpectTheForwardedDct(TempCopy());
  EXPECT_EQ(Status(record_), "Handed to the mail program for boss@example.org");
}

}  // namespace
