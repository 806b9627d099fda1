/*
 * Finds the main file of an installed component, or the place where a missing one would be.
 * GetComponentPath checks the name, then tries the fixed unzip tool, the system's copies and last
 * the user's components folder; the first source that answers wins. In that folder a plain file
 * counts as it is, while a folder counts only when CheckFolderComponent finds the expected content
 * in it. Nothing is cached, so each answer reflects the disk at that moment, and asking may create
 * the components folder.
 */
#include "core/components/components.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "core/components/system_components.h"
#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/system/main_bundle.h"
#include "core/text/short_string.h"
#include "platform/system/standard_folders.h"

namespace {

constexpr char kInfoZipPrefix[] = "infozip";
constexpr char kZlibPrefix[] = "zlib";
constexpr char kZlibComponent[] = "zlib1x64";
constexpr char kFfmpegPrefix[] = "ffmpeg";
constexpr char kSupportFallback[] = "Library/Application Support";
constexpr char kApplicationsFallback[] = "Applications";

// Components whose file in the components folder has a fixed name; they must exist.
struct FixedName {
  const char* name;
  const char* file;
};
// GetComponentPath looks for these file names, while GetComponentFileName takes the name to
// install under from kArchiveTargets. A component listed in both tables needs the same file in
// both, or it would be installed under one name and searched under another.
constexpr FixedName kFixedNames[] = {
    {"re3vo5x64", "re3vo5x64"},
    {"speexenc4x64", "speexenc4x64.so"},
    {"speexdec3x64", "speexdec3x64.so"},
    {"snappy2x64", "snappy2x64"},
    {"libunrarx64", "libunrarx64.so"},
    {"ccittfax2x64", "ccittfax2x64"},
    {"macspeechrecognizer3", "macspeechrecognizer3"},
};

// Names under which an unpacked archive is installed, where they differ from the component name.
constexpr FixedName kArchiveTargets[] = {
    {"libunrarx64", "libunrarx64.so"},   {"snappy2x64", "snappy2x64"},
    {"ccittfax2x64", "ccittfax2x64"},    {"speexenc4x64", "speexenc4x64.so"},
    {"speexdec3x64", "speexdec3x64.so"}, {"wps2html2", "wps2html2"},
};

const char* const kSevenZipFiles[] = {"7za3x64", "7z.so"};

bool HasPrefix(const char* name, const char* prefix) {
  return strncasecmp(name, prefix, strlen(prefix)) == 0;
}

// stat follows links, so a link to a regular file counts as one.
bool IsRegularFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsComponentFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// True when `folder` holds every one of `files`; `out` then names files[mainFile] in it.
bool FolderHoldsAll(const char* folder,
                    const char* const* files,
                    size_t count,
                    size_t mainFile,
                    char (&out)[kPathSize]) {
  // `out` is written only after the whole list has passed, so an incomplete folder leaves the
  // caller's path in `out` untouched.
  for (size_t i = 0; i < count; ++i) {
    char path[kPathSize];
    if (!PathJoin(path, folder, files[i], "") || !FileExists(path))
      return false;
  }
  return PathJoin(out, folder, files[mainFile], "");
}

// A path two levels below the components folder: "<folder>/<outer>/<inner>".
bool NestedFileExists(const char* componentsFolder,
                      const char* outer,
                      const char* inner,
                      char (&out)[kPathSize]) {
  char folder[kPathSize];
  return PathJoin(folder, componentsFolder, outer, "") && PathJoin(out, folder, inner, "") &&
         FileExists(out);
}

// The folder components: complete only when their content is.
bool CheckFolderComponent(const char* name, const char* componentsFolder, char (&out)[kPathSize]) {
  // `out` arrives holding the component's own folder. It is copied because the joins below write
  // their result into `out` while still reading the folder.
  char folder[kPathSize];
  CopyBounded(folder, out, sizeof folder);
  if (strcmp(name, "unrar") == 0)
    return NestedFileExists(componentsFolder, "libunrar.so", "libunrar.so", out);
  if (strcmp(name, "minizip2x64") == 0)
    return NestedFileExists(componentsFolder, name, "libminizip.so", out);
  if (strcmp(name, "7za3x64") == 0)
    return FolderHoldsAll(folder, kSevenZipFiles, 2, 0, out);
  if (HasPrefix(name, kFfmpegPrefix))
    return FolderHoldsAll(folder, kFfmpegComponentFiles, kFfmpegComponentFileCount, 0, out);
  // Here the last file of the list is the main one, where the other lists use the first.
  if (strcmp(name, "opusencoder3x64") == 0) {
    return FolderHoldsAll(folder, kOpusEncoderComponentFiles, kOpusEncoderComponentFileCount,
                          kOpusEncoderComponentFileCount - 1, out);
  }
  if (strcmp(name, "zipextractingstub") == 0)
    return NestedFileExists(componentsFolder, name, name, out);
  // A folder whose name has no rule above is not installed, whatever it holds.
  return false;
}

}  // namespace

