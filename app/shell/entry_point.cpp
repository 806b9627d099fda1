#include "app/shell/entry_point.h"

#include <cstdio>
#include <cstdlib>

#include "app/controllers/controller_options_page.h"
#include "app/controllers/hot_key_page.h"
#include "app/crash/crash_catching.h"
#include "app/mainwindow/dialog/main_dialog_parts.h"
#include "app/mainwindow/player/video_preview_dialog.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "app/preferences/hot_key_commands.h"
#include "app/preferences/hot_key_page_services.h"
#include "app/shell/app_delegate.h"
#include "app/shell/command_line_modes.h"
#include "app/shell/pending_components.h"
#include "app/shell/picture_names.h"
#include "app/shell/process_setup.h"
#include "app/shell/program_arguments.h"
#include "app/shell/standard_options.h"
#include "app/shell/video_media_services.h"
#include "app/transfer/transfer_services.h"
#include "controllers/keys/default_key_tables.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "core/log/log.h"
#include "core/settings/settings_registry.h"
#include "core/threads/thread.h"
#include "platform/appkit/application.h"
#include "platform/prefs/preferences.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "transfer/net/transfer_network_services.h"
#include "transfer/server/server_user_agent.h"
#include "video/media/ffmpeg_video_decoder.h"

namespace {

// The windows' keyboard shortcuts and the Hot-Keys page's list and dialogs come from the hot-keys
// subsystem.
void InstallKeyTablesAndHotKeyPage() {
  struct {
    KeyTableWindow window;
    const LKeyToCommandMap* (*table)(size_t*);
  } const kTables[] = {{KeyTableWindow::kMainWindow, &DefaultKeyTables::MainWindow},
                       {KeyTableWindow::kRecoverWindow, &DefaultKeyTables::RecoverWindow},
                       {KeyTableWindow::kBookmarkList, &DefaultKeyTables::BookmarkList}};
  for (const auto& entry : kTables) {
    size_t count = 0;
    const LKeyToCommandMap* table = entry.table(&count);
    DefaultKeyTable::Install(entry.window, table, count);
  }
  static HotKeyPage page(kHotKeyCommandNames, kHotKeyCommandCount);
  LHotKeyPageServices::Install(&page);
}

}  // namespace

void CreateProgramWideObjects() {
  // 1. The audio engine's and the main window's static objects exist with the program image.
  // 2. The program log.
  (void)Log::Get();
  // 3, 4. The keyboard-shortcut and controller tables and the component notices belong to parts
  // that keep them as static data; the main window's controller manager is this program's.
  LInpDevManager::InstallMaker(MakeControllerManager);
  LControllerOptions::InstallMaker(MakeControllerOptionsPage);
  InstallKeyTablesAndHotKeyPage();
  // 5. The application object with its event handling and main menu.
  (void)appkit::Application::Shared();
  // 6, 7. The run lock belongs to crash handling; the thread-tag table is static data.
  // 8. From here on a crash of any thread starts the crash handler.
  (void)InstallCrashExceptionPort();  // without it the program runs on, uncaught
  // 9, 10, 11. The settings files' and FFmpeg's locks are static data; the usage counters and
  // the launch-agent tables are made on first use.
}

void StartPlatformServices() {
  // Without a display the program runs headless; one named that cannot be opened is said, or the
  // user would wait for a window that never comes.
  const char* display = getenv("DISPLAY");
  if (display && display[0] && !appkit::X11Presenter::Start())
    fprintf(stderr,
            "Tarvel: the X display \"%s\" could not be opened; Tarvel runs without a window.\n",
            display);
  InstallIconThemePictures();
  TransferNetworkServices::InstallAtStartUp();
  SetServerProgramVersion(ProgramVersion());  // the dictation server's User-Agent
  RegisterFfmpegVideoDecoder();
  VideoMediaServices::InstallAtStartUp();
  TVVideoPreviewDlg::InstallMaker(TVVideoPreviewDlg::MakeWindow);
  InstallTransferServices();
}

int RunApplication() {
  appkit::Application& app = appkit::Application::Shared();
  LAppDelegate delegate;
  delegate.ApplicationWillFinishLaunching();
  if (!app.IsTerminating()) {
    runloop::Main().Post([&delegate] { delegate.ApplicationDidFinishLaunching(); });
    app.Run();
  }
  return delegate.ExitStatus();
}

int TarvelMain(int argc, char** argv) {
  if (RunStandardOptions(argc, argv, stdout, stderr))
    return 0;
  // Settings changed in a burst (a first start stores dozens) are written to disk once.
  prefs::BatchWrites();
  CreateProgramWideObjects();
  InitProcess(argc, argv);
  UpdateInstallerKeys();
  SettingsRegistry::MigrateLegacyOnce();
  const CommandLineMode mode = RunCommandLineModes(ArgumentCount(), ArgumentList());
  if (mode.ends)
    return mode.status;
  InstallPendingComponents();
  OpenComponentsFolderPermissions();
  StartPlatformServices();
  const int status = RunApplication();
  // A worker that the quit stopped waiting for (one held where it cannot be cancelled) may still
  // use the libraries' and the program's static objects: the process ends without destroying
  // them, through the exit hooks that save what the program keeps.
  if (LThread::RunsInProgress() > 0)
    std::quick_exit(status);
  return status;
}
