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
constexpr mode_t kPrivateFolderMode = 0700;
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

void GetStandardFolderPath(char* out, int directoryId, const char* fallback) {
  char found[kPathSize];
  if (sys::SearchPathForDirectory(directoryId, found, sizeof found)) {
    CopyBounded(out, found, kPathSize);
    return;
  }
  char home[kPathSize];
  if (!sys::GetHomeFolder(home, sizeof home)) {
    out[0] = 0;  // no home: no folder to offer, and none to make relative to the working folder
    return;
  }
  PathJoin(out, home, fallback, "");
  if (!FileExists(out))
    MakeFolderWithParents(out, kPrivateFolderMode);
}

void GetDocumentsFolder(char* out) {
  GetStandardFolderPath(out, sys::kDocumentDirectory, "Documents");
}

void GetMusicFolderPath(char* out) {
  GetStandardFolderPath(out, sys::kMusicDirectory, "Music");
}

void GetDownloadsFolderPath(char* out) {
  GetStandardFolderPath(out, sys::kDownloadsDirectory, "Downloads");
}

void GetAppSupportFolder(char* out) {
  char support[kPathSize];
  GetStandardFolderPath(support, sys::kApplicationSupportDirectory, "Library/Application Support");
  if (!support[0]) {
    out[0] = 0;
    return;
  }
  PathJoin(out, support, kProductFolder, "");
  MakeFolderWithParents(out, kPrivateFolderMode);
}

void GetSharedSubfolder(const char* name, char* out) {
  char shared[kPathSize];
  MakeAppDataSubfolder(kSharedFolder, shared);
  PathJoin(out, shared, name, "");
  if (FileExists(out))
    return;
  if (mkdir(out, kSharedFolderMode) != 0)
    return;
  ChmodTreeWorldWritable(out);
}
