/*
 * Runs the explorer's modal window against a test FTP peer that serves a temporary folder, then
 * checks the list, the alerts, the local files and the commands the peer received. A window test
 * first puts files into the served folder, starts the peer and queues any panel, menu or alert
 * answers. Then `Run` opens the window, fires its connect timer by hand and passes the window to
 * the test's action. The window lives only inside `Run`, so actions copy what they see into locals
 * and the expectations follow afterwards. Scripted answers and recorded alerts sit in one shared
 * object, which `SetUp` clears before each window test.
 */
#include "app/transfer/ftp_explorer_window.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/time/locale_date_order.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_dir_entry.h"

namespace {

using tarvel::test::PyFtpPeerForTesting;
using tarvel::test::TempPath;
using W = FtpExplorerWindow;

// True for folders as well as files, since `stat` accepts both. A failure of `stat` for any reason
// counts as missing.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(FtpExplorerTextTest, ParentFolderDateTextAndToolbarState) {
  // Cutting "/a" at its last separator leaves nothing, which becomes "/". "a" has no separator to
  // cut at and gives "/" too, so going up always ends at the root. The last pair shows that a
  // backslash separates just as a slash does.
  const struct {
    const char* folder;
    const char* parent;
  } parents[] = {{"/a", "/"}, {"/a/b", "/a"}, {"/", "/"}, {"a", "/"}, {"\\x\\y", "\\x"}};
  for (const auto& c : parents)
    EXPECT_EQ(c.parent, FtpParentFolder(c.folder)) << c.folder;

  // Built from local calendar fields so that the expected text is the same in every time zone.
  // `tm_year` counts from 1900 and `tm_mon` from 0, so month 2 is March. Day 5 and month 3 differ,
  // which lets a swapped order show.
  struct tm local = {};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  // Lets `mktime` work out whether daylight saving applies on that date. A fixed 0 would move the
  // hour in zones where it does.
  local.tm_isdst = -1;
  const time_t time = mktime(&local);
  EXPECT_EQ("2024/03/05 14:07", FtpExplorerDateText(time, kDateOrderYearMonthDay));
  EXPECT_EQ("05/03/2024 14:07", FtpExplorerDateText(time, kDateOrderDayMonthYear));
  EXPECT_EQ("03/05/2024 14:07", FtpExplorerDateText(time, kDateOrderMonthDayYear));
  // Zero means that no time is known, so it must not appear as a date in 1970.
  for (int order : {kDateOrderYearMonthDay, kDateOrderDayMonthYear, kDateOrderMonthDayYear})
    EXPECT_EQ("", FtpExplorerDateText(0, order));

  // Download needs either one folder alone, where it means entering it, or files without any
  // folder. View needs exactly one file, rename exactly one row of either kind, and remove any
  // selection at all. `tip` is a `std::string` so that the comparison with the state's `const
  // char*` is by text and not by address.
  const struct {
    int folders, files;
    bool download, view, rename, remove;
    std::string tip;
  } states[] = {
      {0, 0, false, false, false, false, "Download File (Enter)"},
      {1, 0, true, false, true, true, "Change Directory (Enter)"},
      {2, 0, false, false, false, true, "Download File (Enter)"},
      {0, 1, true, true, true, true, "Download File (Enter)"},
      {0, 3, true, false, false, true, "Download File (Enter)"},
      {1, 1, false, false, false, true, "Download File (Enter)"},
  };
  for (const auto& c : states) {
    const FtpExplorerToolbarState state = FtpExplorerToolbarStateOf(c.folders, c.files);
    EXPECT_EQ(c.download, state.download) << c.folders << " " << c.files;
    EXPECT_EQ(c.view, state.view) << c.folders << " " << c.files;
    EXPECT_EQ(c.rename, state.rename) << c.folders << " " << c.files;
    EXPECT_EQ(c.remove, state.remove) << c.folders << " " << c.files;
    EXPECT_EQ(c.tip, state.downloadTip) << c.folders << " " << c.files;
  }
}

