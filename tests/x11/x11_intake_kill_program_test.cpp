// What the intake takes from a source survives the program's death at any moment of the taking:
// the built `tarvel` runs on the test's X server with one receive source (an FTP folder served by
// pyftpdlib on the loopback, or a watched folder) and is killed with SIGKILL at a moment that the
// test sees happen (a command in the server's log, a file in the intake's folder, a record half
// loaded). Started again, it lists the dictation once, under its own name and as long as its file,
// and leaves nothing of it in the intake's folder or the caches folder.

// The FTP peer reaches the TLS headers, which name things Xlib defines as macros: it comes first.
#include "tests/support/ftp_peers_for_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

constexpr int kWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The names in `folder`, hidden ones included; none when it is missing.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string IncomingFolder() {
  return TempHome() + "/.local/share/Tarvel/Incoming";
}

std::string DataFolder() {
  return TempHome() + "/.local/share/Tarvel";
}

std::string CachesFolder() {
  return TempHome() + "/.cache";
}

std::string RecordsFolder() {
  return DataFolder() + "/Current";
}

// Whether `name`, in the records' folder, is one of a record's own files ("<8 digits>.<kind>",
// the welcome dictation's "Welcome.<kind>") or the hidden file of a rewrite of a key file: none of
// them is the special processing's result.
bool IsRecordFileName(const std::string& name) {
  const bool hidden = !name.empty() && name[0] == '.';
  const std::string base = hidden ? name.substr(1) : name;
  const bool own = base.rfind("Welcome.", 0) == 0 ||
                   (base.size() > 8 && base.find_first_not_of("0123456789") == 8 && base[8] == '.');
  return own && (!hidden || base.find(".dat.") != std::string::npos);
}

// What the intake's folder and the caches folder hold of the file titled `title`.
std::vector<std::string> LeftOf(const std::string& title) {
  std::vector<std::string> left;
  for (const std::string& folder : {IncomingFolder(), CachesFolder()}) {
    for (const std::string& name : Entries(folder)) {
      if (name.find(title) != std::string::npos)
        left.push_back(folder + "/" + name);
    }
  }
  return left;
}

// The records loaded from a file named `fileName`.
std::vector<std::string> RecordsOf(const std::string& fileName) {
  return tarvel::test::KeyFilesHolding("/" + fileName);
}

bool LoadComplete(const std::string& record) {
  return ReadFileText(record).find("loadcomplete=true") != std::string::npos;
}

std::string RecordName(const std::string& record) {
  const Dictation dictation(record.c_str());
  char name[kPathSize] = {};
  dictation.GetString(Dictation::kFileSection, "name", "", name);
  return name;
}

// An MP3 of `seconds` of tone, as a recorder would send it (32 kbit/s: 20 minutes make 4.8 MB).
testing::AssertionResult MakeMp3(const std::string& path, int seconds) {
  const std::string wav = path + ".source.wav";
  if (!tarvel::test::RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth",
                             std::to_string(seconds), "sine", "440"}))
    return testing::AssertionFailure() << "sox did not write " << wav;
  std::string errors;
  const int status =
      tarvel::test::RunTool({"lame", "--quiet", "-b", "32", wav, path}, nullptr, &errors);
  unlink(wav.c_str());
  if (status != 0)
    return testing::AssertionFailure() << "lame ended with " << status << ": " << errors;
  return testing::AssertionSuccess();
}

