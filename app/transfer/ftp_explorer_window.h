#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gui/keys/key_handler.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/status/status_bar.h"
#include "gui/timers/timer_map.h"
#include "gui/toolbar/tool_bar.h"
#include "gui/window/window.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/net/net_socket.h"

class LWaitInterface;

// One row of the explorer's list: what the listing (or the questions after it) told of an entry.
struct FtpExplorerRow {
  std::string name;
  uint8_t kind = 0;  // FtpEntryKind
  int64_t size = 0;
  bool hasSize = false;
  time_t modified = 0;
};

// Which toolbar commands the selection allows, and the Download tooltip.
struct FtpExplorerToolbarState {
  bool download = false;
  bool view = false;
  bool rename = false;
  bool remove = false;
  const char* downloadTip = "";
};

// The toolbar state for a selection of `folders` folders and `files` other rows.
FtpExplorerToolbarState FtpExplorerToolbarStateOf(int folders, int files);
// The explorer's date and time text of a modification time (local time) in the date order
// (kDateOrder*): empty for 0.
std::string FtpExplorerDateText(time_t time, int dateOrder);
// The parent of a remote folder: cut at its last '/' or '\'; an empty result is "/".
std::string FtpParentFolder(const std::string& folder);

// The FTP explorer: a resizable modal window listing the folders and files of an FTP server over
// one control connection that stays open while it is shown, to move between folders, download,
// view, rename and delete files and create folders; in select mode it lists folders only and its
// "Select" button returns the folder shown. Every server operation runs as a progress task.
// Names from the server become local file names only through PathToSafeFileName. Main thread.
class FtpExplorerWindow : public LWindow, public LTimerMap, public LListViewLabelEditHandler {
 public:
  static constexpr int kFolderTextId = 104;
  static constexpr int kUpId = 106;
  static constexpr int kNewFolderCommand = 107;
  static constexpr int kListId = 108;
  static constexpr int kRefreshCommand = 109;
  static constexpr int kToolbarId = 110;
  static constexpr int kViewCommand = 111;
  static constexpr int kDownloadCommand = 112;
  static constexpr int kRenameCommand = 113;
  static constexpr int kDeleteCommand = 114;
  static constexpr int kSelectId = 120;
  static constexpr int kMenuDownload = 1001;
  static constexpr int kMenuChangeDirectory = 1002;
  static constexpr int kMenuNewFolder = 1003;
  static constexpr int kMenuRename = 1004;
  static constexpr int kMenuDelete = 1005;
  static constexpr int kMenuView = 1006;
  static constexpr int kMenuRefresh = 1009;
  static constexpr int kListDownload = 4002;
  static constexpr int kSelectionChanged = 4010;
  static constexpr int kContextMenu = 4011;
  static constexpr int kEditEnded = 4012;
  static constexpr int kConnectTimer = 1;
  // The toolbar's buttons.
  static std::span<const LToolBar::ToolBarItem> ToolbarItems();
  static constexpr int kCheckTimer = 2;
  // Listings with at least this many rows keep the server's order.
  static constexpr size_t kSortLimit = 800;
  static constexpr char kPlacementName[] = "FtpExplorer";

  FtpExplorerWindow(const FtpSettings& settings, bool selectMode);
  ~FtpExplorerWindow() override;

  void OnInit() override;
  void OnDestroy() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnTimer(int32_t id) override;
  // Keeps whether the window ends with OK.
  void EndDialog(int code) override;
  void OnEndEdit(int controlId, const char* text) override;
  bool OnKey(const LKey& key);

  // Connects and logs on in "FTP Connect" (nothing when connected); false when it failed.
  bool Connect();
  // Shows `target` (the current folder again when empty) in "FTP Change Directory".
  void ShowFolder(const std::string& target);
  // The folder shown, the rows of the list (by the list's row data) and the selection.
  const std::string& CurrentFolder() const { return folder_; }
  const std::vector<FtpExplorerRow>& Rows() const { return rows_; }
  const FtpExplorerRow* RowAt(int listRow);
  bool Connected() const { return socket_.IsOpen(); }
  NetSocket& Socket() { return socket_; }
  // Starts naming a new folder row (ended by OnEndEdit).
  void BeginNewFolder();
  void DownloadSelection();
  void ViewSelection();
  void DeleteSelection();
  void RenameSelection();
  void GoUp();
  void Select();

  bool endedWithOk = false;
  // Set while a folder is being listed.
  bool listing = false;
  // What the last "Open" handed to the system opener.
  std::string openedPath;

 protected:
  void RelayoutControls() override;

 private:
  class KeyPart : public LKeyHandler {
   public:
    explicit KeyPart(FtpExplorerWindow* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override { return owner_->OnKey(key); }

   private:
    FtpExplorerWindow* owner_;
  };

  // Runs `operation` as the progress task `title` over this window; the connection's last failure
  // (FailureCause) is then that of this task.
  int RunTask(const char* title, std::function<int(LWaitInterface*)> work);
  // The cause of the last failed command on the connection, in the words of every FTP road, to
  // follow a failure's text: the server's reply, or what the server did instead of answering.
  std::string FailureCause() const;
  // Reconnects a connection that was lost and changes back into the current folder; false when
  // that failed.
  bool EnsureConnection();
  // Counts of the selected folders and other rows.
  void CountSelection(int* folders, int* files);
  std::vector<int> SelectedRows();
  void Fill(bool passiveFailed);
  // `cause` (FailureCause) follows `text`.
  void ShowFailure(const char* text, const char* caption, const std::string& cause = "");
  void SetStatus(const char* text);
  void ShowContextMenu();
  // Downloads one remote file to `localPath`; the task's result.
  int DownloadFile(const std::string& name, const std::string& localPath);
  // Runs the download or the change of folder that Enter means for the selection.
  void RunDefaultAction();

  FtpSettings settings_;
  bool selectMode_;
  NetSocket socket_;
  std::string folder_;
  std::vector<FtpExplorerRow> rows_;
  bool taskRunning_ = false;  // a server operation runs on its worker thread
  bool editing_ = false;
  bool newRow_ = false;
  int editedRow_ = -1;
  LToolBar toolbar_;
  LStatusBar statusBar_;
  KeyPart keyPart_{this};
  bool ready_ = false;
};

// Runs the FTP explorer modally over `owner` on the account of `settings`, starting in
// `settings.folder`. In select mode the folder chosen with "Select" goes into `chosen`. True
// when the window ended with OK. Main thread.
bool RunFtpExplorer(LWindow* owner,
                    const FtpSettings& settings,
                    bool selectMode,
                    std::string* chosen);