// Fixture for the tests that need a server and a window. `root_` is the served folder on disk, so
// tests can prepare and inspect the server's side without going through FTP.
class FtpExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    root_ = TempPath("root");
    mkdir(root_.c_str(), 0700);
  }
  // `mode` selects how the peer behaves, and the default is plain service. This must come before
  // `Settings` or `Run`, which both use `peer_`. Another call replaces the peer, with the new one
  // built before the old one is destroyed. A failed `ASSERT_NE` here returns from this method
  // only, not from the calling test.
  void StartPeer(const std::string& mode = "") {
    peer_ = std::make_unique<PyFtpPeerForTesting>(TempPath("peer"), root_, mode);
    ASSERT_NE(0, peer_->Port());
  }
  // Built afresh for every run, so a change to `password_` or a new peer takes effect at the next
  // `Run`.
  FtpSettings Settings(const char* folder = "/") {
    FtpSettings settings;
    settings.server.Copy(peer_->HostPort().c_str());
    settings.user.Copy("user");
    settings.password.Copy(password_.c_str());
    settings.folder.Copy(folder);
    return settings;
  }
  // Runs the explorer; `action` gets it connected and listing its first folder, and ends it.
  bool Run(bool selectMode,
           const std::function<void(W&)>& action,
           std::string* chosen = nullptr,
           const char* folder = "/") {
    // Registered before the explorer starts, because `RunFtpExplorer` does not return until the
    // window has ended. That also keeps the references captured here valid while the callback
    // runs.
    tarvel::test::DuringNextModalDialog([&](LMacWindow& window) {
      // The cast is unchecked, so the next modal dialog to open has to be the explorer itself.
      W& explorer = static_cast<W&>(static_cast<LWindow&>(window));
      // Connects and lists the first folder right away, so the action starts with a filled list
      // and need not wait for the timer.
      explorer.OnTimer(W::kConnectTimer);
      action(explorer);
      // Ends the modal loop for actions that leave the window open. An action such as "Select" has
      // already ended it with its own result, and then this Cancel is skipped.
      if (!explorer.closing)
        explorer.EndDialog(static_cast<int>(kCommandCancel));
    });
    return RunFtpExplorer(nullptr, Settings(folder), selectMode, chosen);
  }
  // Names in the order shown. `RowAt` maps a list row to its entry through the list's row data, so
  // the result reflects sorting and not just the order of `Rows()`.
  static std::vector<std::string> Names(W& explorer) {
    std::vector<std::string> names;
    for (int row = 0; row < ListGetRowCount(&explorer, W::kListId); ++row)
      names.push_back(explorer.RowAt(row)->name);
    return names;
  }
  // Clears the selection first, with -1 naming no row, then adds each match. A name without a row
  // is passed over silently, and rows sharing a name are all selected.
  static void SelectNamed(W& explorer, const std::vector<std::string>& names) {
    ListSelectOnly(&explorer, W::kListId, -1);
    for (int row = 0; row < ListGetRowCount(&explorer, W::kListId); ++row) {
      for (const std::string& name : names) {
        if (explorer.RowAt(row)->name == name)
          ListSelectRow(&explorer, W::kListId, row, true);
      }
    }
  }
  std::string Remote(const std::string& name) { return root_ + "/" + name; }

  std::string root_;
  // The password the peer accepts. A test changes it to have the log-on refused.
  std::string password_ = "secret";
  std::unique_ptr<PyFtpPeerForTesting> peer_;
};

TEST_F(FtpExplorerTest, ListsFoldersFirstEntersFoldersAndKeepsTheListingOfAFolderItCannotEnter) {
  // "a_dir" comes before "a_dir/inner" because `mkdir` does not create missing parents. Making
  // "b_dir" first keeps creation order different from the order expected in the list.
  for (const char* name : {"b_dir", "a_dir", "a_dir/inner"})
    mkdir(Remote(name).c_str(), 0700);
  for (const char* name : {"z.txt", "a.txt", "a_dir/file.txt"})
    tarvel::test::WriteFileText(Remote(name), "data");
  StartPeer();
  std::vector<std::string> first, inside, afterFailure, afterUp;
  std::string folderInside;
  bool connected = false;
  Run(false, [&](W& explorer) {
    connected = explorer.Connected();
    first = Names(explorer);
    SelectNamed(explorer, {"a_dir"});
    explorer.OnCommand(W::kListDownload, 0);  // a double click on the folder
    folderInside = explorer.CurrentFolder();
    inside = Names(explorer);
    // The failed change has to leave both the rows and the connection usable, as the step up right
    // after it relies on them.
    explorer.ShowFolder("/missing");
    afterFailure = Names(explorer);
    explorer.GoUp();
    afterUp = Names(explorer);
  });
  EXPECT_TRUE(connected);
  EXPECT_EQ((std::vector<std::string>{"a_dir", "b_dir", "a.txt", "z.txt"}), first);
  EXPECT_EQ("/a_dir", folderInside);
  EXPECT_EQ((std::vector<std::string>{"inner", "file.txt"}), inside);
  EXPECT_EQ(inside, afterFailure);
  EXPECT_EQ(first, afterUp);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // Exactly one alert, so the moves that succeeded raised none.
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(
      "Unable to change to the directory \"/missing\". The server said: 550 No such file or "
      "directory.",
      alerts[0].informativeText);
  EXPECT_EQ("FTP Explorer - Change Directory", alerts[0].messageText);
}

