// LDropTarget::GetPromisedFiles: files that another application promises in a drag, fetched
// into a folder of ours after asking the user where they go.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/file_move_job.h"
#include "gui/dragdrop/promised_files.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window.h"
#include "platform/appkit/dragging.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/system/workspace.h"

namespace {

constexpr char kDestinationKey[] = "Settings";
constexpr char kDestinationName[] = "PasteboardPromisedFilesDestinationFolder";

// The drag whose promised files were last asked for.
struct PromisedFilesState {
  int64_t drag = -1;
  std::string folder;
  std::vector<std::string> received;
  bool cancelled = false;
};

PromisedFilesState& State() {
  static auto* const state = new PromisedFilesState();
  return *state;
}

// The folders of promised files that stayed where the source wrote them, until they are empty.
std::vector<std::string>& KeptFolders() {
  static auto* const folders = new std::vector<std::string>();
  return *folders;
}

// Removes the kept folders that are empty: their files have been loaded and deleted. One whose
// files are still there (a load that has not run, or failed) stays with them.
void RemoveEmptyKeptFolders() {
  std::vector<std::string>& folders = KeptFolders();
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [](const std::string& folder) {
                                 return rmdir(folder.c_str()) == 0 || errno == ENOENT;
                               }),
                folders.end());
}

// Keeps `folder` until it is empty, at the latest until the program's end.
void KeepFolder(const std::string& folder) {
  static const bool atEnd = [] {
    std::atexit(RemoveEmptyKeptFolders);
    std::at_quick_exit(RemoveEmptyKeptFolders);
    return true;
  }();
  (void)atEnd;
  if (std::find(KeptFolders().begin(), KeptFolders().end(), folder) == KeptFolders().end())
    KeptFolders().push_back(folder);
}

std::string TemporaryFolder() {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  return error || folder.empty() ? std::string("/tmp") : folder;
}

bool AllExist(const std::vector<std::string>& paths) {
  return std::all_of(paths.begin(), paths.end(),
                     [](const std::string& path) { return access(path.c_str(), F_OK) == 0; });
}

// The sources' word on their promised files, when every item carries one.
std::function<FileMoveJob::SourceAnswer()> AnswerOf(
    const std::vector<std::shared_ptr<appkit::PasteboardItem>>& items) {
  for (const auto& item : items) {
    if (!item->HasType(appkit::kPasteboardTypePromisedFileAnswer))
      return nullptr;
  }
  return [items] {
    bool allComplete = true;
    for (const auto& item : items) {
      const std::optional<std::string> word =
          item->DataForType(appkit::kPasteboardTypePromisedFileAnswer);
      if (word && *word != "S")
        return FileMoveJob::SourceAnswer::kFailed;
      allComplete = allComplete && word;
    }
    return allComplete ? FileMoveJob::SourceAnswer::kComplete : FileMoveJob::SourceAnswer::kPending;
  };
}

enum class Destination { kCopy, kCancel, kMove };

// Asks where the files go: the temporary folder ("Copy"), a chosen folder ("Move to folder...",
// kept in the settings), or nowhere ("Cancel"). A cancelled folder choice asks again.
Destination AskDestination(appkit::View* view, const std::string& folder, std::string* chosen) {
  char body[1024];
  std::snprintf(body, sizeof body,
                "The source application will copy the files to this folder:\r\n\"%s\"\r\n\r\n"
                "Click \"Copy\" to proceed. You may optionally choose to move them to a different "
                "folder. Click \"Move to folder\" to select the location for this.",
                folder.c_str());
  for (;;) {
    const int answer = ShowThreeButtonsMessage(view, body, "Source Application Destination Folder",
                                               "Copy", "Move to folder...", "Cancel");
    if (answer == 1)
      return Destination::kCopy;
    if (answer == 2)
      return Destination::kCancel;
    char start[SettingsRegistry::kValueSize];
    SettingsRegistry::GetString(kSettingsCurrentUser, kDestinationKey, kDestinationName,
                                folder.c_str(), start);
    char picked[kPathSize] = {};
    if (ChooseFolderPanel(view, picked, "Select Destination Folder", true, nullptr, start)) {
      SettingsRegistry::SetString(kSettingsCurrentUser, kDestinationKey, kDestinationName, picked);
      *chosen = picked;
      return Destination::kMove;
    }
  }
}

}  // namespace

bool IsInKeptPromisedFilesFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return false;
  const std::vector<std::string>& folders = KeptFolders();
  return std::find(folders.begin(), folders.end(), path.substr(0, slash)) != folders.end();
}

void ForgetPromisedFilesForTesting() {
  State() = PromisedFilesState();
}

int LDropTarget::GetPromisedFiles(appkit::DraggingInfo& info,
                                  appkit::View* view,
                                  bool fetch,
                                  std::vector<std::string>* out) {
  std::vector<std::shared_ptr<appkit::PasteboardItem>> promised;
  bool collectionDrag = false;
  for (const auto& item : info.DraggingItems()) {
    collectionDrag = collectionDrag || item->HasType(appkit::kPasteboardTypeCollectionDraggingItem);
    if (item->HasType(appkit::kPasteboardTypePromisedFileUrl))
      promised.push_back(item);
  }
  if (!collectionDrag || promised.empty())
    return kPromisedFilesFailed;

  PromisedFilesState& state = State();
  appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(info.DraggingPasteboard().Name());
  if (state.drag != info.DraggingSequenceNumber()) {
    RemoveEmptyKeptFolders();
    std::string pattern = TemporaryFolder() + "/0XXXXXX";
    if (!mkdtemp(pattern.data()))
      return kPromisedFilesFailed;
    pasteboard.SetPasteLocation(pattern);
    state = PromisedFilesState{info.DraggingSequenceNumber(), pattern, {}, false};
  } else if (state.cancelled) {
    return kPromisedFilesCancelled;
  }

  if (!fetch) {
    std::optional<std::string> url =
        promised.front()->DataForType(appkit::kPasteboardTypePromisedFileUrl);
    std::optional<std::string> path = url ? appkit::PathFromFileUrl(*url) : std::nullopt;
    if (!path)
      return kPromisedFilesFailed;
    out->push_back(*path);
    return kPromisedFilesReceived;
  }
  if (!state.received.empty() && AllExist(state.received)) {
    *out = state.received;
    return kPromisedFilesReceived;
  }

  std::string destination;
  if (AskDestination(view, state.folder, &destination) == Destination::kCancel) {
    std::error_code error;
    std::filesystem::remove_all(state.folder, error);
    state.cancelled = true;
    return kPromisedFilesCancelled;
  }
  // Asking for the promised data makes the source write each file into the paste location. A
  // promise that cannot be asked for brings no file: nothing is waited for then.
  for (const auto& item : promised) {
    if (!item->DataForType(appkit::kPasteboardTypePromisedFileUrl)) {
      std::error_code error;
      std::filesystem::remove_all(state.folder, error);
      state.cancelled = true;
      return kPromisedFilesFailed;
    }
  }
  std::vector<std::string> received;
  FileMoveJob job("Getting Files From Source Application");
  job.Init(&received, state.folder, promised.size(), destination);
  job.SetAnswer(AnswerOf(promised));
  const int result = job.RunModal(static_cast<LWindow*>(WindowOfView(view)));
  if (result == kResultCancelled) {
    state.cancelled = true;
    return kPromisedFilesCancelled;
  }
  if (result != kResultDone)
    return kPromisedFilesFailed;
  state.received = received;
  if (destination.empty())
    KeepFolder(state.folder);
  *out = std::move(received);
  if (LMessageBox::ShowWithButtons(
          view,
          "Copying of files finished successfully. Would you like to see them in the file manager?",
          "Successful Copy From Source Application", "Show in File Manager", "Cancel"))
    (void)sys::OpenUrl(
        appkit::FileUrlFromPath(destination.empty() ? state.folder : destination).c_str());
  return kPromisedFilesReceived;
}
