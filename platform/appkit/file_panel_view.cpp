/*
 * Runs the content of an open or save panel: it lists a folder, lets the user move through
 * folders, and ends the modal run with the chosen paths. ShowFolder is the one way to change
 * folder; it sets the folder, its chain of parents, the pop-up and the list together. The buttons
 * and the pop-up report back through PerformAction, while the list calls Open on a double-click.
 * An accepted choice is stored in chosen_ before Finish stops the modal run, so whoever started
 * the run can read the paths once it returns.
 */
#include "platform/appkit/file_panel_view.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event.h"
#include "platform/appkit/pop_up_button.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

constexpr double kPanelMargin = 20;
constexpr double kRowGap = 12;
constexpr double kPopUpWidth = 260;
constexpr double kPopUpHeight = 22;
constexpr double kNameLabelWidth = 64;
constexpr double kNameFieldWidth = 300;
constexpr double kPanelMinButtonWidth = 82;
// These names are set on the controls and compared in RespondsToAction and PerformAction; a new
// action has to be added in both.
constexpr char kChooseAction[] = "filePanelChoose:";
constexpr char kCancelAction[] = "filePanelCancel:";
constexpr char kFolderAction[] = "filePanelFolder:";

// Only the part after the last dot counts, so "a.tar.gz" matches "gz" but not "tar.gz". Types are
// therefore given without a dot. A name with no dot, or with its only dot in front, has no
// extension and fails unless the type list is empty.
bool HasAllowedType(const std::string& name, const std::vector<std::string>& types) {
  if (types.empty())
    return true;
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0)
    return false;
  const std::string extension = name.substr(dot + 1);
  return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
    return strcasecmp(type.c_str(), extension.c_str()) == 0;
  });
}

// The last component of a folder's path; "/" for the root.
std::string FolderTitle(const std::string& folder) {
  // "/srv/data" gives "data". A path ending in a slash, such as the root itself, has nothing after
  // it and is returned whole.
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == folder.size())
    return folder.empty() ? "/" : folder;
  return folder.substr(slash + 1);
}

// A label is read, never a stop of Tab.
std::shared_ptr<TextField> MakeLabel(const std::string& text) {
  auto label = std::make_shared<TextField>();
  label->SetEditable(false);
  label->SetSelectable(false);
  label->SetBezeled(false);
  label->SetDrawsBackground(false);
  label->SetStringValue(text);
  return label;
}

std::shared_ptr<Button> MakeButton(const std::string& title, const char* action, Responder* to) {
  auto button = std::make_shared<Button>();
  button->SetBezelStyle(BezelStyle::kRounded);
  button->SetTitle(title);
  button->SetTarget(to);
  button->SetAction(action);
  return button;
}

}  // namespace

