#include "transfer/forward/dictation_forward.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/app_data_folders.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/status/status_sync_thread.h"

namespace {

using namespace tarvel::test;

constexpr char kFileName[] = "dctfwd7-4321-Letter to Smith.dct";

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

class DictationForwardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    MakeForwardRecordForTesting(record_, 4321);
    StatusSyncThread::CreateInstance().ChangeSignal().Reset();
  }
  int Forward() { return ForwardDictation(&wait_, &record_, kDefaultForwardNameFormat); }
  static std::string TempCopy() {
    char temp[kPathSize] = {};
    EXPECT_TRUE(MakeAppDataSubfolder("Temp", temp));
    return std::string(temp) + "/" + kFileName;
  }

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

  DctFile file;
  DctTask task;
  task.file = &file;
  snprintf(task.path, sizeof task.path, "%s/%s", folder.c_str(), kFileName);
  ASSERT_EQ(LoadDctFile(nullptr, task), kDctDone);
  EXPECT_STREQ(file.name, "Letter to Smith");
  EXPECT_EQ(file.number, 4321u);
  EXPECT_STREQ(file.fields[0], "Ann Lee");
  EXPECT_STREQ(file.fields[1], "ann@example.com");
  EXPECT_STREQ(file.notes.c_str(), kForwardNotesForTesting);
  EXPECT_EQ(task.ChannelCount(), 1);
}

TEST_F(DictationForwardTest, FtpForwardUploadsUnderTheNameWithUnderscores) {
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  mkdir((root + "/in box").c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  SetSend("SendMethod", "3");
  SetSend("FtpServer", peer.HostPort());
  SetSend("FtpUserName", "user");
  SettingsRegistry::SetSecureString(kSendSection, "FtpPassword", "secret");
  SetSend("FtpDirectory", "in box");
  ASSERT_EQ(Forward(), kResultDone) << wait_.log;
  EXPECT_EQ(FolderEntries(root + "/in box"),
            std::vector<std::string>{"dctfwd7-4321-Letter_to_Smith.dct"});
  EXPECT_EQ(ReadFileText(root + "/in box/dctfwd7-4321-Letter_to_Smith.dct"),
            ReadFileText(TempCopy()));
  EXPECT_EQ(FileMode(TempCopy()), "600");
  EXPECT_EQ(Status(record_), "Forwarded to " + peer.HostPort() + "/in box");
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

TEST_F(DictationForwardTest, FailuresAreReportedOnceAndLeaveTheStatus) {
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  // STOR onto a folder of that name is refused.
  mkdir((root + "/dctfwd7-4321-Letter_to_Smith.dct").c_str(), 0700);
  // A send folder that cannot take files: its path runs through a file.
  WriteText(TempPath("plain"), "x");
  const std::string noFolder = TempPath("plain/send");
  const struct {
    std::vector<std::pair<const char*, std::string>> send;
    std::string message;
  } cases[] = {
      {{{"FtpServer", peer.HostPort()}, {"FtpPassword", "wrong"}},
       "Unable to logon to ftp server \"" + peer.HostPort() +
           "\" with user name \"user\" and the entered password."},
      {{{"FtpServer", peer.HostPort()}, {"FtpDirectory", "missing"}},
       "FTP upload failed because the directory \"missing\" was not found on the server \"" +
           peer.HostPort() + "\"."},
      {{{"FtpServer", peer.HostPort()}},
       "FTP upload of file \"dctfwd7-4321-Letter_to_Smith.dct\" failed."},
      {{{"SendMethod", "2"}, {"Folder", noFolder}},
       "Unable to copy the file \"" + std::string(kFileName) + "\" into the send folder \"" +
           noFolder + "\"."},
  };
  for (const auto& c : cases) {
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
    EXPECT_EQ(Forward(), kResultFailed) << c.message;
    size_t messages = 0;
    for (size_t at = wait_.log.find("message:"); at != std::string::npos;
         at = wait_.log.find("message:", at + 1))
      ++messages;
    EXPECT_EQ(messages, 1u) << wait_.log;
    EXPECT_NE(wait_.log.find("message:" + c.message + ";"), std::string::npos) << wait_.log;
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
  EXPECT_EQ(Status(record_), "");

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
  EXPECT_EQ(relay.Received(1, "att0"), ReadFileText(TempCopy()));
  EXPECT_FALSE(relay.HasMessage(2));
  EXPECT_EQ(Status(record_), "Forwarded to boss@example.org");
}

}  // namespace
