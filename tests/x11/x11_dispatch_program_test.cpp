// Dispatch in the program itself: the built `tarvel` runs on the test's X server with a folder
// source that brings one dictation in and an SMTP relay (aiosmtpd on the loopback) in its e-mail
// settings. A real click on the Dispatch button opens "Dispatch", a real click on its "Dispatch"
// button mails the notes to the relay, and the dictation goes to the old-dictations folder marked
// "Dispatched". Forward, chosen with the small toolbar's button and the dialog's folder method,
// writes the dictation as a DCT into the chosen folder. Where the buttons lie is measured on
// windows of this process laid out by the same code at the same sizes.

// The SMTP and FTP peers reach the TLS headers, which name things Xlib defines as macros: they
// come first.
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "app/transfer/forward_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_dispatch_clicks.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempPath;

constexpr int kDispatchProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kDispatchButtonId = 1023;
constexpr int kForwardButtonId = 1037;

// Key files under the home folder that hold `text`, one path a line.
std::string RecordsHolding(const std::string& text) {
  std::string paths;
  for (const std::string& path : tarvel::test::KeyFilesHolding(text))
    paths += path + "\n";
  return paths;
}

// The program's daily log files, as they stand.
std::string ProgramLog() {
  return RunProgram(
             {"sh", "-c", "find \"$0\" -name '*Log.txt' -exec cat {} +", tarvel::test::TempHome()})
      .output;
}

// A folder source holding one second of tone, "letter.wav", which the program loads at its start.
bool BringInOneDictation() {
  const std::string folder = TempPath("recorders");
  mkdir(folder.c_str(), 0700);
  if (!tarvel::test::RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", folder + "/letter.wav",
                             "synth", "1", "sine", "440"}))
    return false;
  SettingsRegistry::SetUserString("Incoming", "Count", "1");
  SettingsRegistry::SetUserString("Incoming0", "Type", "0");
  SettingsRegistry::SetUserString("Incoming0", "LoadMode", "2");
  SettingsRegistry::SetUserString("Incoming0", "Folder", folder.c_str());
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "2");
  return true;
}

// The built program on a fresh home, stopped when the test ends.
struct ProgramRun {
  ProgramRun() {
    tarvel::test::SkipSetupWizardForTesting();
    pid = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  }
  ~ProgramRun() { tarvel::test::StopProgram(pid); }
  pid_t pid = -1;
};

// Where the button `id` of "Forward Dictation(s)" lies in its content; the dialog's frame height
// goes to `frameHeight` when asked.
gfx::Point ForwardDialogButtonOffset(int id, int* frameHeight = nullptr) {
  int height = 0;
  return tarvel::test::TemplateButtonOffset(
      "Forward Dictation(s)", 640, 551, &ForwardDictationsDialog::CreateControls, id,
      /*panel=*/false, nullptr, frameHeight ? frameHeight : &height);
}

// In the running program, once its one dictation came in and is the selected row: a click on the
// small toolbar's Forward button opens "Forward Dictation(s)", drawn; `*dialog` is where it lies
// and
// `*strip` the height above its content. The main window is photographed as `screenshot` first.
testing::AssertionResult OpenForwardDialog(const char* screenshot,
                                           tarvel::test::WindowGeometry* dialog,
                                           int* strip) {
  if (!RunLoopUntil([&] { return !RecordsHolding("letter.wav").empty(); }, kDispatchProgramWaitMs))
    return testing::AssertionFailure() << "the dictation never came in";
  tarvel::test::WindowGeometry program;
  if (!RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &program); }))
    return testing::AssertionFailure() << "the program's window never showed";
  const gfx::Point forward =
      tarvel::test::SmallToolbarButtonOffset(program.width, kForwardButtonId);
  int dialogHeight = 0;
  (void)ForwardDialogButtonOffset(static_cast<int>(kCommandOk), &dialogHeight);
  RunProgram({"xdotool", "mousemove", "5", "5"});
  if (!RunLoopUntil(tarvel::test::ARowShowsSelected, kDispatchProgramWaitMs))
    return testing::AssertionFailure() << "the dictation never showed as the selected row";
  if (!tarvel::test::WaitForStillPicture(program))
    return testing::AssertionFailure() << "the program's window was never drawn";
  if (!tarvel::test::FindVisibleWindow("Tarvel", &program))
    return testing::AssertionFailure() << "the program's window went";
  SaveScreenshot(screenshot);
  if (!tarvel::test::ClickAtRootPixel(program.x + forward.x, program.y + forward.y))
    return testing::AssertionFailure() << "no click on the Forward button";
  if (!RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("^Forward Dictation", dialog); },
                    kDispatchProgramWaitMs))
    return testing::AssertionFailure() << "the Forward dialog never opened";
  if (!tarvel::test::WaitForStillPicture(*dialog))
    return testing::AssertionFailure() << "the Forward dialog was never drawn";
  *strip = dialog->height - dialogHeight;
  return testing::AssertionSuccess();
}

