/*
 * Shows the folders and files of an FTP server in a list, where the user can browse, download,
 * view, rename, delete and create entries or pick a folder. A timer set in OnInit connects; later
 * actions call EnsureConnection and then RunTask, which works on the one control socket under a
 * modal progress window. ShowFolder reads the server's current folder into folder_ and its entries
 * into rows_, and Fill rebuilds the list from them. List rows carry indexes into rows_, so both
 * must change together. Deleting, renaming and creating end in another ShowFolder, so that the
 * list follows the server.
 */
#include "app/transfer/ftp_explorer_window.h"

#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/net/ftp_listing_order.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/text/byte_size.h"
#include "core/threads/progress_task.h"
#include "core/time/locale_date_order.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/window_services.h"
#include "gui/commands/command_ids.h"
#include "gui/images/resource_image.h"
#include "gui/keys/key.h"
#include "gui/listview/list_view_columns.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "gui/messages/bubble_tips.h"
#include "gui/messages/message_box.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/paint/paint_control_view.h"
#include "gui/panels/file_panels.h"
#include "gui/placement/client_area.h"
#include "gui/placement/window_placement.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/key_codes.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_dir_entry.h"

namespace {

constexpr char kSettingsSection[] = "Settings";
constexpr char kSaveAsFolderName[] = "SaveAsFolder";
constexpr char kAlwaysOverwriteName[] = "FTPExplorerAlwaysOverwrite";
constexpr char kCaption[] = "FTP Explorer";
constexpr char kPassiveFailedText[] =
    "Passive Connection Failed!\n\nSee the help article on passive mode FTP connections.";
constexpr char kToolbarName[] = "FTPToolbar";
constexpr char kChangeDirectoryTitle[] = "FTP Change Directory";
constexpr char kDownloadTitle[] = "FTP Download";
constexpr char kChangeDirectoryTip[] = "Change Directory (Enter)";
constexpr char kDownloadFileTip[] = "Download File (Enter)";
// Sizes: the window in dialog units, the layout in points.
constexpr int kWidthUnits = 100;
constexpr int kHeightUnits = 50;
constexpr int kMinWidthUnits = 75;
constexpr int kMinHeightUnits = 25;
constexpr int kMargin = 2;
constexpr int kUpSize = 22;
constexpr int kToolbarHeight = 26;
constexpr int kButtonRowHeight = 36;
constexpr int kConnectionPartWidth = 132;
// The delays are in milliseconds: the connection starts 0.1 s after OnInit, the first connection
// check comes after 40 s and later ones follow at 30 s.
constexpr int kConnectDelayMs = 100;
constexpr int kFirstCheckDelayMs = 40000;
constexpr int kCheckDelayMs = 30000;
// Picture ids of the toolbar and the rows.
constexpr int kDownloadPicture = 440;
constexpr int kViewPicture = 441;
constexpr int kRenamePicture = 419;
constexpr int kDeletePicture = 304;
constexpr int kRefreshPicture = 442;
constexpr int kNewFolderPicture = 443;
constexpr int kUpPicture = 444;
constexpr int kFolderPicture = 445;
constexpr int kFilePicture = 446;
// These are indexes into the array of RowImages(), not picture ids; Fill passes one of them with
// each row.
constexpr int kFolderImage = 0;
constexpr int kFileImage = 1;

// The column numbers must match the order of kColumns, because cells are written and read by
// number.
constexpr int kColumnName = 0;
constexpr int kColumnSize = 1;
constexpr int kColumnKind = 2;
constexpr int kColumnDate = 3;

// The entry with the null name ends the table, as the list is given no count.
const LVColDynamicGlobal kColumns[] = {{"Name", 40, 0, true},
                                       {"Size", 15, 0, false},
                                       {"Type", 15, 0, false},
                                       {"Date Modified", 30, 0, false},
                                       {nullptr, -1, 0, false}};

// UpdateUI enables these commands and OnCommand runs them, so a new button needs an entry in both.
constexpr LToolBar::ToolBarItem kToolbar[] = {
    {0, FtpExplorerWindow::kDownloadCommand, kDownloadPicture, "Download", "Download", ""},
    {0, FtpExplorerWindow::kViewCommand, kViewPicture, "View", "View", "View or Open File"},
    {0, FtpExplorerWindow::kRenameCommand, kRenamePicture, "Rename", "Rename", "Rename"},
    {0, FtpExplorerWindow::kDeleteCommand, kDeletePicture, "Delete", "Delete", "Delete"},
    {6, 0, 0, nullptr, "", ""},
    {0, FtpExplorerWindow::kRefreshCommand, kRefreshPicture, "Refresh", "Refresh", "Refresh"},
    {0, FtpExplorerWindow::kNewFolderCommand, kNewFolderPicture, "New", "New",
     "Create new directory"},
};

// CountSelection reads the "Folder" text back from the list to tell folders from files, so
// rewording it here alone would break the toolbar, the menu and the default action. A kind that is
// neither folder nor link reads as "File".
const char* KindText(uint8_t kind) {
  switch (kind) {
    case kFtpKindFolder:
      return "Folder";
    case kFtpKindLink:
      return "Symbolic Link";
    default:
      return "File";
  }
}

// The two entries are filled on the first call and live in static storage, so the pointer stays
// valid for each window that uses it and the pictures are loaded once.
const LOutlineViewImageListEntry* RowImages() {
  static LOutlineViewImageListEntry entries[2];
  static bool loaded = false;
  if (!loaded) {
    entries[kFolderImage].image = LoadResourceImageId(kFolderPicture);
    entries[kFolderImage].next = &entries[kFileImage];
    entries[kFileImage].image = LoadResourceImageId(kFilePicture);
    loaded = true;
  }
  return entries;
}

// A server operation under the progress window. The client's own reports go to the progress
// window only when `reportErrors` is set; the explorer shows its own messages otherwise.
class ExplorerTask : public LProgressTask {
 public:
  using Work = std::function<int(LWaitInterface*)>;
  ExplorerTask(const char* title, Work work, bool reportErrors)
      : LProgressTask(title), work_(std::move(work)), reportErrors_(reportErrors) {}
  // The work gets the task itself as its wait interface, so its status texts and cancel checks go
  // to the progress window that is showing.
  int Operation() override { return work_(static_cast<LWaitInterface*>(this)); }
  void ReportMessage(const char* text) override {
    if (reportErrors_)
      LProgressTask::ReportMessage(text);
  }