std::vector<FileListEntry> ListFolderForPanel(const std::string& folder,
                                              const std::vector<std::string>& types,
                                              bool withFiles) {
  std::vector<FileListEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // This also drops the "." and ".." entries that readdir reports.
    if (name.empty() || name[0] == '.')
      continue;
    struct stat info;
    // The root already ends in the separator; leaving it out here gives "/etc" rather than
    // "//etc".
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    // stat follows symbolic links, so a link to a folder is listed as a folder, and a link whose
    // target is gone is left out.
    if (stat(path.c_str(), &info) != 0)
      continue;
    const bool isFolder = S_ISDIR(info.st_mode);
    // Folders skip the type check so that the user can still move through them. Sockets, devices
    // and the like are neither folder nor regular file and are not listed.
    if (isFolder || (withFiles && S_ISREG(info.st_mode) && HasAllowedType(name, types)))
      entries.push_back({name, isFolder});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FileListEntry& a, const FileListEntry& b) {
    const int order = strcasecmp(a.name.c_str(), b.name.c_str());
    // Names that differ only in case compare equal above. The exact comparison then decides,
    // putting "A.txt" before "a.txt", so the order does not depend on how readdir returned them.
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

// "/srv/data/" gives "/srv/data", "/srv" and "/". The root is always added at the end, so the
// result has at least one element even for an empty path, and ShowFolder can take its front
// unchecked.
std::vector<std::string> FolderChain(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  std::vector<std::string> chain;
  while (!path.empty() && path != "/") {
    chain.push_back(path);
    const size_t slash = path.find_last_of('/');
    // Both a path directly under the root and a relative one without a slash lead to "/", which
    // ends the loop.
    path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  }
  chain.push_back("/");
  return chain;
}

// The settings in shown are copied, but the panel is kept by reference and asked for its file
// types on each Reload, so it must outlive this view.
FilePanelView::FilePanelView(SavePanel& panel, const FilePanelRecord& shown, gfx::Size size)
    : View(gfx::Rect(0, 0, size.width, size.height)), panel_(panel), shown_(shown) {
  folders_ = std::make_shared<PopUpButton>();
  folders_->SetTarget(this);
  folders_->SetAction(kFolderAction);
  list_ = std::make_shared<FileListView>();
  list_->SetAllowsMultipleSelection(shown_.isOpenPanel && shown_.allowsMultipleSelection);
  // Both handlers hold a plain pointer to this view and must not run after it is gone.
  list_->SetOnOpen([this](int row) { Open(row); });
  list_->SetOnSelectionChange([this] {
    const std::vector<int>& rows = list_->SelectedRows();
    // Picking one file offers its name for saving. A folder or several rows leave the typed name
    // alone, and an open panel has no name field to fill.
    if (name_ && rows.size() == 1 && !list_->Entries()[rows.front()].isFolder)
      name_->SetStringValue(list_->Entries()[rows.front()].name);
  });
  AddSubview(folders_);
  AddSubview(list_);
  // Exactly one of name_ and location_ is created. LocationField, Layout and Choose test name_ to
  // tell the two kinds of panel apart, so this must stay an either-or.
  if (!shown_.isOpenPanel) {
    nameLabel_ = MakeLabel("Save As:");
    name_ = std::make_shared<TextField>();
    name_->SetStringValue(shown_.nameFieldValue);
    AddSubview(nameLabel_);
    AddSubview(name_);
  } else {
    locationLabel_ = MakeLabel("Location:");
    location_ = std::make_shared<TextField>();
    AddSubview(locationLabel_);
    AddSubview(location_);
  }
  cancel_ = MakeButton("Cancel", kCancelAction, this);
  cancel_->SetKeyEquivalent("\x1B");
  const std::string prompt = !shown_.prompt.empty() ? shown_.prompt
                             : shown_.isOpenPanel   ? "Open"
                                                    : "Save";
  ok_ = MakeButton(prompt, kChooseAction, this);
  ok_->SetKeyEquivalent("\r");
  AddSubview(cancel_);
  AddSubview(ok_);
  // Layout uses every control, so it comes after all of them are made.
  Layout(panel_.AccessoryView());
  ShowFolder(shown_.directory.empty() ? "/" : shown_.directory);
}

void FilePanelView::Layout(View* accessory) {
  // Resizing the panel grows the list; the buttons and accessory keep to the bottom.
  folders_->SetAutoresizingMask(kViewMinXMargin | kViewMaxXMargin);
  list_->SetAutoresizingMask(kViewWidthSizable | kViewHeightSizable);
  // In this flipped view the minimum Y margin is the space above, so letting it grow keeps the
  // buttons at the bottom edge.
  ok_->SetAutoresizingMask(kViewMinXMargin | kViewMinYMargin);
  cancel_->SetAutoresizingMask(kViewMinXMargin | kViewMinYMargin);
  const double width = Frame().Width(), height = Frame().Height();
  double y = kPanelMargin;
  {
    TextField& label = name_ ? *nameLabel_ : *locationLabel_;
    label.SetFrame(gfx::Rect(kPanelMargin, y + 3, kNameLabelWidth, 18));
    LocationField().SetFrame(gfx::Rect(kPanelMargin + kNameLabelWidth, y, kNameFieldWidth, 22));
    y += 22 + kRowGap;
  }
  folders_->SetFrame(gfx::Rect((width - kPopUpWidth) / 2, y, kPopUpWidth, kPopUpHeight));
  y += kPopUpHeight + kRowGap;

  // The buttons at the bottom right, the default one rightmost.
  const double rowY = height - kPanelMargin - kPushButtonHeight;
  // Buttons are placed from right to left. At a width of 600 and the minimum button width, the
  // default button spans 498 to 580 and Cancel 404 to 486. A longer title widens its button to the
  // left.
  double right = width - kPanelMargin;
  for (Button* button : {ok_.get(), cancel_.get()}) {
    const double w = std::max(kPanelMinButtonWidth, button->IntrinsicContentSize().width);
    button->SetFrame(gfx::Rect(right - w, rowY, w, kPushButtonHeight));
    right -= w + kRowGap;
  }
  double listBottom = rowY - kRowGap;
  if (accessory) {
    // shared_from_this requires that the accessory is already owned by a shared pointer.
    AddSubview(accessory->shared_from_this());
    const gfx::Size size = accessory->Frame().size;
    // The accessory takes its height from the bottom of the list. With listBottom at 348 and a
    // height of 40, its top is at 308 and the list ends at 302.
    listBottom -= size.height;
    accessory->SetFrameOrigin(gfx::Point{(width - size.width) / 2, listBottom});
    accessory->SetAutoresizingMask(kViewMinXMargin | kViewMaxXMargin | kViewMinYMargin);
    listBottom -= kRowGap / 2;
  }
  // In a panel too low for everything the list shrinks to nothing instead of getting a negative
  // height.
  list_->SetFrame(
      gfx::Rect(kPanelMargin, y, width - 2 * kPanelMargin, std::max(0.0, listBottom - y)));
}

void FilePanelView::ShowFolder(const std::string& folder) {
  // The argument may be an element of chain_ itself, as when the pop-up is used. FolderChain
  // finishes reading it before the assignment replaces the vector; from here on only folder_ and
  // chain_ may be used.
  chain_ = FolderChain(folder);
  folder_ = chain_.front();
  folders_->RemoveAllItems();
  // Items are added in chain order, so a pop-up index is also an index into chain_, and 0 is the
  // shown folder.
  for (const std::string& path : chain_)
    folders_->AddItemWithTitle(FolderTitle(path));
  folders_->SelectItemAtIndex(0);
  Reload();
}

void FilePanelView::Reload() {
  // A save panel always lists files, so that the user sees which names are taken and can pick one.
  const bool withFiles = !shown_.isOpenPanel || shown_.canChooseFiles;
  list_->SetEntries(ListFolderForPanel(folder_, panel_.AllowedFileTypes(), withFiles));
}

std::string FilePanelView::NameFieldValue() const {
  return name_ ? name_->StringValue() : shown_.nameFieldValue;
}

void FilePanelView::FocusFirstView() {
  Window* window = GetWindow();
  if (!window)
    return;
  (void)window->MakeFirstResponder(name_ ? static_cast<View*>(name_.get()) : list_.get());
}

std::string FilePanelView::PathOf(const std::string& name) const {
  return (folder_ == "/" ? "" : folder_) + "/" + name;
}

void FilePanelView::StartLocation(const std::string& start) {
  Window* window = GetWindow();
  TextField& field = LocationField();
  if (!start.empty())
    field.SetStringValue(start);
  if (!window || !window->MakeFirstResponder(&field))
    return;
  if (FieldEditor* editor = field.CurrentEditor()) {
    const size_t length = editor->Text().size();
    // Empty start selects the whole text, so typing replaces it. Otherwise the caret goes after
    // the text: "/" gives the range {1, 0}, and the next key continues the path instead of
    // overwriting it.
    editor->SetSelectedRange(start.empty() ? gfx::TextRange{0, length} : gfx::TextRange{length, 0});
  }
}

bool FilePanelView::PerformKeyEquivalent(const Event& event) {
  Window* window = GetWindow();
  // Only these four modifiers are compared, so other flags in the event do not stop the shortcut
  // from matching.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const std::string& key = event.CharactersIgnoringModifiers();
  if (held == kCommandModifier && (key == "l" || key == "L")) {
    StartLocation("");
    return true;
  }
  // A path typed while the list has the keyboard starts in the location field.
  const std::string& typed = event.Characters();
  // Shift and Option are let through because some keyboard layouts need them to type these
  // characters. The characters start a path only while the list has the keyboard; in a text field
  // they remain ordinary typing.
  if (window && window->FirstResponder() == list_.get() &&
      !(held & (kCommandModifier | kControlModifier)) && (typed == "/" || typed == "~")) {
    StartLocation(typed);
    return true;
  }
  return View::PerformKeyEquivalent(event);
}

bool FilePanelView::RespondsToAction(std::string_view action) const {
  return action == kChooseAction || action == kCancelAction || action == kFolderAction;
}

void FilePanelView::PerformAction(std::string_view action, Responder*) {
  if (action == kCancelAction) {
    Finish(kModalResponseCancel);
  } else if (action == kChooseAction) {
    Choose();
  } else if (action == kFolderAction) {
    const int index = folders_->IndexOfSelectedItem();
    // The index is checked because the pop-up may have no selected item.
    if (index >= 0 && index < static_cast<int>(chain_.size()))
      ShowFolder(chain_[index]);
  }
}

// The text must not be empty, which Choose makes sure of. With HOME set to "/home/me", "~/a"
// becomes "/home/me/a". A form such as "~other" is not expanded and counts as a name in the shown
// folder.
std::string FilePanelView::PathOfLocation(const std::string& typed) const {
  if (typed == "~" || typed.starts_with("~/")) {
    const char* home = getenv("HOME");
    return std::string(home ? home : "") + typed.substr(1);
  }
  return typed.front() == '/' ? typed : PathOf(typed);
}

bool FilePanelView::ChooseLocation(const std::string& typed) {
  std::string path = PathOfLocation(typed);
  // Trailing slashes leave the path but stay in typed, where the test below still looks for one.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  struct stat info;
  const bool exists = stat(path.c_str(), &info) == 0;
  // In an open panel that may choose folders, "/srv/data" chooses the folder while "/srv/data/"
  // moves into it. Every other panel moves into the folder either way.
  if (exists && S_ISDIR(info.st_mode) &&
      !(shown_.isOpenPanel && shown_.canChooseDirectories && typed.back() != '/')) {
    // A folder is shown; its location is typed no more.
    ShowFolder(path);
    // A save panel gets its proposed name back, since the field held a path and now has to hold a
    // file name again.
    LocationField().SetStringValue(name_ ? shown_.nameFieldValue : "");
    return true;
  }
  // An open panel needs something that exists and is of a kind it may choose. A save panel skips
  // this check because its file may be new.
  if (shown_.isOpenPanel) {
    const bool folder = exists && S_ISDIR(info.st_mode);
    if (!exists || (folder ? !shown_.canChooseDirectories : !shown_.canChooseFiles))
      return false;
  }
  chosen_ = {path};
  Finish(kModalResponseOK);
  return true;
}

// Typed text goes first: in an open panel, a filled location field wins over the selected rows.
// When nothing usable is typed or selected, the method returns without calling Finish and the
// panel stays open.
void FilePanelView::Choose() {
  std::vector<std::string> chosen;
  if (name_) {
    const std::string name = name_->StringValue();
    if (name.empty())
      return;
    // Text with a slash or a leading "~" is handled as a path; anything else is a name in the
    // shown folder.
    if (name.find('/') != std::string::npos || name.front() == '~') {
      (void)ChooseLocation(name);
      return;
    }
    chosen.push_back(PathOf(name));
  } else if (const std::string typed = location_->StringValue(); !typed.empty()) {
    (void)ChooseLocation(typed);
    return;
  } else {
    const std::vector<int>& rows = list_->SelectedRows();
    // Return on a single folder moves into it when folders cannot be the answer. The row number is
    // passed by value, since opening the folder clears the selection that rows refers to.
    if (rows.size() == 1 && list_->Entries()[rows.front()].isFolder &&
        !shown_.canChooseDirectories) {
      Open(rows.front());
      return;
    }
    for (int row : rows) {
      const FileListEntry& entry = list_->Entries()[row];
      // Rows of a kind the panel may not choose are dropped; a file and a folder selected in a
      // files-only panel yield just the file.
      if (entry.isFolder ? shown_.canChooseDirectories : shown_.canChooseFiles)
        chosen.push_back(PathOf(entry.name));
    }
    // With no row selected, a panel that chooses folders takes the one being shown.
    if (rows.empty() && shown_.canChooseDirectories)
      chosen.push_back(folder_);
    if (chosen.empty())
      return;
  }
  chosen_ = std::move(chosen);
  Finish(kModalResponseOK);
}

void FilePanelView::Open(int row) {
  if (row < 0 || row >= static_cast<int>(list_->Entries().size()))
    return;
  // A copy, because ShowFolder replaces the entries that a reference would point into.
  const FileListEntry entry = list_->Entries()[row];
  if (entry.isFolder) {
    ShowFolder(PathOf(entry.name));
  } else if (shown_.isOpenPanel && shown_.canChooseFiles) {
    chosen_ = {PathOf(entry.name)};
    Finish(kModalResponseOK);
  }
  // A save panel's file went into the name field with its selection: saving over it stays the
  // default button's choice.
}

void FilePanelView::Finish(int code) {
  Application& app = Application::Shared();
  Window* window = GetWindow();
  // The modal run is stopped only if it belongs to this panel's window; otherwise a choice made
  // here would end another window's run.
  if (window && app.ModalWindow() == window)
    app.StopModalWithCode(code);
}

}  // namespace appkit