// Starts the program with one dictation, which it brings in, and the e-mail settings of `relay`,
// and dispatches it to "doctor@example.org": a click on Dispatch, one on the dialog's Dispatch
// button (the dialog photographed as `screenshot` when one is named).
void DispatchThroughRelay(const tarvel::test::SmtpPeerForTesting& relay,
                          std::unique_ptr<ProgramRun>* run,
                          const char* screenshot) {
  ASSERT_NE(relay.Port(), 0);
  tarvel::test::UseSmtpRelayForTesting(relay.HostPort());
  SettingsRegistry::SetUserString("Email", "ReplyToEmail", "typist@example.com");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "doctor@example.org");
  ASSERT_TRUE(BringInOneDictation());
  *run = std::make_unique<ProgramRun>();
  ASSERT_GT((*run)->pid, 0);
  // The dictation comes in and is the selected row.
  ASSERT_TRUE(
      RunLoopUntil([&] { return !RecordsHolding("letter.wav").empty(); }, kDispatchProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickDispatchAndItsDialogsButton(kDispatchButtonId,
                                                             kDispatchProgramWaitMs, screenshot));
}

TEST(X11DispatchProgramTest, ClickingDispatchMailsTheNotesAndMarksTheDictation) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();

  tarvel::test::SmtpPeerForTesting relay("smtp", {});
  std::unique_ptr<ProgramRun> run;
  ASSERT_NO_FATAL_FAILURE(DispatchThroughRelay(relay, &run, "i98-dispatch.png"));

  // The message reaches the relay; the success box, once it holds the keyboard, is answered with
  // Return.
  ASSERT_TRUE(RunLoopUntil([&] { return relay.HasMessage(1); }, kDispatchProgramWaitMs));
  EXPECT_EQ(relay.Received(1, "to"), "doctor@example.org");
  EXPECT_NE(relay.Received(1, "subject").find("Dictation ("), std::string::npos);
  // The success box, named by its caption.
  const testing::AssertionResult boxHasKeyboard =
      tarvel::test::WaitForKeyboardFocus("^Email Send Success$", kDispatchProgramWaitMs);
  if (!boxHasKeyboard)
    SaveScreenshot("i98-dispatch-no-keyboard.png");
  ASSERT_TRUE(boxHasKeyboard) << "the success box takes the keyboard";
  SaveScreenshot("i98-dispatch-sent.png");
  RunProgram({"xdotool", "key", "Return"});
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        const std::string marked = RecordsHolding("status=Dispatched");
        return !marked.empty() && marked.find("/Done/") != std::string::npos;
      },
      kDispatchProgramWaitMs))
      << RecordsHolding("letter.wav");
}