// Every failure of the explorer names its cause as the other FTP roads do: a refused log-on blames
// the user name and password with the server's reply, a folder whose listing or passive data
// connection is refused says so with the reply (keeping the rows it showed), and a download cut
// off by a connection the server closed says that.
TEST_F(FtpExplorerTest, FailuresNameTheirCause) {
  tarvel::test::WriteFileText(Remote("a.txt"), "data");
  // Only this case needs an action. The other failures happen while the window connects or lists
  // its first folder.
  const auto view = [](W& explorer) {
    SelectNamed(explorer, {"a.txt"});
    explorer.OnCommand(W::kViewCommand, 0);
  };
  const struct {
    const char* mode;
    const char* password;
    std::function<void(W&)> action;
    const char* caption;
    const char* text;  // %s: the server
  } cases[] = {
      {"", "wrong", [](W&) {}, "FTP Connect",
       "Unable to log onto server \"%s\" with user name \"user\" and the entered password. The "
       "server said: 530 Authentication failed."},
      {"list425", "secret", [](W&) {}, "FTP Explorer",
       "Unable to list the directory \"/\". The server said: 425 Can't open data connection."},
      {"pasv425", "secret", [](W&) {}, "FTP Explorer",
       "Passive Connection Failed!\n\nSee the help article on passive mode FTP connections. The "
       "server said: 425 Cannot open a passive data connection now."},
      {"retrdrop", "secret", view, "FTP Explorer - View File",
       "Unable to download file for viewing.\n\nCheck you have permission to download files with "
       "this FTP user account. Server \"%s\" closed the connection after RETR."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    appkit::ScriptedAnswers::Get().Clear();
    StartPeer(c.mode);
    password_ = c.password;
    // The tasks' own reports go to the progress window's session, which shows each in a box
    // titled with the task.
    tarvel::test::CallerProgressHost host;
    // The host is created anew for each case, so its log and titles hold nothing from the case
    // before.
    host.Install();
    Run(false, c.action);
    char text[1024];
    // Texts without "%s" simply leave the extra argument unused, which `snprintf` permits.
    std::snprintf(text, sizeof text, c.text, peer_->HostPort().c_str());
    std::vector<std::string> shown;
    for (const auto& alert : appkit::ScriptedAnswers::Get().Alerts())
      shown.push_back(alert.messageText + ": " + alert.informativeText);
    // Cuts the report out of a log entry of the form "message:text;". The 8 skips "message:", and
    // the text ends at the first ';' after it, so "message:Failed;" gives "Failed". The title is
    // that of the first task the host saw, which suits a report from the log-on.
    if (const size_t at = host.session.log.find("message:"); at != std::string::npos)
      shown.push_back(host.titles.front() + ": " +
                      host.session.log.substr(at + 8, host.session.log.find(';', at) - at - 8));
    // Comparing the whole vector demands exactly one report: a failure that stays silent or is
    // shown twice fails too.
    EXPECT_EQ(std::vector<std::string>{std::string(c.caption) + ": " + text}, shown);
  }
}

TEST_F(FtpExplorerTest, SelectModeListsFoldersOnlyAndSelectReturnsTheFolderEntered) {
  for (const char* name : {"incoming", "other"})
    mkdir(Remote(name).c_str(), 0700);
  tarvel::test::WriteFileText(Remote("file.txt"), "data");
  StartPeer();
  std::vector<std::string> names;
  std::string chosen;
  const bool ok = Run(
      true,
      [&](W& explorer) {
        names = Names(explorer);
        SelectNamed(explorer, {"incoming"});
        // "incoming" is only selected here, never opened by the test. The result is still
        // "/incoming" and not the "/" on show, so the button enters a selected folder before
        // returning it.
        explorer.OnCommand(W::kSelectId, 0);
      },
      &chosen);
  EXPECT_TRUE(ok);
  EXPECT_EQ((std::vector<std::string>{"incoming", "other"}), names);
  EXPECT_EQ("/incoming", chosen);
}

TEST_F(FtpExplorerTest, EightHundredRowsKeepTheServersOrder) {
  // 7919 and 800 share no factor, so the product modulo 800 takes each value from 0 to 799 once.
  // The files are created in scattered order: f0, f719, f638 and so on.
  for (int i = 0; i < 800; ++i)
    tarvel::test::WriteFileText(Remote("f" + std::to_string((i * 7919) % 800) + ".txt"), "x");
  StartPeer();
  // The server's own order, as the client lists it.
  std::vector<std::string> serverOrder;
  {
    // Asks the server directly with the same client, because the order a server lists files in
    // cannot be assumed. The block closes this connection before the explorer opens its own.
    NetSocket socket;
    ASSERT_EQ(kResultDone, FtpClient::ConnectAndLogon(nullptr, &socket, Settings()));
    FtpDirListing listing;
    ASSERT_EQ(kResultDone, FtpClient::ListDirectory(nullptr, &socket, "*", &listing));
    for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next())
      serverOrder.push_back(entry->name);
    socket.Close();
  }
  std::vector<std::string> at800, at799;
  Run(false, [&](W& explorer) { at800 = Names(explorer); });
  // Leaves 799 rows, one below `kSortLimit`, so the next run sorts where the previous one kept the
  // server's order.
  std::remove(Remote("f0.txt").c_str());
  Run(false, [&](W& explorer) { at799 = Names(explorer); });
  EXPECT_EQ(serverOrder, at800);
  std::vector<std::string> sorted = at799;
  // Plain character order, in which "f10.txt" comes before "f2.txt".
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, at799);
  EXPECT_EQ(799u, at799.size());
}