// A watch on `folder` (made when missing) for names that appear in it, by creation or rename, so
// that the test sees the moment a file takes its name, however short the program then waits.
class NameWatch {
 public:
  explicit NameWatch(const std::string& folder) {
    RunProgram({"mkdir", "-p", folder});
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~NameWatch() {
    if (fd_ >= 0)
      close(fd_);
  }
  // Waits up to kWaitMs for a name for which `wanted` is true; false when none came.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted) {
    const int64_t deadline = int64_t(time(nullptr)) + kWaitMs / 1000;
    while (fd_ >= 0 && int64_t(time(nullptr)) < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0)
        continue;
      alignas(inotify_event) char events[4096];
      const ssize_t length = read(fd_, events, sizeof events);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && wanted(event->name))
          return true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// Kills the program at once and collects it.
void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The run marker that the killed run left: the next start would ask whether it crashed, which
// this test does not answer.
void ForgetTheKilledRun() {
  for (const std::string& name : Entries(CachesFolder())) {
    if (name.rfind("_tarvel_rl_", 0) == 0)
      unlink((CachesFolder() + "/" + name).c_str());
  }
}

// The only source, taking MP3 files, in `loadMode`; an automatic one is checked at the next start
// (its last check lies in the future).
void SetSource(const char* type, const std::string& where, const char* loadMode = "2") {
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SettingsRegistry::SetUserString("Incoming0", "Type", type);
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", loadMode);
  SettingsRegistry::SetUserString("Incoming0", "CheckInterval", "30");
  SettingsRegistry::SetUserString("Incoming0", "LastCheck",
                                  std::to_string(time(nullptr) + 100000).c_str());
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "4");
  if (std::string(type) == "0") {
    SettingsRegistry::SetUserString("Incoming0", "Folder", where.c_str());
    return;
  }
  SettingsRegistry::SetUserString("Incoming0", "FTPServer", where.c_str());
  SettingsRegistry::SetUserString("Incoming0", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming0", "Password", "secret");
}

// Waits until a record of `fileName` is half loaded, stops the program there and makes sure it is
// still half loaded: the kill then lands during the load.
bool StoppedDuringTheLoad(pid_t pid, const std::string& fileName) {
  const bool started = RunLoopUntil(
      [&] {
        for (const std::string& record : RecordsOf(fileName)) {
          if (ReadFileText(record).find("loadcomplete=false") != std::string::npos)
            return true;
        }
        return false;
      },
      kWaitMs);
  kill(pid, SIGSTOP);
  if (!started)
    return false;
  for (const std::string& record : RecordsOf(fileName)) {
    if (LoadComplete(record))
      return false;
  }
  return true;
}

class X11IntakeKillProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    LCommandHandlerList::Install();
    tarvel::test::SetUpStoreFoldersForTesting();
    tarvel::test::SkipSetupWizardForTesting();
    setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  }

  pid_t Start() {
    ForgetTheKilledRun();
    return tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  }

  // After the kill: the program started again loads the dictation once, whole and under its own
  // name, and keeps nothing of it.
  void ExpectLoadedOnceAfterRestart(const std::string& title, int seconds) {
    const std::string fileName = title + ".mp3";
    tarvel::test::ProgramStopper again{Start()};
    ASSERT_GT(again.pid, 0);
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          const std::vector<std::string> records = RecordsOf(fileName);
          return !records.empty() && std::all_of(records.begin(), records.end(), LoadComplete);
        },
        kWaitMs))
        << "the dictation never loaded after the restart; left: "
        << ::testing::PrintToString(LeftOf(title));
    EXPECT_TRUE(RunLoopUntil([&] { return LeftOf(title).empty(); }, kWaitMs))
        << ::testing::PrintToString(LeftOf(title));
    const std::vector<std::string> records = RecordsOf(fileName);
    ASSERT_EQ(records.size(), 1u) << "loaded more than once";
    EXPECT_EQ(RecordName(records[0]), title);
    const Dictation record(records[0].c_str());
    // The encoder's delay and padding make a decoded MP3 a frame or two longer than its tone.
    EXPECT_NEAR(double(Dictation::GetDurationMs(&record)), seconds * 1000.0, 200.0)
        << "the dictation does not hold its whole file";
  }

  // One run killed at the moment `at` waits for (false: it never came), then, after
  // `beforeRestart`, the checks of ExpectLoadedOnceAfterRestart. A case that fails ends there, and
  // the test's next case runs.
  void KillAndRestart(const std::string& title,
                      int seconds,
                      const std::function<bool(pid_t)>& at,
                      const std::function<void()>& beforeRestart) {
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Incoming0", "LastCheck");
    const pid_t first = Start();
    ASSERT_GT(first, 0);
    const bool reached = at(first);
    Kill(first);
    ASSERT_TRUE(reached) << "the moment of the kill never came";
    beforeRestart();
    ExpectLoadedOnceAfterRestart(title, seconds);
  }
};

