#include "core/files/app_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/files/app_data_folders.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"
#include "core/text/short_string.h"
#include "platform/system/standard_folders.h"

namespace {

constexpr char kProductFolder[] = "Tarvel";
constexpr char kSharedFolder[] = "Shared";
constexpr mode_t kAppFolderMode = 0700;
// The one folder of ours that other accounts may write: data every user of the machine shares.
constexpr mode_t kSharedFolderMode = 0777;

// mkdir of `path` and of its missing parents (only "/" separates here: these are paths the system
// gave us). True when the folder exists afterwards.
bool MakeFolderWithParents(const char* path, mode_t mode) {
  if (mkdir(path, mode) == 0 || errno == EEXIST)
    return true;
  if (errno != ENOENT)
    return false;
  char parent[kPathSize];
  CopyBounded(parent, path, sizeof parent);
  char* slash = strrchr(parent, '/');
  if (!slash || slash == parent)
    return false;
  *slash = 0;
  return MakeFolderWithParents(parent, mode) && (mkdir(path, mode) == 0 || errno == EEXIST);
}

}  // namespace

bool GetStandardFolderPath(char (&out)[kPathSize], int directoryId, const char* fallback) {
  out[0] = 0;
  if (sys::SearchPathForDirectory(directoryId, out, sizeof out))
    return true;
  out[0] = 0;
  char home[kPathSize];
  // No home: no folder to offer, and none to make relative to the working folder.
  if (!sys::GetHomeFolder(home, sizeof home))
    return false;
  if (!PathJoin(out, home, fallback, "")) {
    out[0] = 0;
    return false;
  }
  if (!FileExists(out))
    MakeFolderWithParents(out, kAppFolderMode);
  return true;
}

bool GetDocumentsFolder(char (&out)[kPathSize]) {
  return GetStandardFolderPath(out, sys::kDocumentDirectory, "Documents");
}

bool GetMusicFolderPath(char (&out)[kPathSize]) {
  return GetStandardFolderPath(out, sys::kMusicDirectory, "Music");
}

bool GetDownloadsFolderPath(char (&out)[kPathSize]) {
  return GetStandardFolderPath(out, sys::kDownloadsDirectory, "Downloads");
}

bool GetAppSupportFolder(char (&out)[kPathSize]) {
  out[0] = 0;
  char support[kPathSize];
  if (!GetStandardFolderPath(support, sys::kApplicationSupportDirectory,
                             "Library/Application Support"))
    return false;
  if (!PathJoin(out, support, kProductFolder, "")) {
    out[0] = 0;
    return false;
  }
  MakeFolderWithParents(out, kAppFolderMode);
  return true;
}

bool GetSharedSubfolder(const char* name, char (&out)[kPathSize]) {
  out[0] = 0;
  char shared[kPathSize];
  if (!MakeAppDataSubfolder(kSharedFolder, shared))
    return false;
  if (!PathJoin(out, shared, name, "")) {
    out[0] = 0;
    return false;
  }
  if (FileExists(out))
    return true;
  if (mkdir(out, kSharedFolderMode) == 0)
    ChmodTreeWorldWritable(out);
  return true;
}
