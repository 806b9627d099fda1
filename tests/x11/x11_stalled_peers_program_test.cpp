// Peers that stop answering, against the built `tarvel` on the test's X server: an FTP source whose
// server says "234" to AUTH TLS and then nothing holds the intake thread in its TLS handshake, yet
// SIGTERM ends the program with its state saved, also when the intake is held where nothing can
// cancel it; an SMTP relay that accepts and never greets holds a dispatch's send, yet the
// "Sending Email" window is drawn, the main window redraws what it uncovers, Escape ends the send,
// and Ctrl+Q is refused while the dispatch dialog stands beneath it. Where the buttons lie is
// measured on windows of this process laid out by the same code at the same sizes.

// The SMTP peer reaches the TLS headers, which name things Xlib defines as macros: it comes first.
#include "tests/support/smtp_peer_for_testing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_dispatch_clicks.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempHome;
using tarvel::test::TempPath;

constexpr int kStalledProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kStalledDispatchButtonId = 1023;

// Milliseconds on the monotonic clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pixels of a rectangle of the screen, row by row.
std::vector<int> PixelsOf(const tarvel::test::WindowGeometry& area) {
  tarvel::test::Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Empty(); ++attempt)
    shot = tarvel::test::TakeScreenshot();
  std::vector<int> pixels;
  for (int y = area.y; y < area.y + area.height; y += 2) {
    for (int x = area.x; x < area.x + area.width; x += 2) {
      for (int v : shot.At(x, y))
        pixels.push_back(v);
    }
  }
  return pixels;
}

// How many different values a picture has: one for a window nobody drew.
size_t DistinctValues(const std::vector<int>& pixels) {
  std::vector<bool> seen(256, false);
  size_t count = 0;
  for (int v : pixels) {
    if (v >= 0 && v < 256 && !seen[size_t(v)]) {
      seen[size_t(v)] = true;
      ++count;
    }
  }
  return count;
}

// The program's log files, as they stand.
std::string ProgramLog() {
  return RunProgram({"sh", "-c", "find \"$0\" -name '*Log.txt' -exec cat {} +", TempHome()}).output;
}

// Where the intake is held when SIGTERM comes: in the handshake, which asks to be cancelled; or
// earlier, reading the extra CA file, a FIFO that no one writes (as a file on a hung network
// share would), where nothing can cancel it.
enum class IntakeStall { kTlsHandshake, kUnreadableCaFile };

// Starts the program on an FTP source whose server stalls after "234", sends SIGTERM once the
// intake has asked for TLS, and expects the program to end by itself with status 0 and its state
// saved ("CleanExit"). With the CA file stalled, the quit leaves the intake thread behind, which
// the test then lets run on into the program's end.
void ExpectSigtermEndsTheProgramWhileTheIntakeStalls(IntakeStall stall) {
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  // The server greets, answers AUTH TLS with "234" and then says nothing more.
  tarvel::test::ScriptedFtpPeerForTesting peer({"220 ready", "234 go ahead"});
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SettingsRegistry::SetUserString("Incoming0", "Type", "1");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "2");
  SettingsRegistry::SetUserString("Incoming0", "FTPServer", peer.HostPort().c_str());
  SettingsRegistry::SetUserString("Incoming0", "FTPSecure", "1");
  SettingsRegistry::SetUserString("Incoming0", "UserName", "user");
  SettingsRegistry::SetSecureString("Incoming0", "Password", "secret");
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "2");
  const std::string caFile = TempPath("ca.fifo");
  if (stall == IntakeStall::kUnreadableCaFile) {
    ASSERT_EQ(0, mkfifo(caFile.c_str(), 0600));
    SettingsRegistry::SetUserString("Network", "TrustedCAFile", caFile.c_str());
  }

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  tarvel::test::ProgramStopper stopper{running};

  // The intake's first pass reaches the handshake that will never finish.
  ASSERT_TRUE(RunLoopUntil([&] { return peer.Received("AUTH TLS"); }, kStalledProgramWaitMs))
      << "the intake never asked for TLS";
  tarvel::test::WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &program); },
                           kStalledProgramWaitMs));

  const int64_t signalledMs = NowMs();
  ASSERT_EQ(0, kill(running, SIGTERM));
  int status = -1;
  const auto ended = [&] { return waitpid(running, &status, WNOHANG) == running; };
  bool gone = false;
  if (stall == IntakeStall::kUnreadableCaFile) {
    // Once the quit has gone on without the thread, the CA file ends (empty) and the thread runs
    // on while the program ends.
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          gone = ended();
          return gone || ProgramLog().find("did not stop") != std::string::npos;
        },
        kStalledProgramWaitMs))
        << "the quit never gave up on the intake thread\n"
        << ProgramLog();
    const int writer = open(caFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
      close(writer);
  }
  gone = gone || RunLoopUntil(ended, kStalledProgramWaitMs);
  const int64_t quitMs = NowMs() - signalledMs;
  ASSERT_TRUE(gone) << "the program did not end after SIGTERM";
  stopper.pid = 0;
  testing::Test::RecordProperty("quit_ms", std::to_string(quitMs));
  std::printf("quit after SIGTERM: %lld ms\n", static_cast<long long>(quitMs));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ProgramLog();
  char cleanExit[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "CleanExit", "<none>", cleanExit);
  EXPECT_STREQ("1", cleanExit) << "the quit did not save its state";
}