constexpr int kSeconds = 60;
constexpr int kLongSeconds = 1200;  // long enough to load for a while

TEST_F(X11IntakeKillProgramTest, AFileTakenFromAnFtpServerLoadsOnceWheneverTheProgramDies) {
  using Peer = tarvel::test::PyFtpPeerForTesting;
  struct Case {
    const char* title;
    const char* mode;  // the FTP peer's
    int seconds;
    // Waits for the moment of the kill.
    std::function<bool(const Peer&, pid_t, const std::string& fileName)> at;
  };
  const auto logged = [](const Peer& peer, const std::string& line) {
    return RunLoopUntil([&] { return peer.Received(line); }, kWaitMs);
  };
  // (The watches begin while the program starts, long before its intake's first download.)
  const Case cases[] = {
      // The whole copy has just taken its own name in the intake's folder, before anything else.
      {"at_rename", "", kSeconds,
       [&](const Peer&, pid_t, const std::string& fileName) {
         return NameWatch(IncomingFolder()).WaitFor([&](const std::string& name) {
           return name == fileName;
         });
       }},
      // The pending DELE has just been recorded: the whole copy still has its hidden name.
      {"at_record", "", kSeconds,
       [&](const Peer&, pid_t, const std::string&) {
         return NameWatch(DataFolder()).WaitFor([](const std::string& name) {
           return name.rfind("ftp-taken-", 0) == 0;
         });
       }},
      // Mid-download: what it wrote so far lies in the intake's folder under a hidden name.
      {"during_retr", "slowretr", kSeconds,
       [&](const Peer& peer, pid_t, const std::string& fileName) {
         return logged(peer, "RETR " + fileName) &&
                RunLoopUntil(
                    [&] {
                      for (const std::string& path : LeftOf(fileName)) {
                        if (path.find("/." + fileName) != std::string::npos)
                          return true;
                      }
                      return false;
                    },
                    kWaitMs);
       }},
      // The copy complete under its own name, the server's DELE not answered: its file stays.
      {"after_rename", "holddele", kSeconds,
       [&](const Peer& peer, pid_t, const std::string& fileName) {
         if (!logged(peer, "DELE " + fileName))
           return false;
         const std::vector<std::string> left = LeftOf(fileName);
         return std::any_of(left.begin(), left.end(), [&](const std::string& path) {
           return path.size() > fileName.size() &&
                  path.compare(path.size() - fileName.size() - 1, std::string::npos,
                               "/" + fileName) == 0;
         });
       }},
      {"after_dele", "", kSeconds,
       [&](const Peer& peer, pid_t, const std::string& fileName) {
         return logged(peer, "DELE " + fileName);
       }},
      {"during_load", "", kLongSeconds,
       [&](const Peer&, pid_t pid, const std::string& fileName) {
         return StoppedDuringTheLoad(pid, fileName);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string root = TempPath(std::string("ftp_") + c.title);
    const std::string peerFolder = TempPath(std::string("peer_") + c.title);
    mkdir(root.c_str(), 0700);
    mkdir(peerFolder.c_str(), 0700);
    const std::string fileName = std::string(c.title) + ".mp3";
    ASSERT_TRUE(MakeMp3(root + "/" + fileName, c.seconds));
    WriteFileText(peerFolder + "/hold", "");
    const Peer peer(peerFolder, root, c.mode);
    ASSERT_NE(peer.Port(), 0);
    SetSource("1", peer.HostPort());
    KillAndRestart(
        c.title, c.seconds, [&](pid_t pid) { return c.at(peer, pid, fileName); },
        [&] {
          unlink((peerFolder + "/hold").c_str());
          SetSource("1", peer.HostPort());
        });
    EXPECT_TRUE(
        RunLoopUntil([&] { return access((root + "/" + fileName).c_str(), F_OK) != 0; }, kWaitMs))
        << "the server still holds the file";
    const std::vector<std::string> commands = peer.Commands();
    EXPECT_LE(std::count(commands.begin(), commands.end(), "RETR " + fileName),
              std::string(c.title) == "during_retr" ? 2 : 1)
        << "a file already taken was downloaded again";
  }
}

// A watched folder's file: taken one at a time on Sync, it is moved into the intake's folder (the
// kill comes once it has left the watched folder); checked automatically, it loads where it lies
// (the kill comes during its load, which the next start resumes).
TEST_F(X11IntakeKillProgramTest, AFileOfAWatchedFolderLoadsOnceWheneverTheProgramDies) {
  constexpr int kSyncButtonId = 1021;
  const std::string folder = TempPath("recorder");
  mkdir(folder.c_str(), 0700);
  const auto gone = [&](const std::string& fileName) {
    return RunLoopUntil([&] { return access((folder + "/" + fileName).c_str(), F_OK) != 0; },
                        kWaitMs);
  };
  {
    SCOPED_TRACE("moved out on Sync");
    ASSERT_TRUE(MakeMp3(folder + "/moved.mp3", kLongSeconds));
    // A file written a minute ago has settled: the Sync takes it at its first look, however soon
    // the loaded machine starts the program after the file was made.
    const timespec aMinuteAgo[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (folder + "/moved.mp3").c_str(), aMinuteAgo, 0));
    SetSource("0", folder, "0");
    KillAndRestart(
        "moved", kLongSeconds,
        [&](pid_t) {
          tarvel::test::WindowGeometry program;
          if (!RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &program); },
                            kWaitMs))
            return false;
          const gfx::Point sync = tarvel::test::ToolbarButtonOffset(program.width, kSyncButtonId);
          RunProgram({"xdotool", "mousemove", "5", "5"});
          EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the program's window drawn";
          return tarvel::test::FindVisibleWindow("Tarvel", &program) &&
                 tarvel::test::ClickAtRootPixel(program.x + sync.x, program.y + sync.y) &&
                 gone("moved.mp3");
        },
        [] {});
  }
  {
    SCOPED_TRACE("loaded in place");
    ASSERT_TRUE(MakeMp3(folder + "/dictated.mp3", kLongSeconds));
    SetSource("0", folder);
    KillAndRestart(
        "dictated", kLongSeconds,
        [&](pid_t pid) { return StoppedDuringTheLoad(pid, "dictated.mp3"); },
        [&] { SetSource("0", folder); });
    EXPECT_TRUE(gone("dictated.mp3")) << "the loaded file stays in the folder";
  }
}

// A run killed while the special processing of a load writes its result beside the record (the
// moment the records' folder shows that file): the next start removes the file the cut-off write
// left, and the dictation loads once, whole.
TEST_F(X11IntakeKillProgramTest, TheFileOfAWriteCutOffByADeathIsGoneAfterTheNextStart) {
  const std::string folder = TempPath("boosting");
  mkdir(folder.c_str(), 0700);
  ASSERT_TRUE(MakeMp3(folder + "/boosted.mp3", kLongSeconds));
  SettingsRegistry::SetUserString("Settings", "autospecialproc", "1");  // a volume boost each load
  SetSource("0", folder);
  std::string left;
  KillAndRestart(
      "boosted", kLongSeconds,
      [&](pid_t) {
        return NameWatch(RecordsFolder()).WaitFor([&](const std::string& name) {
          if (IsRecordFileName(name))
            return false;
          left = RecordsFolder() + "/" + name;
          return true;
        });
      },
      [&] {
        EXPECT_EQ(access(left.c_str(), F_OK), 0) << left << " was gone before the next start";
        SetSource("0", folder);
      });
  EXPECT_NE(access(left.c_str(), F_OK), 0) << left << " stayed after the next start";
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "autospecialproc");
}

}  // namespace