 private:
  Work work_;
  bool reportErrors_;
};

// The quoted folder of a PWD reply text, else the whole text.
std::string WithoutTrailingSlash(const char* name) {
  // Takes off one slash at the end: "docs/" becomes "docs", while "/" alone is kept because the
  // text must be longer than one character.
  std::string text = name;
  if (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

}  // namespace

// Gives out the same table that OnInit builds the buttons from.
std::span<const LToolBar::ToolBarItem> FtpExplorerWindow::ToolbarItems() {
  return kToolbar;
}

// Works on the two counts alone, so the toolbar and the context menu can share its rules. The
// Download button doubles as Change Directory: one folder alone enables it with the directory tip,
// two files enable it with the download tip, and one folder plus one file disables it. View needs
// exactly one file, Rename one entry of either kind and Delete at least one entry.
FtpExplorerToolbarState FtpExplorerToolbarStateOf(int folders, int files) {
  FtpExplorerToolbarState state;
  const bool oneFolder = folders == 1 && files == 0;
  state.download = oneFolder || (files >= 1 && folders == 0);
  state.downloadTip = oneFolder ? kChangeDirectoryTip : kDownloadFileTip;
  state.view = files == 1 && folders == 0;
  state.rename = folders + files == 1;
  state.remove = folders + files >= 1;
  return state;
}

// Formats in local time with a 24-hour clock; time 0 counts as unknown and gives empty text. For 5
// March 2024, 14:07, the year-first order gives "2024/03/05 14:07", the day-first order
// "05/03/2024 14:07" and any other order "03/05/2024 14:07".
std::string FtpExplorerDateText(time_t time, int dateOrder) {
  if (time == 0)
    return "";
  struct tm local;
  if (!localtime_r(&time, &local))
    return "";
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets; tm_mday already starts at
  // 1.
  const int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
  char date[40];
  switch (dateOrder) {
    case kDateOrderYearMonthDay:
      std::snprintf(date, sizeof date, "%.4d/%.2d/%.2d", year, month, day);
      break;
    case kDateOrderDayMonthYear:
      std::snprintf(date, sizeof date, "%.2d/%.2d/%.4d", day, month, year);
      break;
    default:
      std::snprintf(date, sizeof date, "%.2d/%.2d/%.4d", month, day, year);
      break;
  }
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M", &local);
  return std::string(date) + " " + clock;
}

// Cuts at the last slash or backslash: "/a/b" gives "/a". For "/a" and "/" nothing is left before
// the cut, and a name without a separator has no cut, so these give "/" and the result is never
// empty.
std::string FtpParentFolder(const std::string& folder) {
  const size_t cut = folder.find_last_of("/\\");
  const std::string parent = cut == std::string::npos ? "" : folder.substr(0, cut);
  return parent.empty() ? "/" : parent;
}

FtpExplorerWindow::FtpExplorerWindow(const FtpSettings& settings, bool selectMode)
    : settings_(settings), selectMode_(selectMode) {
  // Until the first listing folder_ holds the configured start folder, or "/" when none is set;
  // afterwards it holds what the server reports as its current folder.
  folder_ = settings.folder.IsEmpty() ? "/" : settings.folder.c_str();
  std::snprintf(toolbar_.settingsName, sizeof toolbar_.settingsName, "%s", kToolbarName);
  std::snprintf(toolbar_.toolbarId, sizeof toolbar_.toolbarId, "%s", kToolbarName);
}

// OnDestroy also stops the timers and closes the socket; doing it here covers a window object that
// goes away without OnDestroy having run.
FtpExplorerWindow::~FtpExplorerWindow() {
  KillAll();
  socket_.Close();
}

// Runs the work over this window and returns its result. The failure noted by an earlier command
// is forgotten first, so that FailureCause afterwards speaks of this task. taskRunning_ is held
// during RunModal so that OnTimer puts its own work off instead of sending commands in between.
// The client's reports are not shown, so the caller has to tell the user about a failure.
int FtpExplorerWindow::RunTask(const char* title, std::function<int(LWaitInterface*)> work) {
  FtpForgetFailure(&socket_);
  ExplorerTask task(title, std::move(work), false);
  taskRunning_ = true;
  const int result = task.RunModal(this);
  taskRunning_ = false;
  return result;
}

void FtpExplorerWindow::OnInit() {
  char title[LShortString::kSize + 32];
  std::snprintf(title, sizeof title, "FTP Explorer - %s", settings_.server.c_str());
  SetTitle(title);
  statusBar_.Create(GetView());
  SetStatusPartText(&statusBar_, "Disconnected", 1);

  CreateStaticText(this, kFolderTextId, folder_.c_str(), LStaticTextFormat{}, 0, 0, 100, 21);
  CreatePushButton(this, kUpId, "", 0, 0, kUpSize, kUpSize);
  SetButtonImage(this, kUpId, kUpPicture);
  if (appkit::View* up = ::GetControlView(this, kUpId))
    up->SetToolTip("Up");
  LWindow::CreatePaintControlView(this, kToolbarId, 0, 0, 1, kToolbarHeight,
                                  LPaintControlViewOptions{});
  toolbar_.CreateSmallButtons(this, kToolbarId, kToolbar, static_cast<int>(std::size(kToolbar)), 0,
                              nullptr, 0);
  CreateListView(this, kListId, LListFlags{}, 0, 0, 100, 100);
  CreateListWithColumns(this, kListId, kColumns, nullptr, nullptr, nullptr);
  ListSetImages(this, kListId, RowImages());
  ListSetEmptyText(this, kListId, "There is no item in the list.");
  // Only the name can be edited in place, because OnEndEdit turns an edit into a rename or a new
  // directory; the other columns have no such command.
  ListSetColumnEditable(this, kListId, kColumnName, true);
  for (int column : {kColumnSize, kColumnKind, kColumnDate})
    ListSetColumnEditable(this, kListId, column, false);
  ListSetEditHandler(this, kListId, this);
  // List events arrive as commands in OnCommand. The double click has an id of its own but ends in
  // the same default action as the Download button.
  ListSetSelectionCommand(this, kListId, kSelectionChanged);
  ListSetDoubleClickCommand(this, kListId, kListDownload);
  SetRightClickCommand(this, kListId, kContextMenu);
  // RelayoutControls keeps room for this button row under the same condition, and moves the Cancel
  // button by its command id.
  if (selectMode_) {
    CreatePushButton(this, kSelectId, "Select", 0, 0, 100, 24);
    CreateCancelButton(this, 0, 0, 100);
  }
  SetKeyHandler(&keyPart_, this);
  // RelayoutControls and UpdateUI return at once until ready_ is set, so it has to be set after
  // the last control is created and before the first layout. The positions given above are
  // placeholders that this layout replaces.
  ready_ = true;
  RelayoutControls();
  // Connecting from a timer lets OnInit finish before the progress window opens over this one.
  SetTimer(kConnectTimer, kConnectDelayMs);
  SetTimer(kCheckTimer, kFirstCheckDelayMs);
}

// ready_ is cleared first, so that a layout or toolbar update during the teardown returns without
// touching controls that are going away. The list manager, the key handler and the placement are
// dealt with while the window still exists, before the base class takes over.
void FtpExplorerWindow::OnDestroy() {
  ready_ = false;
  KillAll();
  ListReleaseManager(this, kListId);
  keyPart_.Detach();
  SavePlacement(kPlacementName);
  socket_.Close();
  LWindow::OnDestroy();
}

// Stacks the controls from the top: folder text and Up button, toolbar, then the list with the
// height that is left. The constants are points and are multiplied by the backing scale. At scale
// 2 the margin is 4 and the Up button 44, so the toolbar starts 4 + 44 + 4 = 52 below the top of
// the client area.
void FtpExplorerWindow::RelayoutControls() {
  if (!GetView() || !ready_)
    return;
  int x = 0, y = 0, w = 0, h = 0;
  GetClientArea(*this, &x, &y, &w, &h);
  const double s = BackingScale();
  // The first number is the right edge of the status text and -1 lets the connection text run to
  // the end. At scale 1 a width of 500 puts the edge at 368; a window narrower than the connection
  // part gives 0 rather than a negative edge.
  const int parts[] = {std::max(0, w - static_cast<int>(kConnectionPartWidth * s)), -1};
  statusBar_.SetParts(2, parts);
  const int margin = static_cast<int>(kMargin * s);
  const int up = static_cast<int>(kUpSize * s);
  int top = y + margin;
  MoveControl(this, kFolderTextId, x + margin, top, w - up - 3 * margin, up);
  MoveControl(this, kUpId, x + w - up - margin, top, up, up);
  top += up + margin;
  const int strip = static_cast<int>(kToolbarHeight * s);
  MoveControl(this, kToolbarId, x + margin, top, w - 2 * margin, strip);
  toolbar_.LayoutButtons();
  top += strip + margin;
  const int buttons = selectMode_ ? static_cast<int>(kButtonRowHeight * s) : 0;
  ListMoveAndReload(this, kListId, x + margin, top, w - 2 * margin, h - top - buttons - margin);
  ListResizeColumns(this, kListId, 4, kColumnName, static_cast<int>(80 * s));
  if (selectMode_) {
    const int bw = static_cast<int>(100 * s), bh = static_cast<int>(24 * s);
    // Centres the buttons in their row: at scale 1 the row is 36 high and a button 24, so they
    // start 30 above the bottom.
    const int by = h - buttons + (buttons - bh) / 2;
    MoveControl(this, static_cast<int>(kCommandCancel), x + w - 2 * bw - 3 * margin - 6, by, bw,
                bh);
    MoveControl(this, kSelectId, x + w - bw - 2 * margin, by, bw, bh);
  }
}

// Goes through the index stored with the list row, not through the row number, and gives null when
// either is out of range. The pointer leads into rows_ and is valid only until ShowFolder replaces
// the vector or BeginNewFolder adds to it, so callers copy what they need beyond that.
const FtpExplorerRow* FtpExplorerWindow::RowAt(int listRow) {
  if (listRow < 0 || listRow >= ListGetRowCount(this, kListId))
    return nullptr;
  const uint64_t index = ListGetItemData(this, kListId, listRow);
  return index < rows_.size() ? &rows_[index] : nullptr;
}

// Returns list row numbers in ascending order, to be turned into entries with RowAt. Asking for
// the count first spares the walk over a long list when nothing is selected.
std::vector<int> FtpExplorerWindow::SelectedRows() {
  std::vector<int> rows;
  const int count = ListGetRowCount(this, kListId);
  if (GetListSelectedCount(this, kListId) == 0)
    return rows;
  for (int row = 0; row < count; ++row) {
    if (ListIsRowSelected(this, kListId, row))
      rows.push_back(row);
  }
  return rows;
}

// Sorts the selection by the text of the type column, so a symbolic link counts as a file. Links
// therefore get the file commands, and RunDefaultAction has to look for them itself.
void FtpExplorerWindow::CountSelection(int* folders, int* files) {
  *folders = *files = 0;
  for (int row : SelectedRows()) {
    std::string kind;
    ListGetItemTextAt(this, kListId, row, kColumnKind, &kind);
    if (strcasecmp(kind.c_str(), "Folder") == 0)
      ++*folders;
    else
      ++*files;
  }
}

void FtpExplorerWindow::UpdateUI() {
  if (!ready_)
    return;
  int folders = 0, files = 0;
  CountSelection(&folders, &files);
  const FtpExplorerToolbarState state = FtpExplorerToolbarStateOf(folders, files);
  toolbar_.EnableItem(kDownloadCommand, state.download);
  toolbar_.SetItemTooltip(kDownloadCommand, state.downloadTip);
  toolbar_.EnableItem(kViewCommand, state.view);
  toolbar_.EnableItem(kRenameCommand, state.rename);
  toolbar_.EnableItem(kDeleteCommand, state.remove);
  toolbar_.EnableItem(kRefreshCommand, true);
  toolbar_.EnableItem(kNewFolderCommand, true);
}

// Part 0 holds the object counts and entry details; part 1 is kept for the connection state.
void FtpExplorerWindow::SetStatus(const char* text) {
  SetStatusPartText(&statusBar_, text, 0);
}

// The cause is read from what is noted on the socket, so it has to be taken before another command
// is sent.
std::string FtpExplorerWindow::FailureCause() const {
  return FtpFailureCauseText(socket_, settings_.server);
}

// The cause is appended to the text without a separator, so any spacing between them has to come
// from one of the two.
void FtpExplorerWindow::ShowFailure(const char* text,
                                    const char* caption,
                                    const std::string& cause) {
  LMessageBox box(GetView(), (text + cause).c_str(), caption);
  CopyMessageBoxText(box.button1, "Continue");
  (void)box.Run();
}

void FtpExplorerWindow::OnTimer(int32_t id) {
  // A task in progress owns the connection: the timer's work waits for its end.
  if (taskRunning_) {
    // The same timer is set again with its own delay, so the work is put off and not lost.
    SetTimer(id, id == kConnectTimer ? kConnectDelayMs : kCheckDelayMs);
    return;
  }
  if (id == kConnectTimer) {
    if (Connected())
      return;
    // A connection that fails or is cancelled here ends the dialog like Cancel, and RunFtpExplorer
    // then returns false.
    if (!Connect()) {
      EndDialog(static_cast<int>(kCommandCancel));
      return;
    }
    ShowFolder(folder_);
    return;
  }
  if (id == kCheckTimer) {
    // PWD changes nothing on the server and serves only to see whether it still answers. A closed
    // socket counts as a failure without sending. The result changes only the status text;
    // connecting again is left to EnsureConnection at the next action.
    if (!listing) {
      const int result = RunTask("FTP Sending PWD Command", [this](LWaitInterface* wait) {
        return socket_.IsOpen() ? FtpClient::SendCommand(wait, &socket_, "PWD\r\n") : kResultFailed;
      });
      SetStatusPartText(&statusBar_, result == kResultDone ? "Connected" : "Disconnected", 1);
    }
    SetTimer(kCheckTimer, kCheckDelayMs);
  }
}

// Makes its own task instead of using RunTask, because here the client's reports are to be shown;
// the explorer adds no message after a failure. On failure or cancel the socket is closed, so that
// no half-made logon stays open.
bool FtpExplorerWindow::Connect() {
  if (Connected())
    return true;
  ExplorerTask task(
      "FTP Connect",
      [this](LWaitInterface* wait) {
        return FtpClient::ConnectAndLogon(wait, &socket_, settings_);
      },
      true);
  taskRunning_ = true;
  const int result = task.RunModal(this);
  taskRunning_ = false;
  if (result != kResultDone) {
    socket_.Close();
    SetStatusPartText(&statusBar_, "Disconnected", 1);
    return false;
  }
  SetStatusPartText(&statusBar_, "Connected", 1);
  return true;
}

// To be called before work that needs the server; after false the caller must send nothing. A
// connection that was lost is made again and changed back to folder_, because a new session starts
// in the server's own folder while the names in rows_ are relative to folder_.
bool FtpExplorerWindow::EnsureConnection() {
  // An idle control connection has nothing to read: a closed one reads as end of data, and a
  // server that gave up on it has sent its last reply (421) before closing.
  if (socket_.IsOpen() && !socket_.IsTls()) {
    // The timeout of 0 makes poll look without waiting. On a plain connection anything readable
    // between two commands ends it, since a leftover reply would otherwise be taken as the answer
    // to the next command.
    pollfd entry{socket_.descriptor, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0)
      socket_.Close();
  } else if (socket_.IsOpen()) {
    // Under TLS readable bytes can belong to the protocol itself, so data alone is no reason to
    // close. MSG_PEEK leaves the byte in place for the TLS layer; a result of 0 means the peer
    // closed and a negative one an error.
    pollfd entry{socket_.descriptor, POLLIN, 0};
    char byte;
    if (poll(&entry, 1, 0) > 0 && recv(socket_.descriptor, &byte, 1, MSG_PEEK) <= 0)
      socket_.Close();
  }
  if (socket_.IsOpen())
    return true;
  if (!Connect())
    return false;
  const std::string folder = folder_;
  const int result = RunTask(kChangeDirectoryTitle, [this, &folder](LWaitInterface* wait) {
    return FtpClient::ChangeDirectory(wait, &socket_, folder.c_str()) ? kResultDone : kResultFailed;
  });
  if (result != kResultDone) {
    ::ShowBubbleTip(this, &bubbleTip, kListId,
                    "The selected item is not a directory, please select a new item.");
    return false;
  }
  return true;
}

// Changes to the target and lists it; an empty target lists the current folder again, which is how
// a refresh works. The target may be relative, such as the name of a row, because the server
// resolves it. The change, the listing and the queries for missing details run in one task, so one
// cancel ends them all.
void FtpExplorerWindow::ShowFolder(const std::string& target) {
  if (!EnsureConnection())
    return;
  // Tells the check timer that a listing is under way, so that it sends no PWD in the middle of
  // one.
  listing = true;
  FtpDirListing listing_;
  std::vector<FtpExplorerRow> rows;
  bool changeFailed = false;
  // The cause of the change's or the listing's failure, taken before later commands note theirs.
  std::string cause;
  const int result = RunTask(kChangeDirectoryTitle, [&](LWaitInterface* wait) {
    if (!target.empty()) {
      char status[LShortString::kSize + 32];
      std::snprintf(status, sizeof status, "Changing directory to %s", target.c_str());
      wait->SetStatusText(status, 0);
      changeFailed = !FtpClient::ChangeDirectory(wait, &socket_, target.c_str());
      if (wait->IsCancelled())
        return int(kResultCancelled);
      if (changeFailed)
        cause = FailureCause();
    }
    LShortString current;
    // The server's answer replaces folder_, so opening "docs" from "/home" normally gives
    // "/home/docs". If PWD fails, folder_ keeps its former text.
    if (FtpClient::GetCurrentDirectory(wait, &socket_, &current) == kResultDone)
      folder_ = current.c_str();
    const int listed = FtpClient::ListDirectory(wait, &socket_, "*", &listing_);
    if (listed == kResultFailed && !changeFailed)
      cause = FailureCause();
    if (listed != kResultDone)
      return listed;
    size_t seen = 0;
    for (FtpDirEntry* entry = listing_.Head(); entry; entry = entry->Next()) {
      // The low eight bits are zero at 256, 512 and so on, so a cancel is looked for once in 256
      // entries.
      if ((++seen & 255) == 0 && wait->IsCancelled())
        return int(kResultCancelled);
      // These two name the folder itself and its parent. Left in, they would become rows that
      // Delete and Rename could act on; the Up button covers the way to the parent.
      if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0)
        continue;
      FtpExplorerRow row;
      row.name = WithoutTrailingSlash(entry->name);
      // A kind given by the listing saves a command to the server, and a link wins when the entry
      // is marked as both link and directory. Otherwise the server is asked for this entry;
      // without a usable answer the row keeps the kind it was created with.
      if (entry->kindKnown) {
        row.kind = entry->isLink        ? kFtpKindLink
                   : entry->isDirectory ? kFtpKindFolder
                                        : kFtpKindFile;
      } else {
        uint8_t kind = kFtpKindFile;
        if (FtpClient::GetEntryKind(wait, &socket_, entry->name, &kind) == kResultDone &&
            kind != kFtpKindUnknown)
          row.kind = kind;
      }
      entry->isFolder = row.kind == kFtpKindFolder ? 1 : 0;
      // Select mode shows folders only. Leaving here, before the time and size queries, saves
      // those commands for each file.
      if (selectMode_ && row.kind != kFtpKindFolder)
        continue;
      // Times and sizes that the listing lacks are asked for one entry at a time, which makes such
      // listings slower. A refused query does not fail the listing; without a size the cell stays
      // empty.
      row.modified = entry->modified;
      if (!entry->hasTime)
        (void)FtpClient::GetModifiedTime(wait, &socket_, entry->name, &row.modified);
      if (row.kind != kFtpKindFolder) {
        row.size = entry->size;
        row.hasSize = entry->hasSize ||
                      FtpClient::GetSize(wait, &socket_, entry->name, &row.size) == kResultDone;
      }
      rows.push_back(std::move(row));
    }
    return int(kResultDone);
  });
  listing = false;
  // Rows read after a failed change are dropped. Once the message is closed, the folder the server
  // is in is listed instead; that call has an empty target and sends no change, so it cannot come
  // back to this branch and repeat itself.
  if (changeFailed) {
    char text[LShortString::kSize + 64];
    std::snprintf(text, sizeof text, "Unable to change to the directory \"%s\".", target.c_str());
    ShowFailure(text, "FTP Explorer - Change Directory", cause);
    ShowFolder("");
    return;
  }
  // A folder that could not be listed keeps the rows shown and says why.
  if (result == kResultFailed) {
    char text[LShortString::kSize + 64];
    std::snprintf(text, sizeof text, "Unable to list the directory \"%s\".", folder_.c_str());
    ShowFailure(listing_.passiveFailed ? kPassiveFailedText : text, kCaption, cause);
    return;
  }
  if (result != kResultDone)
    return;
  // Folders come first, then names by byte value, so "Zeta" stands before "alpha". Equal names
  // keep the server's order, and so does a whole listing of kSortLimit rows or more.
  if (rows.size() < kSortLimit) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FtpExplorerRow& a, const FtpExplorerRow& b) {
                       const bool aFolder = a.kind == kFtpKindFolder;
                       const bool bFolder = b.kind == kFtpKindFolder;
                       if (aFolder != bFolder)
                         return aFolder;
                       return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
                     });
  }
  // rows_ is replaced only after the last use of target, because callers pass a name that lives in
  // rows_. Fill has to follow at once, as the list rows still hold indexes into the old entries.
  rows_ = std::move(rows);
  Fill(listing_.passiveFailed);
}