TEST(X11StalledPeersProgramTest, SigtermEndsTheProgramWhileTheIntakeWaitsOnAStalledTlsHandshake) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ExpectSigtermEndsTheProgramWhileTheIntakeStalls(IntakeStall::kTlsHandshake);
}

TEST(X11StalledPeersProgramTest, SigtermEndsTheProgramWithItsStateSavedWhileTheIntakeCannotStop) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ExpectSigtermEndsTheProgramWhileTheIntakeStalls(IntakeStall::kUnreadableCaFile);
}

// Starts the program (stopped by `stopper`) with one dictation from a folder source and sends it
// by e-mail through `relay`, which never greets: the "Sending Email" window comes up over the
// Dispatch dialog, waiting on the relay, and is drawn; its place in `sending`.
void StartASendToASilentRelay(const tarvel::test::SmtpPeerForTesting& relay,
                              tarvel::test::ProgramStopper* stopper,
                              tarvel::test::WindowGeometry* sending) {
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  tarvel::test::UseSmtpRelayForTesting(relay.HostPort());
  SettingsRegistry::SetUserString("Email", "ReplyToEmail", "typist@example.com");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "doctor@example.org");
  const std::string folder = TempPath("recorders");
  mkdir(folder.c_str(), 0700);
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16",
                                    folder + "/letter.wav", "synth", "1", "sine", "440"}));
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SettingsRegistry::SetUserString("Incoming0", "Type", "0");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "2");
  SettingsRegistry::SetUserString("Incoming0", "Folder", folder.c_str());
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "2");

  tarvel::test::SkipSetupWizardForTesting();
  stopper->pid = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(stopper->pid, 0);

  ASSERT_TRUE(RunLoopUntil([&] { return !tarvel::test::KeyFilesHolding("letter.wav").empty(); },
                           kStalledProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickDispatchAndItsDialogsButton(kStalledDispatchButtonId,
                                                             kStalledProgramWaitMs, nullptr));

  // The send waits on the relay; its window comes up and is drawn (more than one colour).
  ASSERT_TRUE(
      RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("^Sending Email$", sending); },
                   kStalledProgramWaitMs));
  ASSERT_TRUE(
      RunLoopUntil([&] { return DistinctValues(PixelsOf(*sending)) > 8; }, kStalledProgramWaitMs))
      << "the Sending Email window was never drawn";
}

