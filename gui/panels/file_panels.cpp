/*
 * Runs the folder, open and save dialogs and copies the choice into the caller's fixed path
 * buffers. The open functions share RunOpenPanel, the save variants end in SaveFilePanel, and
 * these two and ChooseFolderPanel go through RunOver, which prepares the owner's window and holds
 * the modal depth. A filter string passes through ParseFileFilter into an
 * LSavePanelFileTypesControl, which must live through the run because the chosen group is read
 * from it afterwards. Chosen paths are measured before they are copied, so one that is too long
 * leaves the path buffers as they were. The last function stands apart and looks up the
 * executable's path.
 */
#include "gui/panels/file_panels.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/files/app_folders.h"
#include "gui/binding/view_binding.h"
#include "gui/messages/message_box.h"
#include "gui/modal/modal_depth.h"
#include "gui/panels/file_filter.h"
#include "gui/panels/file_types_control.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/open_panel.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

bool FolderExists(const char* path) {
  // Null and empty count as absent, so callers can pass optional start folders unchecked.
  return path && *path && access(path, F_OK) == 0;
}

// The folder part of a path: cut at its last "/" or "\"; a path in the root gives "/"; a path
// without a separator gives "".
std::string FolderPart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos)
    return std::string();
  // "/tmp/a.txt" gives "/tmp". "/a.txt" is cut at 0 and keeps its slash, because an empty result
  // means that the path names no folder.
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// Copies a chosen path; false (the buffer unchanged) when it does not fit.
bool CopyPath(char (&out)[kPathSize], const std::string& path) {
  if (path.size() > kPathMaxChars)
    return false;
  // The extra byte is the closing zero, which c_str() guarantees.
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// Refuses a chosen path too long to use, naming it: a cut one would name another file.
void TellPathTooLong(appkit::View* owner, const std::string& path) {
  LMessageBox box(owner, PathTooLongMessage(path).c_str(), "");
  (void)box.Run();
}

// The owner's window object, shown first when hidden or disabled; null without one.
LMacWindow* PrepareOwner(appkit::View* owner) {
  appkit::Window* native = owner ? owner->GetWindow() : nullptr;
  LMacWindow* window = WindowOfView(owner);
  // A view without a window object of its own is looked up again through the content view of the
  // native window it sits in.
  if (!window && native)
    window = WindowOfView(native->ContentView());
  if (window && (!LMacWindow::IsViewEnabled(window->GetView()) || !window->IsWindowVisible()))
    window->ShowWindow(true);
  return window;
}

// Runs the panel modally over the owner: attached as a child of its window when `attach`, centred,
// with the modal menu lock held during the run.
int RunOver(appkit::View* owner, appkit::SavePanel& panel, bool attach) {
  // The owner is prepared, and shown if need be, even when the panel is not going to be attached
  // to it.
  LMacWindow* window = PrepareOwner(owner);
  appkit::Window* parent = attach && window ? window->window.get() : nullptr;
  if (parent)
    parent->AddChildWindow(&panel);
  panel.Center();
  // The result tells whether the depth was really raised. Only then is it lowered after the run,
  // which keeps the two calls in balance.
  const bool raised = IncreaseModalDepth();
  const int response = panel.RunModal();
  if (raised)
    DecreaseModalDepth();
  // The callers keep the panel on their stack, so the parent has to let go of it before this
  // function returns and the panel is destroyed.
  if (parent)
    parent->RemoveChildWindow(&panel);
  return response;
}

// The extension of the path's file name with its dot, or "" when it has none.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder, and a dot that opens the file name marks
  // a hidden file. So "/a.b/c" and "/a/.profile" have no extension, while "/a/x.tar.gz" gives
  // ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return std::string();
  return path.substr(dot);
}

}  // namespace

