// The intake and status threads in the program itself: the built `tarvel` runs on the test's X
// server with a folder source and an FTP source (pyftpdlib on the loopback) in its settings. It
// loads what both hold at start, a file written into the folder later by itself, a file put on the
// FTP server later after a real click on Sync, writes the status files and ends cleanly on
// SIGTERM. Where the Sync button lies is measured on a main window of this process laid out by the
// same code.

// The FTP peer reaches the TLS headers, which name things Xlib defines as macros: it comes first.
#include "tests/support/ftp_peers_for_testing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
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

constexpr int kIntakeProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kSyncButtonId = 1021;

// Key files under the home folder that name `text`.
bool RecordNames(const std::string& text) {
  return !tarvel::test::KeyFilesHolding(text).empty();
}

// The first file under the home folder whose path ends with `tail`.
std::string FindUnderHome(const std::string& tail) {
  const std::string found =
      RunProgram({"find", TempHome(), "-path", "*" + tail, "-type", "f"}).output;
  return found.substr(0, found.find('\n'));
}

std::vector<int> PixelsAround(const tarvel::test::Screenshot& shot, int x, int y) {
  std::vector<int> pixels;
  for (int dy = -6; dy <= 6; dy += 3) {
    for (int dx = -12; dx <= 12; dx += 3) {
      for (int v : shot.At(x + dx, y + dy))
        pixels.push_back(v);
    }
  }
  return pixels;
}

std::vector<int> PixelsNow(int x, int y) {
  tarvel::test::Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Empty(); ++attempt)
    shot = tarvel::test::TakeScreenshot();
  return PixelsAround(shot, x, y);
}

bool MakeWav(const std::string& path) {
  return tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth", "1", "sine", "440"});
}

// The built program on the test's own X server, with the store's folders of a fresh home.
class X11IntakeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    LCommandHandlerList::Install();
    tarvel::test::SetUpStoreFoldersForTesting();
  }
};

TEST_F(X11IntakeProgramTest, FolderAndFtpSourcesLoadByThemselvesAndOnSync) {
  const std::string folder = TempPath("recorders");
  const std::string ftpRoot = TempPath("ftproot");
  mkdir(folder.c_str(), 0700);
  mkdir(ftpRoot.c_str(), 0700);
  ASSERT_TRUE(MakeWav(folder + "/fromfolder.wav"));
  ASSERT_TRUE(MakeWav(ftpRoot + "/fromftp.wav"));
  tarvel::test::PyFtpPeerForTesting peer(TempPath("peer"), ftpRoot);
  ASSERT_NE(peer.Port(), 0);
  SettingsRegistry::SetUserString("Incoming", "Count", "2");
  SettingsRegistry::SetUserString("Incoming0", "Type", "0");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "2");
  SettingsRegistry::SetUserString("Incoming0", "Folder", folder.c_str());
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "2");
  SettingsRegistry::SetUserString("Incoming1", "Type", "1");
  SettingsRegistry::SetUserString("Incoming1", "LoadMode", "2");
  SettingsRegistry::SetUserString("Incoming1", "FTPServer", peer.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming1", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming1", "Password", "secret");
  SettingsRegistry::SetUserString("Incoming1", "FileTypes", "2");

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      if (pid > 0)
        tarvel::test::StopProgram(pid);
    }
  } stopper{running};

  // Both sources' files load at start, without a click; the folder's file is gone.
  EXPECT_TRUE(RunLoopUntil([&] { return RecordNames("fromfolder.wav"); }, kIntakeProgramWaitMs));
  EXPECT_TRUE(RunLoopUntil([&] { return RecordNames("fromftp.wav"); }, kIntakeProgramWaitMs));
  EXPECT_TRUE(RunLoopUntil([&] { return access((folder + "/fromfolder.wav").c_str(), F_OK) != 0; },
                           kIntakeProgramWaitMs));
  EXPECT_TRUE(peer.Received("DELE fromftp.wav"));

  // The list's status reaches the status files: the data root's and the folder source's copy.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_TRUE(RunLoopUntil([&] { return !FindUnderHome("/Status/s0000000.sta").empty(); },
                           kIntakeProgramWaitMs));
  const std::string copy = folder + "/s0000000-" + host + ".sta";
  EXPECT_TRUE(RunLoopUntil([&] { return access(copy.c_str(), F_OK) == 0; }, kIntakeProgramWaitMs));

  // A file written into the watched folder now arrives by itself, long before the folder's next
  // automatic check (30 minutes on).
  ASSERT_TRUE(MakeWav(folder + "/arrived.wav"));
  EXPECT_TRUE(RunLoopUntil([&] { return RecordNames("arrived.wav"); }, kIntakeProgramWaitMs))
      << "the file written into the watched folder loaded without a Sync";

  // A file put on the FTP server waits for the server's next automatic check: Sync loads it.
  tarvel::test::WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &program); }));
  const gfx::Point sync = tarvel::test::ToolbarButtonOffset(program.width, kSyncButtonId);
  RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the program's window drawn";
  ASSERT_TRUE(tarvel::test::FindVisibleWindow("Tarvel", &program));
  const int syncX = program.x + sync.x, syncY = program.y + sync.y;
  const std::vector<int> released = PixelsNow(syncX, syncY);
  ASSERT_TRUE(MakeWav(ftpRoot + "/later.wav"));
  tarvel::test::RunLoopFor(1000);  // a file loaded without the Sync would show within this time
  EXPECT_FALSE(RecordNames("later.wav"));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(syncX, syncY));
  EXPECT_TRUE(RunLoopUntil([&] { return RecordNames("later.wav"); }, kIntakeProgramWaitMs));
  // Message 28 ends the sync: the button reads "Sync" again, as before the click.
  RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(
      RunLoopUntil([&] { return PixelsNow(syncX, syncY) == released; }, kIntakeProgramWaitMs));

  // SIGTERM ends the program cleanly, with both threads stopped.
  kill(running, SIGTERM);
  int status = -1;
  EXPECT_TRUE(RunLoopUntil([&] { return waitpid(running, &status, WNOHANG) == running; },
                           kIntakeProgramWaitMs));
  stopper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A folder source as the program's settings hold it: checked automatically every 30 minutes, its