void FtpExplorerWindow::Fill(bool passiveFailed) {
  SetStaticText(this, kFolderTextId, folder_.c_str());
  ListBeginUpdates(this, kListId);
  ListDeleteAllRows(this, kListId);
  const int order = GetLocaleDateOrder();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const FtpExplorerRow& row = rows_[i];
    // The index i is stored as the row's item data, which is what RowAt reads back.
    const int at = ListAddRow(this, kListId, row.name.c_str(),
                              row.kind == kFtpKindFolder ? kFolderImage : kFileImage, i);
    // A folder or an entry of unknown size gets an empty cell, so that it does not look like a
    // file of 0 bytes.
    char size[kByteSizeTextSize] = {};
    if (row.kind != kFtpKindFolder && row.hasSize)
      (void)FormatByteSize(static_cast<uint64_t>(row.size), size);
    ListSetItemText(this, kListId, at, kColumnSize, size);
    ListSetItemText(this, kListId, at, kColumnKind, KindText(row.kind));
    ListSetItemText(this, kListId, at, kColumnDate,
                    FtpExplorerDateText(row.modified, order).c_str());
  }
  ListEndUpdates(this, kListId);
  // The listing succeeded although passive mode failed, so the rows are shown first and the
  // message comes on top of them.
  if (passiveFailed)
    ShowMessage(this, kPassiveFailedText, kCaption);
  char status[64];
  std::snprintf(status, sizeof status, "%d objects", static_cast<int>(rows_.size()));
  SetStatus(status);
  UpdateUI();
}