TEST_F(FtpExplorerTest, CreatesRenamesAndDeletesTrees) {
  mkdir(Remote("tree").c_str(), 0700);
  mkdir(Remote("tree/deeper").c_str(), 0700);
  tarvel::test::WriteFileText(Remote("tree/deeper/x.txt"), "x");
  tarvel::test::WriteFileText(Remote("old.txt"), "x");
  tarvel::test::WriteFileText(Remote("gone.txt"), "x");
  StartPeer();
  std::vector<std::string> after;
  Run(false, [&](W& explorer) {
    // `OnEndEdit` stands in for the user finishing the edit. What it does depends on the call
    // before it: after `BeginNewFolder` it creates the folder, after `RenameSelection` it renames
    // the row.
    explorer.BeginNewFolder();
    explorer.OnEndEdit(W::kListId, "made");
    SelectNamed(explorer, {"old.txt"});
    explorer.RenameSelection();
    explorer.OnEndEdit(W::kListId, "new.txt");
    SelectNamed(explorer, {"tree", "gone.txt"});
    // Queued before the call because `DeleteSelection` asks its question before it returns.
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(
        tarvel::test::AlertButtonForTesting(1));  // "Delete"; "Don't Delete" is the default
    explorer.DeleteSelection();
    after = Names(explorer);
  });
  EXPECT_TRUE(Exists(Remote("made")));
  EXPECT_TRUE(Exists(Remote("new.txt")));
  EXPECT_FALSE(Exists(Remote("old.txt")));
  // The tree holds a subfolder with a file in it, so its contents have to be deleted before the
  // folders that hold them.
  EXPECT_FALSE(Exists(Remote("tree")));
  EXPECT_FALSE(Exists(Remote("gone.txt")));
  EXPECT_EQ((std::vector<std::string>{"made", "new.txt"}), after);
}