TEST(X11StalledPeersProgramTest, ASendToASilentRelayKeepsTheWindowsDrawnAndEscapeEndsIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SmtpPeerForTesting relay("silent-smtp", {"--hostile", "greeting"});
  ASSERT_NE(relay.Port(), 0);
  tarvel::test::ProgramStopper stopper;
  tarvel::test::WindowGeometry sending;
  ASSERT_NO_FATAL_FAILURE(StartASendToASilentRelay(relay, &stopper, &sending));
  SaveScreenshot("stalled-smtp-sending.png");
  const std::vector<int> drawnSending = PixelsOf(sending);

  // Moved aside, the window uncovers what lies below it: the windows below draw it anew, so the
  // place no longer shows the progress window's picture.
  const std::string moved =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^Sending Email$", "windowmove",
                  std::to_string(sending.x + sending.width + 40), std::to_string(sending.y)})
          .output;
  (void)moved;
  tarvel::test::WindowGeometry movedTo;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return tarvel::test::FindVisibleWindow("^Sending Email$", &movedTo) &&
               movedTo.x != sending.x;
      },
      kStalledProgramWaitMs));
  EXPECT_TRUE(
      RunLoopUntil([&] { return PixelsOf(sending) != drawnSending; }, kStalledProgramWaitMs))
      << "the uncovered place still shows the moved window";
  SaveScreenshot("stalled-smtp-moved.png");
  EXPECT_TRUE(
      RunLoopUntil([&] { return DistinctValues(PixelsOf(movedTo)) > 8; }, kStalledProgramWaitMs));

  // Escape, once the window holds the keyboard, ends the send: the window goes and nothing was
  // sent.
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Sending Email$", kStalledProgramWaitMs));
  const int64_t escapedMs = NowMs();
  RunProgram({"xdotool", "key", "Escape"});
  tarvel::test::WindowGeometry still;
  const bool gone =
      RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow("^Sending Email$", &still); },
                   kStalledProgramWaitMs);
  const int64_t cancelMs = NowMs() - escapedMs;
  SaveScreenshot("stalled-smtp-cancelled.png");
  ASSERT_TRUE(gone) << "Escape did not end the send";
  RecordProperty("cancel_ms", std::to_string(cancelMs));
  std::printf("send ended after Escape: %lld ms\n", static_cast<long long>(cancelMs));
  EXPECT_FALSE(relay.HasMessage(1));
  EXPECT_TRUE(tarvel::test::KeyFilesHolding("status=Dispatched").empty());
}

// Ctrl+Q while the "Sending Email" window waits on a relay that never greets: the e-mail
// dispatch dialog stands beneath it with what the typist wrote, so the quit is refused and nothing
// is lost; the Escape after it (taken in order) ends the send, and nothing was sent.
TEST(X11StalledPeersProgramTest, CtrlQDuringASendToASilentRelayKeepsTheDispatchDialog) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SmtpPeerForTesting relay("silent-smtp", {"--hostile", "greeting"});
  ASSERT_NE(relay.Port(), 0);
  tarvel::test::ProgramStopper stopper;
  tarvel::test::WindowGeometry sending;
  ASSERT_NO_FATAL_FAILURE(StartASendToASilentRelay(relay, &stopper, &sending));

  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Sending Email$", kStalledProgramWaitMs));
  RunProgram({"xdotool", "key", "ctrl+q"});
  RunProgram({"xdotool", "key", "Escape"});
  tarvel::test::WindowGeometry still;
  ASSERT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow("^Sending Email$", &still); },
                   kStalledProgramWaitMs))
      << "Escape after the refused Ctrl+Q did not end the send\n"
      << ProgramLog();
  int status = -1;
  EXPECT_EQ(0, waitpid(stopper.pid, &status, WNOHANG)) << "Ctrl+Q ended the program";
  EXPECT_FALSE(relay.HasMessage(1));
  EXPECT_TRUE(tarvel::test::KeyFilesHolding("status=Dispatched").empty());
}

}  // namespace
