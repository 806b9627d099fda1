/*
 * Runs the status round on the test's own thread: records are written as .dat files, the receive
 * sources are set in the registry, WriteAndCopy is called, and the results are read back from the
 * status folder, the sources' folders and the daily log. Everything has to be in place before that
 * call, since one call is one whole round. The fixture points the process-wide StoreSettings into
 * the temporary home, and the expected file contents are built byte by byte with U32 and Field.
 * The burst tests need no files: they hand WaitForBurst a wait whose time moves only when it is
 * asked to wait.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/status/status_files.h"
#include "transfer/status/status_sync_thread.h"

// The status files' collection, layout and copies, and the status thread's quiet period on a
// virtual clock.

namespace {

using namespace tarvel::test;

// A record "<folder>/<name>.dat" with the given "file" values (null: absent).
void WriteRecord(const char* folder,
                 const char* name,
                 const char* sender,
                 const char* number,
                 const char* status) {
  // Null values stand for keys the record lacks, which lets a test check the defaults the
  // collection puts in their place.
  const std::string path = std::string(folder) + "/" + name + ".dat";
  IniFile::WriteString(path.c_str(), "file", "senderid", sender);
  IniFile::WriteString(path.c_str(), "file", "number", number);
  IniFile::WriteString(path.c_str(), "file", "status", status);
  // Flushed at once, because the collection lists the folder and has to find the record there as a
  // finished file.
  IniFile::Flush(path.c_str());
}

// Takes ints, since a value such as 0xD2 would be a narrowing error in a list of char. Zero bytes
// are kept, where a string made from a C literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values)
    bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The status field of an entry: at most 15 bytes of text, filled up with zeros to 16, so a zero
// always ends it. "List" gives 4 letters and 12 zeros; a longer text loses everything after its
// 15th byte.
std::string Field(const std::string& text) {
  std::string field = text.substr(0, 15);
  field.resize(16, '\0');
  return field;
}

// Lowest byte first, whatever the machine's own order: 1234 is 0x4D2 and gives D2 04 00 00.
std::string U32(uint32_t value) {
  return Bytes(
      {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24)});
}

// The array starts zeroed and its last byte is kept from gethostname, which need not end a name it
// had to cut.
std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// Gives each test a status folder it can read back: the round writes to the store's otherFolder,
// and StatusFile names files in that same place. StoreSettings is one instance for the process, so
// the paths are set again before every test.
class StatusFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreSettings& store = StoreSettings::Instance();
    snprintf(store.dataRoot, sizeof store.dataRoot, "%s", TempHome().c_str());
    SetUpStoreFoldersForTesting();
    snprintf(store.otherFolder, sizeof store.otherFolder, "%s", TempPath("Status").c_str());
    mkdir(store.otherFolder, 0700);
  }
  std::string StatusFile(const char* name) { return TempPath("Status") + "/" + name; }
  LDefaultWait wait;
};

// Four records make three entries in two files, because sender 1234 has two records with number 7.
// A number is listed once, and the old folder's record decides its status.
TEST_F(StatusFilesTest, FilesListEachSendersNumbersOnceWithTheOldFoldersStatus) {
  StoreSettings& store = StoreSettings::Instance();
  WriteRecord(store.currentFolder, "00000001", "1234", "7", "List 1 of 2");
  WriteRecord(store.currentFolder, "00000002", "1234", "8", "Typing a very long status text");
  WriteRecord(store.oldFolder, "00000003", "1234", "7", "Dispatched");
  // With neither a sender nor a status, the record is listed under sender 0 with the status
  // "List".
  WriteRecord(store.currentFolder, "00000004", nullptr, "9", nullptr);
  // No record names sender 55, so the round has to remove this file; otherwise a sender without
  // dictations would keep its last list for good.
  WriteFileText(StatusFile("s0000055.sta"), "an old sender's file");

  // The thread object is never started. WriteAndCopy runs here and has finished when the checks
  // begin.
  ASSERT_EQ(StatusSyncThread().WriteAndCopy(&wait), kResultDone);

  // Order within a sender depends on the folder's listing; the layout does not.
  const std::string sender = ReadFileText(StatusFile("s0001234.sta"));
  // The file is a 4-byte zero head and then the entries, each a 4-byte number and a 16-byte
  // status: 4 + 2 * 20 = 44 bytes for two.
  ASSERT_EQ(sender.size(), 4u + 2 * StatusFiles::kEntryBytes);
  EXPECT_EQ(sender.substr(0, 4), U32(0));
  const std::string seven = U32(7) + Field("Dispatched");
  const std::string eight = U32(8) + Field("Typing a very l");
  // Both orders are accepted, since readdir promises none.
  EXPECT_TRUE(sender.substr(4) == seven + eight || sender.substr(4) == eight + seven);
  EXPECT_EQ(ReadFileText(StatusFile("s0000000.sta")), U32(0) + U32(9) + Field("List"));
  EXPECT_FALSE(Exists(StatusFile("s0000055.sta")));
}

// Traces the list: sender 2 is added after sender 1 and so stands first. Within sender 1, number
// 11 goes before 10. Adding 10 again changes its status to "Done" but leaves it in its place, so
// the entries read 11, 10.
TEST_F(StatusFilesTest, NewSendersAndEntriesGoToTheHead) {
  std::vector<StatusSender> senders;
  StatusFiles::AddEntry(&senders, 1, 10, "List");
  StatusFiles::AddEntry(&senders, 2, 20, "List");
  StatusFiles::AddEntry(&senders, 1, 11, "List");
  StatusFiles::AddEntry(&senders, 1, 10, "Done");
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0].senderId, 2u);
  EXPECT_EQ(StatusFiles::FileBytes(senders[1]),
            U32(0) + U32(11) + Field("List") + U32(10) + Field("Done"));
  // The number is padded to seven digits but never cut: 1234 becomes 0001234, while nine digits
  // stay nine.
  EXPECT_EQ(StatusFiles::FileName(1234), "s0001234.sta");
  EXPECT_EQ(StatusFiles::FileName(123456789), "s123456789.sta");
  // The host name goes before the extension, so copies from several hosts can lie side by side in
  // one source folder.
  EXPECT_EQ(StatusFiles::CopyName("s0001234.sta", "desk"), "s0001234-desk.sta");
}

TEST_F(StatusFilesTest, CopiesReachFolderAndFtpSources) {
  const std::string folder = TempPath("recorders");
  mkdir(folder.c_str(), 0700);
  const std::string ftpRoot = TempPath("ftproot");
  mkdir(ftpRoot.c_str(), 0700);
  mkdir((ftpRoot + "/up").c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("peer"), ftpRoot);
  ASSERT_NE(peer.Port(), 0);
  // Three sources, one of each type used here: 0 is a folder, 1 is an FTP server, and 2 is
  // neither, so the round has to pass over it and still end as done.
  SettingsRegistry::SetUserString("Incoming", "Count", "3");
  SettingsRegistry::SetUserString("Incoming0", "Type", "0");
  SettingsRegistry::SetUserString("Incoming0", "Folder", folder.c_str());
  SettingsRegistry::SetUserString("Incoming1", "Type", "1");
  SettingsRegistry::SetUserString("Incoming1", "FTPServer", peer.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming1", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming1", "Password", "secret");
  SettingsRegistry::SetUserString("Incoming1", "Dir", "up");
  SettingsRegistry::SetUserString("Incoming2", "Type", "2");
  const std::string copy = "s0001234-" + HostName() + ".sta";
  // A copy from an earlier round is already there, so the check below shows that an existing file
  // is replaced and not skipped.
  WriteFileText(folder + "/" + copy, "stale");
  WriteRecord(StoreSettings::Instance().currentFolder, "00000001", "1234", "5", "List");

  ASSERT_EQ(StatusSyncThread().WriteAndCopy(&wait), kResultDone);
  const std::string expected = U32(0) + U32(5) + Field("List");
  EXPECT_EQ(ReadFileText(folder + "/" + copy), expected);
  struct stat info;
  ASSERT_EQ(stat((folder + "/" + copy).c_str(), &info), 0);
  // The copy must be readable by every user and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(ReadFileText(ftpRoot + "/up/" + copy), expected);
  // The session has to end with the command, not merely with a dropped connection.
  EXPECT_TRUE(peer.Received("QUIT"));
}

// Every daily log file in `logs`, one after another.
std::string LoggedText(const std::string& logs) {
  // A folder that cannot be opened fails the test through EXPECT and gives an empty text; ASSERT
  // cannot be used in a function that returns a value. The files come in the folder's own order,
  // so callers search for a line and do not rely on what stands before it.
  std::string logged;
  DIR* folder = opendir(logs.c_str());
  EXPECT_NE(folder, nullptr) << logs;
  while (const dirent* entry = folder ? readdir(folder) : nullptr) {
    if (entry->d_name[0] != '.')
      logged += ReadFileText(logs + "/" + entry->d_name);
  }
  if (folder)
    closedir(folder);
  return logged;
}

// An FTP source that will not store the copies (STOR answered 550: the user may read but not
// write), one that refuses the data connection (PASV answered 425) and one whose log-on is
// refused: the copies are dropped, and the daily log tells which server refused which command,
// with its whole reply, or why the log-on failed; one that closes the connection at the folder
// is told so.
TEST_F(StatusFilesTest, CopiesAnFtpSourceRefusesAreToldInTheDailyLog) {
  // Five sources fail in five ways within a single round, so the test also shows that a failed
  // source does not keep the later ones from being tried.
  const std::string ftpRoot = TempPath("ftproot");
  mkdir(ftpRoot.c_str(), 0700);
  PyFtpPeerForTesting readOnly(TempPath("peer"), ftpRoot, "elr");
  ASSERT_NE(readOnly.Port(), 0);
  const std::string logs = TempPath("logs");
  mkdir(logs.c_str(), 0700);
  // Set before the round, so that its lines land in the folder LoggedText reads.
  Log::Get().SetFolderForTesting(logs.c_str());
  PyFtpPeerForTesting noData(TempPath("peer-pasv"), ftpRoot, "pasv425");
  ASSERT_NE(noData.Port(), 0);
  SettingsRegistry::SetUserString("Incoming", "Count", "5");
  SettingsRegistry::SetUserString("Incoming0", "Type", "1");
  SettingsRegistry::SetUserString("Incoming0", "FTPServer", readOnly.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming0", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming0", "Password", "secret");
  // The replies are sent in order: the greeting, then the answers to the user name and to the
  // password, which is where this log-on fails.
  ScriptedFtpPeerForTesting refusing({"220 ready", "331 password please", "530 Not you."});
  SettingsRegistry::SetUserString("Incoming1", "Type", "1");
  SettingsRegistry::SetUserString("Incoming1", "FTPServer", refusing.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming1", "UserName", "user");
  SettingsRegistry::SetUserString("Incoming2", "Type", "1");
  SettingsRegistry::SetUserString("Incoming2", "FTPServer", noData.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming2", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming2", "Password", "secret");
  // Nothing listens on this port, so the connection itself is refused and no FTP reply exists to
  // be quoted.
  const std::string refusedPort = "127.0.0.1:" + std::to_string(FreeLoopbackPortForTesting());
  SettingsRegistry::SetUserString("Incoming3", "Type", "1");
  SettingsRegistry::SetUserString("Incoming3", "FTPServer", refusedPort.c_str());
  SettingsRegistry::SetUserString("Incoming3", "UserName", "user");
  // The log-on succeeds and uses up the script, so the peer hangs up at the next command. The
  // "Dir" value set below makes that command CWD.
  ScriptedFtpPeerForTesting closing({"220 ready", "331 password please", "230 in"},
                                    ScriptedFtpPeerForTesting::WhenSpent::kHangUp);
  SettingsRegistry::SetUserString("Incoming4", "Type", "1");
  SettingsRegistry::SetUserString("Incoming4", "FTPServer", closing.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming4", "UserName", "user");
  SettingsRegistry::SetUserString("Incoming4", "Dir", "up");
  WriteRecord(StoreSettings::Instance().currentFolder, "00000001", "1234", "5", "List");

  // Done is expected although no source took a copy: only a stop ends the copying early.
  ASSERT_EQ(StatusSyncThread().WriteAndCopy(&wait), kResultDone);
  const std::string copy = "s0001234-" + HostName() + ".sta";
  EXPECT_TRUE(readOnly.Received("STOR " + copy));
  // The two Python peers serve the same root, so this one check covers both of them.
  EXPECT_NE(access((ftpRoot + "/" + copy).c_str(), F_OK), 0);
  const std::string logged = LoggedText(logs);
  // The search stops after the code 550, because the words that follow are the peer's own.
  EXPECT_NE(logged.find("The FTP server \"" + readOnly.HostPort() +
                        "\" did not store the status file \"" + copy + "\": \"STOR " + copy +
                        "\": the server answered \"550 "),
            std::string::npos)
      << logged;
  // The command named is PASV, the one that was refused, although the copy was on its way to a
  // STOR.
  EXPECT_NE(logged.find("The FTP server \"" + noData.HostPort() +
                        "\" did not store the status file \"" + copy +
                        "\": \"PASV\": the server answered \"425 Cannot open a passive data "
                        "connection now.\""),
            std::string::npos)
      << logged;
  // A log-on that failed is told as every FTP road tells its cause.
  EXPECT_NE(logged.find("The status files were not copied: Unable to logon to ftp server \"" +
                        refusing.HostPort() +
                        "\" with user name \"user\" and the entered password. The server said: "
                        "530 Not you."),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("The status files were not copied: Unable to connect to server \"" +
                        refusedPort + "\": the connection was refused."),
            std::string::npos)
      << logged;
  // A server that closes the connection at the folder is not told as refusing the folder.
  EXPECT_NE(logged.find("The status files were not copied: Server \"" + closing.HostPort() +
                        "\" closed the connection after CWD."),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("was refused on the FTP server"), std::string::npos) << logged;
}

// A folder source whose folder cannot take the copies (missing, or a path through a file): the
// copies are dropped and the daily log tells which copy did not reach which folder, and why.
TEST_F(StatusFilesTest, CopiesAFolderSourceCannotTakeAreToldInTheDailyLog) {
  const std::string logs = TempPath("logs");
  mkdir(logs.c_str(), 0700);
  Log::Get().SetFolderForTesting(logs.c_str());
  // A plain file used as a folder in the second path makes the system answer "Not a directory"
  // where the first path gives "No such file or directory".
  WriteFileText(TempPath("plain"), "x");
  const struct {
    std::string folder;
    // Begins with a blank because kNotCopiedLog puts the cause directly behind its full stop.
    const char* cause;
  } cases[] = {
      {TempPath("missing"), " (No such file or directory)"},
      {TempPath("plain/send"), " (Not a directory)"},
  };
  SettingsRegistry::SetUserString("Incoming", "Count", "2");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string section = "Incoming" + std::to_string(i);
    SettingsRegistry::SetUserString(section.c_str(), "Type", "0");
    SettingsRegistry::SetUserString(section.c_str(), "Folder", cases[i].folder.c_str());
  }
  WriteRecord(StoreSettings::Instance().currentFolder, "00000001", "1234", "5", "List");

  // The first folder's failure must not end the round, as the second one has to be tried and
  // logged too.
  ASSERT_EQ(StatusSyncThread().WriteAndCopy(&wait), kResultDone);
  const std::string copy = "s0001234-" + HostName() + ".sta";
  const std::string logged = LoggedText(logs);
  for (const auto& c : cases) {
    EXPECT_NE(logged.find("The status file \"" + copy + "\" was not copied into the folder \"" +
                          c.folder + "\"." + c.cause),
              std::string::npos)
        << logged;
  }
}

// A wait on a virtual clock: changes arrive at the scripted times (ms), each setting the signal
// the thread waits on; once all arrived and the clock passed the last wait, it reports a stop.
class VirtualClockWait : public LDefaultWait {
 public:
  using LDefaultWait::WaitFd;
  // The signal is only borrowed and must outlive the clock. The arrival times have to ascend,
  // since only the first one left is looked at.
  VirtualClockWait(LSignalObject* signal, std::vector<int64_t> arrivals)
      : signal_(signal), arrivals_(std::move(arrivals)) {}
  // Agrees with WaitFd, so a caller that asks here after a cancelled wait gets the same answer.
  bool IsCancelled() override { return stopped; }
  // Passes time without sleeping. A signal already set is ready at once and costs no time;
  // otherwise the clock jumps to the next arrival if it falls within `ms`, or moves on by the
  // whole `ms` and times out. The pipe is ignored, because the signal is looked at directly.
  int WaitFd(LPipePair, int ms) override {
    if (signal_->IsSet())
      return kWaitReady;
    // A change at the very end of the wait still counts as inside it. At time 0 with 1000 ms to
    // wait, an arrival at 1000 is a change and one at 1001 is a timeout.
    if (!arrivals_.empty() && arrivals_.front() <= now + ms) {
      // Keeps the clock from running back for an arrival time that has already passed.
      now = std::max(now, arrivals_.front());
      arrivals_.erase(arrivals_.begin());
      signal_->Set();
      return kWaitReady;
    }
    // Tested before time moves on, so with idleStops set even a quiet wait would end as a stop
    // once the arrivals are used up. A test therefore sets it only after the burst it wants to see
    // finished.
    if (arrivals_.empty() && idleStops) {
      stopped = true;
      return kWaitCancelled;
    }
    now += ms;
    return kWaitTimedOut;
  }
  int64_t now = 0;
  bool stopped = false;
  bool idleStops = false;

 private:
  LSignalObject* signal_;
  std::vector<int64_t> arrivals_;
};

// Each change starts the quiet time again: 40000, 40500 and 41000 lie less than 1000 ms apart, so
// the files are due at 41000 + 1000 = 42000. The first change comes later than one idle slice of
// 30000 ms, so a wait that merely timed out must not count as a burst.
TEST(StatusSyncThreadTest, ABurstOfChangesGivesOneWriteAQuietSecondAfterTheLast) {
  StatusSyncThread thread;
  VirtualClockWait clock(&thread.ChangeSignal(), {40000, 40500, 41000});
  ASSERT_EQ(thread.WaitForBurst(&clock), kResultDone);
  EXPECT_EQ(clock.now, 42000);
  // The burst has to use up the signal, or the next wait would start a round without a change.
  EXPECT_FALSE(thread.ChangeSignal().IsSet());
  // Nothing more arrives: the next wait ends only with the stop.
  clock.idleStops = true;
  EXPECT_EQ(thread.WaitForBurst(&clock), kResultCancelled);

  // Changes 1000 ms apart are two bursts.
  VirtualClockWait spaced(&thread.ChangeSignal(), {0, 1001});
  // The second change is scripted at 1001 because this clock would count one at exactly 1000 as
  // part of the first burst.
  ASSERT_EQ(thread.WaitForBurst(&spaced), kResultDone);
  EXPECT_EQ(spaced.now, 1000);
  ASSERT_EQ(thread.WaitForBurst(&spaced), kResultDone);
  // The second burst starts at 1001 and ends 1000 ms later.
  EXPECT_EQ(spaced.now, 2001);
}

// The instance lives as long as the process, so its signal is reset before the check, to rule out
// an earlier change, and after it, to leave none behind. The thread is not started here; only its
// signal is checked.
TEST(StatusSyncThreadTest, NotifyWakesTheRunningInstance) {
  StatusSyncThread& thread = StatusSyncThread::CreateInstance();
  thread.ChangeSignal().Reset();
  StatusSyncThread::Notify();
  EXPECT_TRUE(thread.ChangeSignal().IsSet());
  thread.ChangeSignal().Reset();
}

}  // namespace