// The parent is cut from the text of folder_; at "/" the result is "/" again and the root is
// simply listed once more.
void FtpExplorerWindow::GoUp() {
  ShowFolder(FtpParentFolder(folder_));
}

// Serves Return, the double click, the Download button and two menu items. One folder is opened, a
// single link with a target in its name is followed, and other files are downloaded. Several
// folders, or folders mixed with files, do nothing.
void FtpExplorerWindow::RunDefaultAction() {
  int folders = 0, files = 0;
  CountSelection(&folders, &files);
  const std::vector<int> selected = SelectedRows();
  if (folders == 1 && files == 0) {
    const FtpExplorerRow* row = RowAt(selected.front());
    if (row)
      ShowFolder(row->name);
    return;
  }
  if (folders == 0 && files == 1) {
    const FtpExplorerRow* row = RowAt(selected.front());
    if (row && row->kind == kFtpKindLink) {
      // A link can be listed with its target, as in "logs -> /var/log". The start is set past the
      // two characters of the arrow and then past the spaces, which leaves "/var/log". A link
      // without an arrow goes on to the download below.
      const size_t arrow = row->name.find("->");
      if (arrow != std::string::npos) {
        size_t start = arrow + 2;
        while (start < row->name.size() && row->name[start] == ' ')
          ++start;
        ShowFolder(row->name.substr(start));
        return;
      }
    }
  }
  if (folders == 0 && files >= 1)
    DownloadSelection();
}