bool ChooseFolderPanel(appkit::View* owner,
                       char (&folder)[kPathSize],
                       const char* title,
                       bool canCreateFolders,
                       const char* prompt,
                       const char* preferredStart) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::OpenPanel panel;
  panel.SetTitle(title ? title : "");
  panel.SetAllowsMultipleSelection(false);
  panel.SetCanChooseFiles(false);
  panel.SetCanChooseDirectories(true);
  panel.SetCanCreateDirectories(canCreateFolders);
  panel.SetPrompt(prompt ? prompt : "Choose");
  char documents[kPathSize] = {};
  // The first existing folder wins, and the documents folder is asked for only when both given
  // ones fail. If that fails too, the panel keeps its own starting place.
  if (FolderExists(preferredStart))
    panel.SetDirectory(preferredStart);
  else if (FolderExists(folder))
    panel.SetDirectory(folder);
  else if (GetDocumentsFolder(documents))
    panel.SetDirectory(documents);
  if (RunOver(owner, panel, true) != appkit::kModalResponseOK || panel.Paths().empty())
    return false;
  // CopyPath tests the length before it writes, so a refused choice leaves the caller's folder
  // unchanged and is reported like a cancelled one.
  if (CopyPath(folder, panel.Paths().front()))
    return true;
  TellPathTooLong(owner, panel.Paths().front());
  return false;
}

namespace {

// The open panel's run: files (and folders when `canChooseFolders`), one or several, over the
// owner, from the folder when it exists, limited by the filter's groups. On OK `paths` holds the
// choice and `group` (may be null) the pop-up's group; false for Cancel or a path too long.
bool RunOpenPanel(appkit::View* owner,
                  std::vector<std::string>& paths,
                  const char* title,
                  const char* folder,
                  const char* defaultExtension,
                  const char* filter,
                  const char* prompt,
                  int* group,
                  bool canChooseFolders,
                  bool multiple) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::OpenPanel panel;
  panel.SetTitle(title ? title : "");
  if (prompt)
    panel.SetPrompt(prompt);
  panel.SetAllowsMultipleSelection(multiple);
  panel.SetCanChooseFiles(true);
  panel.SetCanChooseDirectories(canChooseFolders);
  if (FolderExists(folder))
    panel.SetDirectory(folder);
  LFileFilter parsed;
  // 0 means that no group is chosen yet, which lets ParseFileFilter pick the one holding the
  // default extension. A caller's value of 1 or more is kept.
  int initialGroup = group ? *group : 0;
  ParseFileFilter(filter, defaultExtension, parsed, initialGroup);
  std::shared_ptr<LSavePanelFileTypesControl> control;
  // A filter with only "*.*" yields a title but no types. No pop-up is built then, and the panel's
  // allowed types are not touched.
  if (!parsed.titles.empty() && !parsed.types.empty())
    control = LSavePanelFileTypesControl::InitWithSavePanel(panel, parsed.titles, parsed.types,
                                                            parsed.groupStarts, initialGroup,
                                                            parsed.widestTitle, false);
  if (RunOver(owner, panel, true) != appkit::kModalResponseOK || panel.Paths().empty())
    return false;
  // Every path is checked before any is handed over, so a single one that is too long refuses the
  // whole selection.
  for (const std::string& chosen : panel.Paths())
    if (chosen.size() > kPathMaxChars) {
      TellPathTooLong(owner, chosen);
      return false;
    }
  paths = panel.Paths();
  // Reached only on success. Without a pop-up the caller's group keeps its value, whereas
  // SaveFilePanel sets it to 0.
  if (group && control)
    *group = control->GetSelectedGroup();
  return true;
}

}  // namespace

