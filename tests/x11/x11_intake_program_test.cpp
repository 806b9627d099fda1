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

#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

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

TEST(X11IntakeProgramTest, FolderAndFtpSourcesLoadByThemselvesAndOnSync) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();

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

}  // namespace