int FtpExplorerWindow::DownloadFile(const std::string& name, const std::string& localPath) {
  return RunTask(kDownloadTitle, [this, &name, &localPath](LWaitInterface* wait) {
    return FtpClient::Download(wait, &socket_, name.c_str(), localPath.c_str());
  });
}

// One file gets a Save As panel and several get a folder panel. Leaving either panel ends the
// action before a connection is needed. In a batch a file that fails is passed over and the next
// one is tried.
void FtpExplorerWindow::DownloadSelection() {
  std::vector<const FtpExplorerRow*> files;
  for (int row : SelectedRows()) {
    const FtpExplorerRow* entry = RowAt(row);
    if (entry && entry->kind != kFtpKindFolder)
      files.push_back(entry);
  }
  if (files.empty())
    return;
  char folder[kPathSize] = {};
  // Starts in the folder of the last download, or in the documents folder when none is remembered.
  SettingsRegistry::GetUserString(kSettingsSection, kSaveAsFolderName, "", folder);
  if (!folder[0])
    (void)GetDocumentsFolder(folder);
  // The jobs hold copies of the remote names, so from here to the end of the transfers nothing
  // depends on pointers into rows_.
  std::vector<std::pair<std::string, std::string>> jobs;  // remote name, local path
  const bool single = files.size() == 1;
  if (single) {
    // The remote name comes from the server, so it is turned into a plain file name before it is
    // joined to a local folder. If that fails, a single file is offered as "download", while in a
    // batch the file is left out.
    char safe[kPathSize] = {};
    if (!PathToSafeFileName(files.front()->name.c_str(), safe))
      std::snprintf(safe, sizeof safe, "download");
    char path[kPathSize] = {};
    if (!PathJoin(path, folder, safe, ""))
      return;
    if (!SaveFilePanelNoTypeIndex(GetView(), path, "Save File As...", folder, "All Files\0*.*\0\0",
                                  nullptr))
      return;
    jobs.emplace_back(files.front()->name, path);
  } else {
    if (!ChooseFolderPanel(GetView(), folder, "Save Files to...", true, nullptr, nullptr))
      return;
    for (const FtpExplorerRow* file : files) {
      char safe[kPathSize] = {};
      char path[kPathSize] = {};
      if (!PathToSafeFileName(file->name.c_str(), safe) || !PathJoin(path, folder, safe, ""))
        continue;
      jobs.emplace_back(file->name, path);
    }
  }
  // Stored only after the panel was accepted, so a cancelled panel leaves the remembered folder as
  // it was.
  SettingsRegistry::SetUserString(kSettingsSection, kSaveAsFolderName, folder);
  if (!EnsureConnection())
    return;
  for (const auto& [remote, local] : jobs) {
    struct stat info;
    if (stat(local.c_str(), &info) == 0) {
      char remembered[SettingsRegistry::kValueSize] = {};
      SettingsRegistry::GetUserString(kSettingsSection, kAlwaysOverwriteName, "", remembered);
      if (remembered[0] == '0')
        return;
      if (remembered[0] != '1') {
        char question[kPathSize + 80];
        std::snprintf(question, sizeof question,
                      " %s\n\nThe file already exists. Do you want to overwrite it?",
                      local.c_str());
        LMessageBox box(GetView(), question, kCaption);
        CopyMessageBoxText(box.button1, "Overwrite - Overwrite File");
        CopyMessageBoxText(box.button2, "Don't Overwrite");
        CopyMessageBoxText(box.button3, "Cancel");
        box.showSuppression = true;
        CopyMessageBoxText(box.suppressionText, "Remember this choice");
        // Answer 1 overwrites, 3 ends the whole download and any other leaves this file alone and
        // goes on. Cancel returns before the choice is stored, so it is not remembered. The
        // setting is read again for each file, so a choice remembered here already applies to the
        // next existing file of the same batch.
        const int answer = box.Run();
        if (answer == 3)
          return;
        if (box.suppressed)
          SettingsRegistry::SetUserString(kSettingsSection, kAlwaysOverwriteName,
                                          answer == 1 ? "1" : "0");
        if (answer != 1)
          continue;
      }
    }
    const int result = DownloadFile(remote, local);
    if (result == kResultCancelled)
      return;
    if (result != kResultDone) {
      if (single)
        ShowFailure(
            "Unable to download file.\n\nCheck you have permission to download files with this "
            "FTP user account.",
            "FTP Explorer - View File", FailureCause());
      continue;
    }
    // Only a single download is offered for opening; a batch ends without a question.
    if (single && LMessageBox::ShowWithButtons(GetView(), "Do you want to open the file now?",
                                               "FTP Explorer - Open File", "Open", "Don't Open")) {
      openedPath = local;
      (void)OpenUrlOrPath(local.c_str());
    }
  }
}