bool OpenFilePanelWithFolders(appkit::View* owner,
                              std::vector<std::string>& paths,
                              const char* title,
                              char (&folder)[kPathSize],
                              const char* defaultExtension,
                              const char* filter,
                              const char* prompt,
                              int* group,
                              bool canChooseFolders) {
  // RunOpenPanel returns true only with at least one path, so front() is valid below. Each path
  // was measured there and its folder part is never longer, so the folder copy fits and its result
  // can be ignored.
  std::vector<std::string> chosen;
  if (!RunOpenPanel(owner, chosen, title, folder, defaultExtension, filter, prompt, group,
                    canChooseFolders, true))
    return false;
  (void)CopyPath(folder, FolderPart(chosen.front()));
  paths = std::move(chosen);
  return true;
}

bool OpenSingleFilePanel(appkit::View* owner,
                         char (&path)[kPathSize],
                         const char* title,
                         char (&folder)[kPathSize],
                         const char* filter,
                         const char* defaultExtension,
                         const char* prompt,
                         int* group) {
  // The single choice has already passed the length check in RunOpenPanel, so both copies below
  // fit.
  std::vector<std::string> chosen;
  if (!RunOpenPanel(owner, chosen, title, folder, defaultExtension, filter, prompt, group, false,
                    false))
    return false;
  (void)CopyPath(path, chosen.front());
  (void)CopyPath(folder, FolderPart(chosen.front()));
  return true;
}

bool OpenFilePanel(appkit::View* owner,
                   std::vector<std::string>& paths,
                   const char* title,
                   char (&folder)[kPathSize],
                   const char* defaultExtension,
                   const char* filter,
                   const char* prompt,
                   int* group) {
  return OpenFilePanelWithFolders(owner, paths, title, folder, defaultExtension, filter, prompt,
                                  group, false);
}

bool SaveFilePanel(appkit::View* owner,
                   char (&path)[kPathSize],
                   const char* title,
                   char (&folder)[kPathSize],
                   const char* filter,
                   const char* defaultExtension,
                   int* group) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::SavePanel panel;
  panel.SetTitle(title ? title : "");
  // The folder inside a given path takes precedence over the caller's `folder` and replaces it
  // before the panel runs, so the change remains even after Cancel. A bare file name leaves
  // `folder` alone.
  if (path[0]) {
    const std::string given = FolderPart(path);
    if (!given.empty())
      (void)CopyPath(folder, given);
  }
  if (FolderExists(folder))
    panel.SetDirectory(folder);

  LFileFilter parsed;
  int initialGroup = group ? *group : 0;
  ParseFileFilter(filter, defaultExtension, parsed, initialGroup);
  panel.SetAllowsOtherFileTypes(false);
  panel.SetExtensionHidden(false);
  std::shared_ptr<LSavePanelFileTypesControl> control;
  if (!parsed.titles.empty() && !parsed.types.empty())
    control = LSavePanelFileTypesControl::InitWithSavePanel(panel, parsed.titles, parsed.types,
                                                            parsed.groupStarts, initialGroup,
                                                            parsed.widestTitle, true);

  char fileTitle[kPathSize] = {};
  std::string name =
      path[0] && PathGetFileTitle(fileTitle, path) && fileTitle[0] ? fileTitle : "Untitled";
  // The default extension may come with or without its dot: "txt" and ".txt" both turn "Untitled"
  // into "Untitled.txt".
  const std::string extension = defaultExtension ? defaultExtension : "";
  if (!extension.empty())
    name += extension[0] == '.' ? extension : "." + extension;
  panel.SetNameFieldStringValue(name);
  // The validator accepts every path; the choice ends the run as the user confirms it.
  panel.SetValidator([](const std::string&) { return true; });

  // Attached to no window: the panel runs as its own application-modal window.
  const int response = RunOver(owner, panel, false);
  // Written before the response is looked at, so the group is reported after Cancel as well.
  if (group)
    *group = control ? control->GetSelectedGroup() : 0;
  if (response != appkit::kModalResponseOK)
    return false;
  const std::string chosen = panel.Path();
  // Without a default extension there is nothing to compare with, and any chosen name is taken as
  // it is.
  if (!extension.empty()) {
    const std::string chosenExtension = ExtensionOf(chosen);
    // Below, 2 gives up and 1 repeats. Starting from 3 lets a name that raises no question go
    // straight on to the copying.
    int answer = 3;
    if (chosenExtension.empty()) {
      answer = ShowThreeButtonsMessage(
          owner,
          "You provided a file without an extension. Would you like to repeat the selection so you "
          "could add one?",
          "Selection Has No File Extension", "Repeat Selection", "Proceed Without An Extension",
          "Cancel");
    } else if (!SameExtension(chosenExtension.c_str(), extension.c_str()) &&
               panel.AllowedFileTypes().size() <= 1) {
      // snprintf cuts the text to the buffer, so a very long extension shortens the message
      // instead of overrunning it.
      char body[1024];
      std::snprintf(body, sizeof body,
                    "You provided a file with \"%s\" extension while the default is \"%s\". Would "
                    "you like to repeat the selection?",
                    chosenExtension.c_str(), extension.c_str());
      const std::string use = "Use " + chosenExtension;
      answer = ShowThreeButtonsMessage(owner, body, "Selection Has Different File Extension",
                                       "Repeat Selection", use.c_str(), "Cancel");
    }
    if (answer == 2)
      return false;
    // `path` has not been written yet, so the new run proposes the same name again. A non-null
    // `group` already holds the pop-up's last choice and carries it over. The inner call's result
    // is final.
    if (answer == 1)
      return SaveFilePanel(owner, path, title, folder, filter, defaultExtension, group);
  }
  // The folder goes into a local buffer first, so that `path` and `folder` change together or not
  // at all.
  char chosenFolder[kPathSize] = {};
  if (chosen.size() > kPathMaxChars || !CopyPath(chosenFolder, FolderPart(chosen))) {
    TellPathTooLong(owner, chosen);
    return false;
  }
  (void)CopyPath(path, chosen);
  std::memcpy(folder, chosenFolder, kPathSize);
  panel.OrderOut();
  panel.SetAccessoryView(nullptr);
  return true;
}