// A stand-in xdg-email first on PATH for the programs the test starts, as a mail program whose
// compose command holds it: it notes that it started, waits until the test writes its exit
// status into a FIFO, writes `reason` to its standard error and exits with that status. Released
// with status 0 at the end of the test, whatever happened.
class HeldMailProgram {
 public:
  explicit HeldMailProgram(const std::string& reason) {
    const std::string tools = TempPath("tools");
    mkdir(tools.c_str(), 0700);
    EXPECT_EQ(0, mkfifo(release_.c_str(), 0600));
    tarvel::test::WriteFileText(tools + "/xdg-email",
                                "#!/bin/sh\n: > '" + started_ + "'\nread status < '" + release_ +
                                    "'\necho '" + reason + "' >&2\nexit $status\n",
                                0700);
    const char* path = getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", (tools + ":" + oldPath_).c_str(), 1);
  }
  ~HeldMailProgram() {
    setenv("PATH", oldPath_.c_str(), 1);
    Release("0");
  }
  bool Started() const { return access(started_.c_str(), F_OK) == 0; }
  // Lets the stand-in end with `status` (it must be waiting).
  void Release(const char* status) {
    const int writer = open(release_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
      return;
    const std::string line = std::string(status) + "\n";
    (void)!write(writer, line.data(), line.size());
    close(writer);
  }

 private:
  const std::string release_ = TempPath("tools") + "/release.fifo";
  const std::string started_ = TempPath("tools") + "/started";
  std::string oldPath_;
};

// Starts the program with one dictation and dispatches it to the desktop mail program `held`:
// the hand-over box (an alert, a window without a name) comes up while xdg-email is still held,
// Return answers it, the dialog closes and the main window takes the keyboard.
void HandADispatchToAHeldMailProgram(const HeldMailProgram& held,
                                     std::unique_ptr<ProgramRun>* run) {
  SettingsRegistry::SetUserString("Email", "UseAppleMail", "1");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "doctor@example.org");
  ASSERT_TRUE(BringInOneDictation());
  *run = std::make_unique<ProgramRun>();
  ASSERT_GT((*run)->pid, 0);
  ASSERT_TRUE(
      RunLoopUntil([&] { return !RecordsHolding("letter.wav").empty(); }, kDispatchProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickDispatchAndItsDialogsButton(kDispatchButtonId,
                                                             kDispatchProgramWaitMs, nullptr));
  ASSERT_TRUE(RunLoopUntil([&] { return held.Started(); }, kDispatchProgramWaitMs))
      << "xdg-email never started";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Email Handed Over$", kDispatchProgramWaitMs))
      << "the hand-over box never came while xdg-email ran";
  SaveScreenshot("mail-program-handed-over.png");
  RunProgram({"xdotool", "key", "Return"});
  tarvel::test::WindowGeometry dialog;
  ASSERT_TRUE(RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow("^Dispatch$", &dialog); },
                           kDispatchProgramWaitMs))
      << "the dialog closed after the hand-over";
  // Without a window manager nothing gives the keyboard back: the main window takes it.
  std::string id =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription"}).output;
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty()) << "the main window";
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync", id}).exitStatus);
}

// The mail program still holds xdg-email: Ctrl+Q ends the program all the same.
TEST(X11DispatchProgramTest, TheMailProgramIsHandedTheMessageAndTheQuitDoesNotWaitForIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  HeldMailProgram held("");
  std::unique_ptr<ProgramRun> run;
  ASSERT_NO_FATAL_FAILURE(HandADispatchToAHeldMailProgram(held, &run));

  RunProgram({"xdotool", "key", "ctrl+q"});
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(run->pid, kDispatchProgramWaitMs))
      << "the quit waited for the mail program";
  run->pid = -1;
}

// The mail program fails after the hand-over: its status is collected in the background and the
// failure, in xdg-email's words, reaches the main window (a text this long as a box) and the log.
TEST(X11DispatchProgramTest, AMailProgramThatFailsAfterTheHandOverIsReported) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string reason = "the mail program gave up: " + std::string(260, 'x');
  HeldMailProgram held(reason);
  std::unique_ptr<ProgramRun> run;
  ASSERT_NO_FATAL_FAILURE(HandADispatchToAHeldMailProgram(held, &run));

  held.Release("3");
  EXPECT_TRUE(
      tarvel::test::WaitForKeyboardFocus("^Tarvel encountered a problem$", kDispatchProgramWaitMs))
      << "no box told of the failure";
  SaveScreenshot("mail-program-failed-late.png");
  const std::string told = "xdg-email ended with status 3: " + reason;
  EXPECT_TRUE(RunLoopUntil([&] { return ProgramLog().find(told) != std::string::npos; },
                           kDispatchProgramWaitMs))
      << "the log never told of the failure";
}