void FtpExplorerWindow::ViewSelection() {
  int folders = 0, files = 0;
  CountSelection(&folders, &files);
  if (folders != 0 || files != 1)
    return;
  const FtpExplorerRow* row = RowAt(SelectedRows().front());
  if (!row || !EnsureConnection())
    return;
  // A private folder of its own, so that the file keeps its made-safe name and extension.
  const char* base = getenv("TMPDIR");
  char folder[kPathSize] = {};
  // mkdtemp replaces the six X in this buffer with a unique ending, so the name must keep them at
  // its end. An unset or empty TMPDIR falls back to /tmp.
  std::snprintf(folder, sizeof folder, "%s/tarvel-view-XXXXXX", base && base[0] ? base : "/tmp");
  char safe[kPathSize] = {};
  char path[kPathSize] = {};
  // The order matters: mkdtemp writes the final folder name, which PathJoin then uses, and the
  // download needs the joined path. The first step that fails skips the rest and leads to the one
  // message below.
  if (!mkdtemp(folder) || !PathToSafeFileName(row->name.c_str(), safe) ||
      !PathJoin(path, folder, safe, "") || DownloadFile(row->name, path) != kResultDone) {
    ShowFailure(
        "Unable to download file for viewing.\n\nCheck you have permission to download files "
        "with this FTP user account.",
        "FTP Explorer - View File", FailureCause());
    return;
  }
  openedPath = path;
  (void)OpenUrlOrPath(path);
}