// last check at `lastCheck` ("" for never), taking .wav files.
void SetFolderSource(int index, const std::string& folder, const std::string& lastCheck) {
  const std::string section = "Incoming" + std::to_string(index);
  SettingsRegistry::SetUserString(section.c_str(), "Type", "0");
  SettingsRegistry::SetUserString(section.c_str(), "LoadMode", "2");
  SettingsRegistry::SetUserString(section.c_str(), "CheckInterval", "30");
  if (!lastCheck.empty())
    SettingsRegistry::SetUserString(section.c_str(), "LastCheck", lastCheck.c_str());
  SettingsRegistry::SetUserString(section.c_str(), "Folder", folder.c_str());
  SettingsRegistry::SetUserString(section.c_str(), "FileTypes", "2");
}

// The status files the program writes into its watched folders wake no pass of them. The first
// source's folder holds a file from before the program started, and its check was just stored,
// so only a pass woken in that folder would take it; the second source loads its file at start,
// which writes the status files into both folders. A file written into the second folder after
// that arrives, while the first folder's file stays. (A pass woken by the status file would have
// taken it no later: that write came first, and a pass goes through the sources in order.)
TEST_F(X11IntakeProgramTest, TheProgramsOwnStatusFilesWakeNoPass) {
  const std::string quiet = TempPath("quiet");
  const std::string busy = TempPath("busy");
  mkdir(quiet.c_str(), 0700);
  mkdir(busy.c_str(), 0700);
  ASSERT_TRUE(MakeWav(quiet + "/before.wav"));
  ASSERT_TRUE(MakeWav(busy + "/first.wav"));
  SettingsRegistry::SetUserString("Incoming", "Count", "2");
  SetFolderSource(0, quiet, std::to_string(time(nullptr)));
  SetFolderSource(1, busy, "");

  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper stopper{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(stopper.pid, 0);
  ASSERT_TRUE(RunLoopUntil([&] { return RecordNames("first.wav"); }, kIntakeProgramWaitMs));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string copy = quiet + "/s0000000-" + host + ".sta";
  ASSERT_TRUE(RunLoopUntil([&] { return access(copy.c_str(), F_OK) == 0; }, kIntakeProgramWaitMs))
      << "the status file was written into the quiet folder";
  ASSERT_TRUE(MakeWav(busy + "/second.wav"));
  EXPECT_TRUE(RunLoopUntil([&] { return RecordNames("second.wav"); }, kIntakeProgramWaitMs))
      << "the file written into the watched folder never arrived";
  EXPECT_FALSE(RecordNames("before.wav")) << "the status file woke a pass of its folder";
  EXPECT_EQ(access((quiet + "/before.wav").c_str(), F_OK), 0);
}

// A recorder as a process of its own: writes the WAV file `source` into `target` in `pieces` equal
// pieces, holding the target open and pausing 5 s between pieces, then closes it and ends.
pid_t StartRecorder(const std::string& source, const std::string& target, int pieces) {
  static const char kRecorder[] =
      "import os, sys, time\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "pieces = int(sys.argv[3])\n"
      "out = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)\n"
      "for i in range(pieces):\n"
      "    if i: time.sleep(5)\n"
      "    os.write(out, data[len(data) * i // pieces:len(data) * (i + 1) // pieces])\n"
      "os.close(out)\n";
  return tarvel::test::StartProgram(
      {"/usr/bin/python3", "-c", kRecorder, source, target, std::to_string(pieces)});
}

off_t SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A recording whose writer holds it open is never taken before it is whole, however the writer
// and the program's start meet: one recorder opened its file in the watched folder before the
// program started, another began while the program was still starting (held stopped, before it
// watched the folder). Each pauses 5 s between its pieces, longer than a file takes to settle;
// each recording loads once, as long as its whole file.
TEST_F(X11IntakeProgramTest, ARecordingIsTakenOnlyOnceItsWriterClosedIt) {
  constexpr int kPieces = 3;
  constexpr int kSeconds = 15;
  const std::string folder = TempPath("recorder");
  mkdir(folder.c_str(), 0700);
  const std::string recorded = TempPath("recorded.wav");
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", recorded, "synth",
                                    std::to_string(kSeconds), "sine", "440"}));
  const off_t firstPiece = SizeOf(recorded) / kPieces;
  const auto firstPieceWritten = [&](const std::string& path) {
    return RunLoopUntil([&] { return SizeOf(path) >= firstPiece; }, kIntakeProgramWaitMs);
  };
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SetFolderSource(0, folder, "");

  tarvel::test::ProgramStopper before{StartRecorder(recorded, folder + "/before.wav", kPieces)};
  ASSERT_GT(before.pid, 0);
  ASSERT_TRUE(firstPieceWritten(folder + "/before.wav")) << "the first recorder never wrote";
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper program{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(program.pid, 0);
  kill(program.pid, SIGSTOP);
  tarvel::test::ProgramStopper during{StartRecorder(recorded, folder + "/during.wav", kPieces)};
  ASSERT_GT(during.pid, 0);
  const bool duringWrote = firstPieceWritten(folder + "/during.wav");
  kill(program.pid, SIGCONT);
  ASSERT_TRUE(duringWrote) << "the second recorder never wrote";

  for (const char* name : {"before.wav", "during.wav"}) {
    SCOPED_TRACE(name);
    const auto loaded = [&] {
      const std::vector<std::string> records =
          tarvel::test::KeyFilesHolding(std::string("/") + name);
      return !records.empty() &&
             ReadFileText(records[0]).find("loadcomplete=true") != std::string::npos;
    };
    ASSERT_TRUE(RunLoopUntil(loaded, kIntakeProgramWaitMs)) << "never loaded";
    const std::vector<std::string> records = tarvel::test::KeyFilesHolding(std::string("/") + name);
    ASSERT_EQ(records.size(), 1u) << "loaded more than once";
    const Dictation record(records[0].c_str());
    EXPECT_NEAR(double(Dictation::GetDurationMs(&record)), kSeconds * 1000.0, 100.0)
        << "taken before its writer closed it";
    EXPECT_TRUE(RunLoopUntil([&] { return SizeOf(folder + "/" + name) < 0; }, kIntakeProgramWaitMs))
        << "the loaded recording stays in the folder";
  }
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(before.pid, kIntakeProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(during.pid, kIntakeProgramWaitMs));
  before.pid = during.pid = 0;
}