TEST_F(FtpExplorerTest, ARememberedDontOverwriteStopsTheWholeDownload) {
  for (const char* name : {"one.txt", "two.txt", "three.txt"})
    tarvel::test::WriteFileText(Remote(name), "remote");
  const std::string local = TempPath("downloads");
  mkdir(local.c_str(), 0700);
  // Only this one of the three files already exists locally. The other two have no conflict, yet
  // the remembered "no" must stop them as well.
  tarvel::test::WriteFileText(local + "/one.txt", "local");
  SettingsRegistry::SetUserString("Settings", "FTPExplorerAlwaysOverwrite", "0");
  StartPeer();
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  // With several files selected the panel's answer is a folder, and each file keeps its own name
  // inside it.
  answer.paths = {local};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  Run(false, [&](W& explorer) {
    SelectNamed(explorer, {"one.txt", "two.txt", "three.txt"});
    explorer.OnCommand(W::kDownloadCommand, 0);
  });
  EXPECT_EQ("local", tarvel::test::ReadFileText(local + "/one.txt"));
  EXPECT_FALSE(Exists(local + "/two.txt"));
  EXPECT_FALSE(Exists(local + "/three.txt"));
  // No transfer was even begun, so the remembered answer is applied before the first file is
  // requested.
  EXPECT_FALSE(peer_->Received("RETR"));

  // Overwriting is remembered too: then all three come.
  SettingsRegistry::SetUserString("Settings", "FTPExplorerAlwaysOverwrite", "1");
  // The first run used up the queued panel answer, so the second needs its own.
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  Run(false, [&](W& explorer) {
    SelectNamed(explorer, {"one.txt", "two.txt", "three.txt"});
    explorer.OnCommand(W::kDownloadCommand, 0);
  });
  for (const char* name : {"one.txt", "two.txt", "three.txt"})
    EXPECT_EQ("remote", tarvel::test::ReadFileText(local + "/" + name)) << name;
}

TEST_F(FtpExplorerTest, ALostConnectionIsMadeAgainInTheSameFolderBeforeTheNextCommand) {
  mkdir(Remote("sub").c_str(), 0700);
  tarvel::test::WriteFileText(Remote("sub/in.txt"), "x");
  StartPeer();
  std::vector<std::string> names;
  std::string folder;
  Run(false, [&](W& explorer) {
    explorer.ShowFolder("/sub");
    ::shutdown(explorer.Socket().descriptor, SHUT_RDWR);
    // `shutdown` ends the connection in both directions but leaves the descriptor allocated, so
    // the window still holds a valid one to close. The refresh is the first command to meet the
    // dead connection.
    explorer.OnCommand(W::kRefreshCommand, 0);
    names = Names(explorer);
    folder = explorer.CurrentFolder();
  });
  EXPECT_EQ((std::vector<std::string>{"in.txt"}), names);
  EXPECT_EQ("/sub", folder);
  // Two log-ons, the second followed by the change back into the folder.
  std::vector<std::string> commands = peer_->Commands();
  int users = 0;
  size_t secondLogon = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    // `rfind` from position 0 is a prefix test. The counter rises only for USER commands, so
    // `secondLogon` is the index of the second one.
    if (commands[i].rfind("USER", 0) == 0 && ++users == 2)
      secondLogon = i;
  }
  EXPECT_EQ(2, users);
  bool changedBack = false;
  // Starts at the second log-on because the first session also went into "/sub", and its command
  // must not count. Without a second log-on the index stays 0, and the check on `users` catches
  // that.
  for (size_t i = secondLogon; i < commands.size(); ++i)
    changedBack = changedBack || commands[i] == "CWD /sub";
  EXPECT_TRUE(changedBack);
}

TEST_F(FtpExplorerTest, HostileNamesShowAsGivenAndDownloadUnderSafeNamesInsideTheChosenFolder) {
  StartPeer("hostile");
  const std::string local = TempPath("downloads");
  mkdir(local.c_str(), 0700);
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  answer.paths = {local};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  std::vector<std::string> names;
  Run(false, [&](W& explorer) {
    names = Names(explorer);
    SelectNamed(explorer, names);
    explorer.OnCommand(W::kDownloadCommand, 0);
  });
  // The list shows the names unaltered, the control character included. The escape ends after "01"
  // because 'n' is not a hexadecimal digit.
  EXPECT_EQ((std::vector<std::string>{"../up.txt", "a/b.txt", "ctl\x01name.txt"}), names);
  // The local names lose the "../", the inner slash and the control character, so each file lands
  // directly in the chosen folder.
  for (const char* safe : {"up.txt", "ab.txt", "ctlname.txt"})
    EXPECT_EQ("hostile", tarvel::test::ReadFileText(local + "/" + safe)) << safe;
  // The place beside the chosen folder where "../up.txt" would land if it were used as given.
  EXPECT_FALSE(Exists(TempPath("up.txt")));
  // "a/b.txt" must not create a folder either.
  EXPECT_FALSE(Exists(local + "/a"));
}