// The small toolbar's Forward button opens "Forward Dictation(s)" with e-mail as the stored method;
// a click on the folder method and one on "Forward" write "dctfwd<sender>-<number>-<name>.dct"
// into the folder the dialog shows.
TEST(X11DispatchProgramTest, ForwardToAFolderChosenByClicksWritesTheDct) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  ASSERT_TRUE(BringInOneDictation());
  const std::string destination = TempPath("colleague");
  mkdir(destination.c_str(), 0700);
  SettingsRegistry::SetUserString("Send", "SendMethod", "1");  // e-mail until the click
  SettingsRegistry::SetUserString("Send", "EmailTo", "colleague@example.org");
  SettingsRegistry::SetUserString("Send", "Folder", destination.c_str());

  const ProgramRun run;
  ASSERT_GT(run.pid, 0);

  tarvel::test::WindowGeometry dialog;
  int strip = 0;
  ASSERT_TRUE(OpenForwardDialog("i98-forward-toolbar.png", &dialog, &strip));
  const gfx::Point folderMethod =
      ForwardDialogButtonOffset(ForwardDictationsDialog::kFolderMethodId);
  const gfx::Point ok = ForwardDialogButtonOffset(static_cast<int>(kCommandOk));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(dialog.x + folderMethod.x, dialog.y + strip + folderMethod.y));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(dialog)) << "the chosen method shown";
  SaveScreenshot("i98-forward-folder-chosen.png");
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(dialog.x + ok.x, dialog.y + strip + ok.y));

  std::string written;
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        written = RunProgram({"find", destination, "-name", "dctfwd*.dct", "-size", "+1k"}).output;
        return !written.empty();
      },
      kDispatchProgramWaitMs));
  // The folder method is what the dialog stored; no partial copy stays beside the DCT.
  char method[SettingsRegistry::kValueSize] = {};
  tarvel::test::RunLoopUntil([&] {
    SettingsRegistry::GetUserString("Send", "SendMethod", "", method);
    return std::string(method) == "2";
  });
  EXPECT_STREQ("2", method);
  EXPECT_EQ(written, RunProgram({"find", destination, "-type", "f"}).output);
}