void FtpExplorerWindow::DeleteSelection() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty())
    return;
  if (!LMessageBox::ConfirmIrreversible(
          GetView(), "Are you sure you want to delete the selected file(s) or directory(s)?",
          "FTP Explorer - Confirm Delete", "Delete", "Don't Delete"))
    return;
  // The entries are copied, so the task does not depend on rows_ while it runs.
  std::vector<FtpExplorerRow> rows;
  for (int row : selected) {
    if (const FtpExplorerRow* entry = RowAt(row))
      rows.push_back(*entry);
  }
  if (!EnsureConnection())
    return;
  struct Failure {
    std::string name;
    const char* caption;
    std::string cause;
  };
  // Failures are gathered during the task and shown after it, so that one entry that cannot be
  // deleted does not hold up the others. Each cause is taken at once, because the next command can
  // note another.
  std::vector<Failure> failures;
  (void)RunTask("FTP Deleting Selected Files", [&](LWaitInterface* wait) {
    for (const FtpExplorerRow& row : rows) {
      if (wait->IsCancelled())
        return int(kResultCancelled);
      char status[LShortString::kSize + 32];
      // Only rows of the folder kind go through DeleteTree. A link takes the DELE branch together
      // with files, so the tree behind it is not walked.
      if (row.kind == kFtpKindFolder) {
        std::snprintf(status, sizeof status, "Deleting folder: %s", row.name.c_str());
        wait->SetStatusText(status, 0);
        if (FtpClient::DeleteTree(wait, &socket_, row.name.c_str()) != kResultDone)
          failures.push_back({row.name, "FTP Explorer - Delete Directory", FailureCause()});
      } else {
        std::snprintf(status, sizeof status, "Deleting file: %s", row.name.c_str());
        wait->SetStatusText(status, 0);
        char command[LShortString::kSize + 16];
        // A name that does not fit the command is not sent at all and is reported like a refusal
        // by the server.
        if (!FtpClient::FormatCommand(command, sizeof command, "DELE %s\r\n", row.name.c_str()) ||
            FtpClient::SendCommandExpectOk(wait, &socket_, command) != kResultDone)
          failures.push_back({row.name, "FTP Explorer - Delete File", FailureCause()});
      }
    }
    return int(kResultDone);
  });
  for (const Failure& failure : failures) {
    char text[LShortString::kSize + 40];
    // The caption also serves as the mark of what failed, so its text must stay the same here and
    // where the failure is recorded.
    std::snprintf(text, sizeof text,
                  std::strcmp(failure.caption, "FTP Explorer - Delete File") == 0
                      ? "Unable to delete file \"%s\"."
                      : "Unable to delete directory \"%s\".",
                  failure.name.c_str());
    ShowFailure(text, failure.caption, failure.cause);
  }
  // The folder is listed again even after a cancel or a failure, since part of the selection may
  // already be gone.
  ShowFolder("");
}

void FtpExplorerWindow::RenameSelection() {
  const std::vector<int> selected = SelectedRows();
  if (selected.size() != 1)
    return;
  // Only opens the cell for editing; OnEndEdit sends the rename. The three fields are set before
  // ListEditItem, because OnEndEdit relies on them as soon as the edit ends.
  newRow_ = false;
  editing_ = true;
  editedRow_ = selected.front();
  ListEditItem(this, kListId, editedRow_, kColumnName);
}

// Adds a provisional row and edits its name; nothing is sent to the server until OnEndEdit. The
// entry goes to the end of rows_, so the indexes held by the other list rows stay right. If the
// folder is not created, the next successful listing removes the row again.
void FtpExplorerWindow::BeginNewFolder() {
  rows_.push_back(FtpExplorerRow{"New Folder", kFtpKindFolder, 0, false, 0});
  const int at = ListAddRow(this, kListId, "New Folder", kFolderImage, rows_.size() - 1);
  ListSetItemText(this, kListId, at, kColumnKind, "Folder");
  ListSelectOnly(this, kListId, at);
  newRow_ = true;
  editing_ = true;
  editedRow_ = at;
  ListEditItem(this, kListId, at, kColumnName);
}

void FtpExplorerWindow::OnEndEdit(int /*controlId*/, const char* text) {
  // The list also ends an edit when its rows are replaced: only the edit begun here counts.
  if (!editing_)
    return;
  // Cleared before anything else, so that an edit ended by the ShowFolder calls below, when they
  // replace the rows, returns above.
  editing_ = false;
  const bool created = newRow_;
  newRow_ = false;
  const FtpExplorerRow* row = RowAt(editedRow_);
  // The old name is copied here, because the row it comes from may be replaced later.
  const std::string oldName = row ? row->name : "";
  const std::string newName = text ? text : "";
  // An unchanged name ends a rename, but a new folder may keep the offered "New Folder". The
  // listing is still needed in these cases, to take away the provisional row or bring back the old
  // name.
  if (newName.empty() || (!created && newName == oldName) || !EnsureConnection()) {
    ShowFolder("");
    return;
  }
  int result = kResultFailed;
  if (created) {
    result = RunTask("FTP Create Directory", [this, &newName](LWaitInterface* wait) {
      char command[LShortString::kSize + 16];
      if (!FtpClient::FormatCommand(command, sizeof command, "MKD %s\r\n", newName.c_str()))
        return int(kResultFailed);
      return FtpClient::SendCommandExpectOk(wait, &socket_, command);
    });
    // Only a failure is explained; a cancelled task needs no message.
    if (result == kResultFailed)
      ShowFailure(
          "Create directory failed.\r\n\r\nDirectory already exists or you do not have "
          "permission to create directories with this FTP user account.",
          "FTP Explorer - Create Directory", FailureCause());
  } else {
    result = RunTask("FTP Rename File", [this, &oldName, &newName](LWaitInterface* wait) {
      char from[LShortString::kSize + 16];
      char to[LShortString::kSize + 16];
      // RNTO has to follow RNFR directly, so both go out in one task. Both commands are formatted
      // before the first is sent, so that a new name that does not fit leaves no RNFR waiting on
      // the server. If RNFR is refused, its result is returned and RNTO is not sent.
      if (!FtpClient::FormatCommand(from, sizeof from, "RNFR %s\r\n", oldName.c_str()) ||
          !FtpClient::FormatCommand(to, sizeof to, "RNTO %s\r\n", newName.c_str()))
        return int(kResultFailed);
      const int first = FtpClient::SendCommandExpectOk(wait, &socket_, from);
      return first == kResultDone ? FtpClient::SendCommandExpectOk(wait, &socket_, to) : first;
    });
    if (result == kResultFailed)
      ShowFailure(
          "Rename file failed.\r\n\r\nCheck you have permission to rename files with this FTP "
          "user account.",
          "FTP Explorer - Rename File", FailureCause());
  }
  ShowFolder("");
}