TEST_F(FtpExplorerTest, AHundredThousandEntriesShowInTheServersOrder) {
  StartPeer("huge");
  std::vector<std::string> names;
  Run(false, [&](W& explorer) { names = Names(explorer); });
  // Asserted first because `front` and `back` must not be called on an empty vector.
  ASSERT_EQ(100000u, names.size());
  EXPECT_EQ("f099999", names.front());
  EXPECT_EQ("f000000", names.back());
  // Ascending when read backwards means descending as shown. Sorting would have put "f000000"
  // first, but this listing is far above `kSortLimit`.
  EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
}

TEST_F(FtpExplorerTest, TheContextMenuViewsAFileFromAPrivateFolderUnderItsSafeName) {
  tarvel::test::WriteFileText(Remote(".notes.txt"), "to view");
  StartPeer();
  std::vector<std::string> urls;
  // Records the URL instead of opening it, and puts the real opener back when the test ends.
  // `urls` is declared earlier and so destroyed later, which keeps the captured reference valid
  // for as long as the replacement is installed.
  const ScopedRestore opener = sys::SetUrlOpenerForTesting([&urls](const char* url) {
    urls.push_back(url);
    return true;
  });
  std::string opened;
  // Through the context menu, whose entries follow the one selected file.
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(appkit::MenuAnswer::Title("View or Open File"));
  Run(false, [&](W& explorer) {
    SelectNamed(explorer, {".notes.txt"});
    explorer.OnCommand(W::kContextMenu, 0);
    // Lets work still waiting on the main loop finish before the path is read.
    runloop::Main().RunUntilIdle();
    opened = explorer.openedPath;
  });
  const auto& menus = appkit::ScriptedAnswers::Get().Menus();
  ASSERT_EQ(1u, menus.size());
  EXPECT_EQ((std::vector<std::string>{"Download File (Enter)", "View or Open File",
                                      "Change Directory (Enter)", "-", "Create new directory",
                                      "Rename", "Delete"}),
            menus[0].titles);
  ASSERT_FALSE(opened.empty());
  // The leading dot is gone, so the local copy is not a hidden file.
  EXPECT_EQ("notes.txt", opened.substr(opened.rfind('/') + 1));
  EXPECT_EQ("to view", tarvel::test::ReadFileText(opened));
  struct stat folder;
  ASSERT_EQ(0, stat(opened.substr(0, opened.rfind('/')).c_str(), &folder));
  // The mask keeps only the permission bits, since `st_mode` also carries the file type. 0700
  // gives access to the owner alone.
  EXPECT_EQ(0700u, folder.st_mode & 0777);
  ASSERT_EQ(1u, urls.size());
  EXPECT_EQ("file://" + opened, urls[0]);
}

TEST_F(FtpExplorerTest, OneFileIsSavedWhereThePanelSaysAndTheFolderIsRemembered) {
  tarvel::test::WriteFileText(Remote("letter.txt"), "remote letter");
  StartPeer();
  const std::string local = TempPath("saved");
  mkdir(local.c_str(), 0700);
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  // For a single file the panel answers with a full path, so the user's "copy.txt" replaces the
  // remote name "letter.txt".
  answer.paths = {local + "/copy.txt"};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  // Answers the question that follows the download, whose text is checked at the end.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(tarvel::test::AlertButtonForTesting(1));
  Run(false, [&](W& explorer) {
    SelectNamed(explorer, {"letter.txt"});
    explorer.OnCommand(W::kDownloadCommand, 0);
  });
  EXPECT_EQ("remote letter", tarvel::test::ReadFileText(local + "/copy.txt"));
  char folder[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "SaveAsFolder", "", folder);
  // Only the folder part of the chosen path is remembered, without "/copy.txt".
  EXPECT_EQ(local, folder);
  const auto& panels = appkit::ScriptedAnswers::Get().FilePanels();
  ASSERT_EQ(1u, panels.size());
  EXPECT_EQ("Save File As...", panels[0].title);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Do you want to open the file now?", alerts[0].informativeText);
}

}  // namespace