bool GetComponentsFolder(char (&out)[kPathSize]) {
  char support[kPathSize];
  char maker[kPathSize];
  if (!GetStandardFolderPath(support, sys::kApplicationSupportDirectory, kSupportFallback) ||
      !PathJoin(maker, support, kComponentsMakerFolder, "") ||
      !PathJoin(out, maker, kComponentsFolderName, "")) {
    out[0] = 0;
    return false;
  }
  if (!FileExists(out))
    (void)CreateFolderPath(out);  // a failure shows when the folder is used
  // When the folder could not be made, `out` keeps its path, so the caller can still show where it
  // was expected; only a path that cannot be built leaves `out` empty.
  return IsComponentFolder(out);
}

bool GetResourceComponentsFolder(char (&out)[kPathSize]) {
  char resources[kPathSize];
  GetResourcesFolderPath(resources, sizeof resources);
  // Only the path is built; whether the folder exists is left to the caller.
  if (resources[0] && PathJoin(out, resources, kResourceComponentsSubfolder, ""))
    return true;
  out[0] = 0;
  return false;
}

bool GetUserApplicationsFolder(char (&out)[kPathSize]) {
  return GetStandardFolderPath(out, sys::kApplicationDirectory, kApplicationsFallback);
}

void GetComponentFileName(const char* name, char (&out)[kPathSize]) {
  for (const FixedName& target : kArchiveTargets) {
    if (strcmp(name, target.name) == 0) {
      CopyBounded(out, target.file, sizeof out);
      return;
    }
  }
  CopyBounded(out, name, sizeof out);
}

bool GetComponentPath(const char* name, char (&out)[kPathSize]) {
  out[0] = 0;
  // Must come before any join: it stops names such as "../etc" or "a/b" from leading out of the
  // components folder.
  if (!name || CheckFileName(name) != kFileNameOk)
    return false;
  if (HasPrefix(name, kInfoZipPrefix)) {
    CopyBounded(out, kUnzipToolPath, sizeof out);
    return FileExists(out);
  }
  // Asked before the components folder, so a system copy takes precedence over a downloaded one.
  if (FindSystemComponent(name, out))
    return true;
  char folder[kPathSize];
  if (!GetComponentsFolder(folder)) {
    CopyBounded(out, folder, sizeof out);
    return false;
  }
  // Any name that starts with "zlib", in any case, stands for the one file zlib1x64.
  if (HasPrefix(name, kZlibPrefix))
    return PathJoin(out, folder, kZlibComponent, "") && FileExists(out);
  if (!PathJoin(out, folder, name, "")) {
    out[0] = 0;  // a cut path would be another component
    return false;
  }
  for (const FixedName& fixed : kFixedNames) {
    if (strcmp(name, fixed.name) == 0) {
      if (!PathJoin(out, folder, fixed.file, "") || !FileExists(out))
        return false;
      // `out` now holds the fixed file name, and the checks below go on with it.
      break;
    }
  }
  if (IsRegularFile(out))
    return true;
  if (!FileExists(out))
    return false;
  // What exists but is neither a regular file nor a folder is accepted without a look at its
  // content.
  if (!IsComponentFolder(out))
    return true;
  return CheckFolderComponent(name, folder, out);
}

bool GetComponentPathForward(const char* name, char (&out)[kPathSize]) {
  return GetComponentPath(name, out);
}

bool IsFolderEmptyOrMissing(const char* folder) {
  DirIterator entries;
  // Open fails both for a folder that cannot be read and for one without a matching entry, so one
  // call answers both questions.
  return !entries.Open(folder, "*");
}

int CountNonExecutableFiles(const char* folder) {
  int count = 0;
  FileWalkIterator entries;
  for (bool more = entries.Open(folder, "*"); more; more = entries.NextMatch()) {
    const char* name = entries.Name();
    // Descending into "." or ".." would never end.
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
      continue;
    char path[kPathSize];
    if (!PathJoin(path, folder, name, ""))
      continue;
    // lstat describes a link itself, so a link is neither counted nor entered, and a link to a
    // parent folder cannot cause a loop. For a file, 0744 & 0111 gives 0100 and is counted; 0755 &
    // 0111 gives 0111 and is not.
    struct stat info;
    if (lstat(path, &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
      count += CountNonExecutableFiles(path);
    else if (S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0111)
      ++count;
  }
  return count;
}

void ClearQuarantine(const char*) {}