// Keeps the way the dialog ended, because RunFtpExplorer looks at it after the modal run is over.
void FtpExplorerWindow::EndDialog(int code) {
  endedWithOk = code == static_cast<int>(kCommandOk);
  LWindow::EndDialog(code);
}

// With one folder selected that folder is entered first, so that folder_ takes the path the server
// reports and not just the row's name. With no selection, or more than one, the folder being shown
// is the choice.
void FtpExplorerWindow::Select() {
  const std::vector<int> selected = SelectedRows();
  if (selected.size() == 1) {
    const FtpExplorerRow* row = RowAt(selected.front());
    if (row)
      ShowFolder(row->name);
  }
  EndDialog(static_cast<int>(kCommandOk));
}

void FtpExplorerWindow::ShowContextMenu() {
  int folders = 0, files = 0;
  CountSelection(&folders, &files);
  // View, Rename and Delete follow the same rules as the toolbar, so the menu and the buttons
  // agree.
  const FtpExplorerToolbarState state = FtpExplorerToolbarStateOf(folders, files);
  LPopupMenu menu;
  menu.Create(this, "");
  menu.AddItem(kMenuDownload, kDownloadFileTip);
  menu.AddItem(kMenuView, "View or Open File");
  menu.AddItem(kMenuChangeDirectory, kChangeDirectoryTip);
  menu.AddSeparator();
  menu.AddItem(kMenuNewFolder, "Create new directory");
  menu.AddItem(kMenuRename, "Rename");
  menu.AddItem(kMenuDelete, "Delete");
  menu.EnableItem(kMenuDownload, files > 0);
  menu.EnableItem(kMenuView, state.view);
  menu.EnableItem(kMenuChangeDirectory, folders > 0 && files == 0);
  menu.EnableItem(kMenuRename, state.rename);
  menu.EnableItem(kMenuDelete, state.remove);
  menu.CheckItemSimple(files > 0 ? kMenuDownload : kMenuChangeDirectory, true);
  PopupMenuAtMouse(&menu, false);
  menu.Release();
}

bool FtpExplorerWindow::OnKey(const LKey& key) {
  // During an edit Return belongs to the cell editor, which needs it to finish the name, so the
  // key is left unhandled.
  if (editing_)
    return false;
  // The virtual key sits in the upper bits of the code. The whole code is compared, so Return with
  // other bits set does not match.
  if (key.code == (static_cast<uint32_t>(appkit::kKeyReturn) << kKeyVirtualKeyShift)) {
    RunDefaultAction();
    return true;
  }
  return false;
}

void FtpExplorerWindow::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kDownloadCommand:
    case kMenuDownload:
    case kListDownload:
    case kMenuChangeDirectory:
      // Download and Change Directory share one action, because the selection decides which of the
      // two it is.
      RunDefaultAction();
      return;
    case kViewCommand:
    case kMenuView:
      ViewSelection();
      return;
    case kRenameCommand:
    case kMenuRename:
      RenameSelection();
      return;
    case kDeleteCommand:
    case kMenuDelete:
      DeleteSelection();
      return;
    case kRefreshCommand:
    case kMenuRefresh:
      ShowFolder("");
      return;
    case kNewFolderCommand:
    case kMenuNewFolder:
      BeginNewFolder();
      return;
    case kUpId:
      GoUp();
      return;
    case kSelectId:
      Select();
      return;
    case kSelectionChanged: {
      const std::vector<int> selected = SelectedRows();
      char status[LShortString::kSize + 64];
      // One entry with a known size shows its date and size. A folder has no size, so selecting
      // one falls through to the plain count, "1 objects selected".
      const FtpExplorerRow* row = selected.size() == 1 ? RowAt(selected.front()) : nullptr;
      if (selected.empty()) {
        std::snprintf(status, sizeof status, "%d objects", static_cast<int>(rows_.size()));
      } else if (row && row->hasSize) {
        char size[kByteSizeTextSize] = {};
        (void)FormatByteSize(static_cast<uint64_t>(row->size), size);
        std::snprintf(status, sizeof status, "Date Modified: %s Size: %s",
                      FtpExplorerDateText(row->modified, GetLocaleDateOrder()).c_str(), size);
      } else {
        std::snprintf(status, sizeof status, "%d objects selected",
                      static_cast<int>(selected.size()));
      }
      SetStatus(status);
      UpdateUI();
      return;
    }
    case kContextMenu:
      ShowContextMenu();
      return;
    case kEditEnded:
      // From here on OnKey acts on Return again, and a later OnEndEdit is ignored until the next
      // edit begins.
      editing_ = false;
      return;
    default:
      LWindow::OnCommand(command, extraDetail);
  }
}

// Blocks until the window is closed and returns whether it ended with OK. The chosen folder is
// written only in that case, so the caller's text survives a Cancel; a caller that does not need
// it may pass null, and the owner may be null too.
bool RunFtpExplorer(LWindow* owner,
                    const FtpSettings& settings,
                    bool selectMode,
                    std::string* chosen) {
  FtpExplorerWindow window(settings, selectMode);
  window.CreateModal(owner ? owner->GetView() : nullptr, FtpExplorerWindow::kPlacementName,
                     kWidthUnits, kHeightUnits, kMinWidthUnits, kMinHeightUnits);
  if (window.endedWithOk && chosen)
    *chosen = window.CurrentFolder();
  return window.endedWithOk;
}