// A port where nothing listens: bound but not listening, so that no other program takes it while
// the test runs. `port` 0 takes a free one; another one is the port a server that has ended left,
// whose closed connections may still wait out their time on it.
class ClosedPort {
 public:
  explicit ClosedPort(int port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const int reuse = 1;
    (void)setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() { close(fd_); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  const int fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port_ = 0;
};

// Answers the program's failure box with its default button once it holds the keyboard.
testing::AssertionResult AnswerTheFailureBox(const char* screenshot) {
  tarvel::test::WindowGeometry alert;
  const testing::AssertionResult shown = tarvel::test::WaitForAlert(&alert, kDispatchProgramWaitMs);
  if (!shown)
    return shown;
  if (!RunLoopUntil(tarvel::test::AlertHasKeyboardFocus, kDispatchProgramWaitMs))
    return testing::AssertionFailure()
           << "the failure box never took the keyboard: " << tarvel::test::KeyboardFocusReport();
  SaveScreenshot(screenshot);
  if (!tarvel::test::ClickAlertButton(alert, 0))
    return testing::AssertionFailure() << "no click on the failure box's button";
  return testing::AssertionSuccess();
}

// A forward by FTP to a server that dies while the upload comes, clicked in the running program:
// the box tells that the server closed the connection after STOR, and the daily log keeps it.
// Forwarded again from the same dialog, to the port the dead server left, where nothing listens:
// the box tells that the connection was refused (not that the password was wrong), and the daily
// log holds the failure with the dictation, the destination and the cause.
TEST(X11DispatchProgramTest, AFailedForwardTellsItsCauseAndTheDailyLogKeepsIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  ASSERT_TRUE(BringInOneDictation());
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  auto dying =
      std::make_unique<tarvel::test::PyFtpPeerForTesting>(TempPath("ftpdie"), root, "stordie");
  ASSERT_NE(dying->Port(), 0);
  const std::string server = dying->HostPort();
  SettingsRegistry::SetUserString("Send", "SendMethod", "3");
  SettingsRegistry::SetUserString("Send", "FtpServer", server.c_str());
  SettingsRegistry::SetUserString("Send", "FtpUserName", "user");
  SettingsRegistry::SetSecureString("Send", "FtpPassword", "secret");
  SettingsRegistry::SetUserString("Send", "FtpDirectory", "/");

  const ProgramRun run;
  ASSERT_GT(run.pid, 0);
  tarvel::test::WindowGeometry dialog;
  int strip = 0;
  ASSERT_TRUE(OpenForwardDialog("forward-ftp-dialog.png", &dialog, &strip));
  const gfx::Point ok = ForwardDialogButtonOffset(static_cast<int>(kCommandOk));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(dialog.x + ok.x, dialog.y + strip + ok.y));
  ASSERT_TRUE(AnswerTheFailureBox("forward-ftp-closed.png"));
  EXPECT_TRUE(dying->Received("STOR"));
  const std::string closedCause =
      "/\" failed: FTP upload of file \"dctfwd0-1-letter.dct\" failed. Server \"" + server +
      "\" closed the connection after STOR.";
  EXPECT_TRUE(RunLoopUntil([&] { return ProgramLog().find(closedCause) != std::string::npos; },
                           kDispatchProgramWaitMs))
      << "the daily log never told what the server did: " << ProgramLog();

  // The server is gone; its port is held so that nothing else listens there.
  const int port = dying->Port();
  dying.reset();
  const ClosedPort closed(port);
  ASSERT_EQ(closed.Port(), port);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(dialog.x + ok.x, dialog.y + strip + ok.y));
  ASSERT_TRUE(AnswerTheFailureBox("forward-ftp-refused.png"));
  const std::string logged = "Forwarding the dictation \"letter\" to \"" + server +
                             "/\" failed: Unable to connect to server \"" + server +
                             "\": the connection was refused.";
  EXPECT_TRUE(RunLoopUntil([&] { return ProgramLog().find(logged) != std::string::npos; },
                           kDispatchProgramWaitMs))
      << "the daily log never told of the failure: " << ProgramLog();
  EXPECT_EQ(ProgramLog().find("Unable to logon"), std::string::npos) << ProgramLog();
}

// A dispatch whose recipient the relay refuses, clicked in the running program: once the box is
// answered, the daily log holds the failure with the dictation, the address, the cause and the
// relay's reply.
TEST(X11DispatchProgramTest, AFailedDispatchIsWrittenToTheDailyLog) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  tarvel::test::SmtpPeerForTesting relay("smtp", {"--reject", "doctor@example.org"});
  std::unique_ptr<ProgramRun> run;
  ASSERT_NO_FATAL_FAILURE(DispatchThroughRelay(relay, &run, nullptr));
  ASSERT_TRUE(AnswerTheFailureBox("dispatch-refused.png"));

  const std::string logged =
      "Dispatching the dictation \"letter\" to \"doctor@example.org\" failed: Error while trying "
      "to send email.";
  EXPECT_TRUE(RunLoopUntil([&] { return ProgramLog().find(logged) != std::string::npos; },
                           kDispatchProgramWaitMs))
      << "the daily log never told of the failure: " << ProgramLog();
  EXPECT_NE(ProgramLog().find("(550): doctor@example.org The server said: 550 no such user"),
            std::string::npos)
      << ProgramLog();
  EXPECT_FALSE(relay.HasMessage(1));
}

}  // namespace