bool ChooseSavePath(appkit::View* owner,
                    char (&path)[kPathSize],
                    const char* title,
                    const char* defaultExtension) {
  char folder[kPathSize] = {};
  // A bare name such as "a.txt" has the folder part "", which FolderExists rejects, so the folder
  // becomes Desktop under HOME. Without HOME it stays empty and SaveFilePanel sets no starting
  // directory for such a name.
  const std::string given = FolderPart(path);
  if (FolderExists(given.c_str())) {
    (void)CopyPath(folder, given);
  } else if (const char* home = std::getenv("HOME")) {
    (void)PathJoin(folder, home, "Desktop", "");
  }
  return SaveFilePanel(owner, path, title, folder, nullptr, defaultExtension, nullptr);
}

bool SaveFilePanelNoTypeIndex(appkit::View* owner,
                              char (&path)[kPathSize],
                              const char* title,
                              char (&folder)[kPathSize],
                              const char* filter,
                              const char* defaultExtension) {
  // Being below 1, it leaves ParseFileFilter free to pick the group by the default extension. The
  // group reported back ends in this local and is dropped.
  int group = -1;
  return SaveFilePanel(owner, path, title, folder, filter, defaultExtension, &group);
}

bool ChooseFolderSimple(appkit::View* owner, char (&folder)[kPathSize], const char* title) {
  return ChooseFolderPanel(owner, folder, title, true, nullptr, nullptr);
}

bool GetExecutablePathBuffer(char (&out)[kPathSize]) {
  out[0] = '\0';
  const ssize_t n = readlink("/proc/self/exe", out, kPathSize);
  // readlink cuts a long target silently and adds no closing zero. A count equal to the buffer
  // size may therefore be a cut path and leaves no room for the zero, so it is a failure too.
  if (n <= 0 || static_cast<size_t>(n) >= kPathSize) {
    out[0] = '\0';
    return false;
  }
  out[n] = '\0';
  return true;
}