// An intake report never holds a quit: two FTP sources whose log-on the server refuses report at
// the first pass (the first in the notice bar, the second in an error box), and Ctrl+Q over the
// box ends the program.
TEST_F(X11IntakeProgramTest, CtrlQQuitsWhileAnIntakeReportStands) {
  const std::string ftpRoot = TempPath("ftproot");
  mkdir(ftpRoot.c_str(), 0700);
  tarvel::test::PyFtpPeerForTesting peer(TempPath("peer"), ftpRoot);
  ASSERT_NE(peer.Port(), 0);
  SettingsRegistry::SetUserString("Incoming", "Count", "2");
  for (const char* section : {"Incoming0", "Incoming1"}) {
    SettingsRegistry::SetUserString(section, "Type", "1");
    SettingsRegistry::SetUserString(section, "LoadMode", "2");
    SettingsRegistry::SetUserString(section, "FTPServer", peer.HostPort().c_str());
    SettingsRegistry::SetUserString(section, "FileTypes", "2");
  }
  SettingsRegistry::SetUserString("Incoming0", "UserName", "nobody");
  SettingsRegistry::SetUserString("Incoming1", "UserName", "someone");

  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper stopper{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(stopper.pid, 0);
  tarvel::test::WindowGeometry box;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kIntakeProgramWaitMs)) << "no intake report shows";
  ASSERT_TRUE(
      RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kIntakeProgramWaitMs))
      << "the report box takes the keyboard; " << tarvel::test::KeyboardFocusReport();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(stopper.pid, kIntakeProgramWaitMs))
      << "Ctrl+Q over the intake report did not end the program";
  stopper.pid = 0;
}

}  // namespace
