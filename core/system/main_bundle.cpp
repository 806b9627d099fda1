/*
 * Answers where the running program is installed and where other applications can be found and
 * executed. Paths come from the platform layer and are returned either as file URLs or as plain
 * paths, with the output emptied when they are unknown. An application may be a single executable
 * file or a folder holding an executable of the same name, and the search, the check and the
 * launch path all rest on that rule. The user's applications folder is tried before the machine's.
 */
#include "core/system/main_bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "core/components/components.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/path_inside_folder.h"
#include "core/system/open_url.h"
#include "core/text/short_string.h"
#include "platform/system/bundle.h"

namespace {

// The platform getter is passed in, so the bundle and resources folders share one conversion.
bool FolderUrl(bool (*getPath)(char*, size_t), LLongString* url) {
  char path[PATH_MAX];
  if (!getPath(path, sizeof path)) {
    url->Empty();
    return false;
  }
  MakeFileUrl(path, url);
  // The length test comes first because an empty URL has no last character to look at.
  if (url->length == 0 || url->data[url->length - 1] != '/')
    url->AppendChar('/');
  return true;
}

}  // namespace

bool GetBundlePath(LLongString* url) {
  return FolderUrl(sys::GetBundlePath, url);
}

bool GetExecutablePath(LLongString* url) {
  char path[PATH_MAX];
  if (!sys::GetExecutablePath(path, sizeof path)) {
    url->Empty();
    return false;
  }
  MakeFileUrl(path, url);
  return true;
}

bool GetResourcesFolderUrl(LLongString* url) {
  return FolderUrl(sys::GetResourcesPath, url);
}

void GetResourcesFolderPath(char* out, size_t size) {
  // A size of 0 leaves no room even for the terminator, so out is not touched then.
  if (!sys::GetResourcesPath(out, size) && size > 0)
    out[0] = 0;
}

void GetBundleFolderPath(char (&out)[kPathSize]) {
  if (!sys::GetBundlePath(out, sizeof out))
    out[0] = 0;
}

void GetApplicationsFolder(char (&out)[kPathSize]) {
  static_assert(sizeof kDefaultApplicationsFolder <= kPathSize);
  CopyBounded(out, kDefaultApplicationsFolder, sizeof out);
}

bool IsInApplicationsFolder() {
  char bundle[kPathSize];
  GetBundleFolderPath(bundle);
  char holder[kPathSize];
  // The folder that holds the bundle is compared, not the bundle: for "/Applications/Foo" it is
  // "/Applications".
  if (!bundle[0] || !PathGetFolder(holder, bundle))
    return false;
  char applications[kPathSize];
  if (GetUserApplicationsFolder(applications) && IsPathInsideFolder(holder, applications))
    return true;
  GetApplicationsFolder(applications);
  return IsPathInsideFolder(holder, applications);
}

bool IsApplicationBundle(const char* path) {
  char executable[kPathSize];
  struct stat info;
  // The file type is checked as well as the permission, because a directory can pass the X_OK test
  // too. stat follows symbolic links, so a link to an executable file counts.
  return GetApplicationExecutable(executable, path) && stat(executable, &info) == 0 &&
         S_ISREG(info.st_mode) && access(executable, X_OK) == 0;
}

bool GetApplicationExecutable(char (&out)[kPathSize], const char* path) {
  out[0] = 0;
  if (!path || !path[0])
    return false;
  struct stat info;
  bool whole;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
    char name[kPathSize];
    char folder[kPathSize];
    whole = PathJoin(folder, "", path, "");
    size_t length = strlen(folder);
    // Trailing slashes go before the name is taken: "/Apps/Foo//" becomes "/Apps/Foo", which gives
    // "/Apps/Foo/Foo". The length test keeps a lone "/" from being reduced to nothing.
    while (length > 1 && folder[length - 1] == '/')
      folder[--length] = 0;
    whole = whole && PathGetFileName(name, folder) && PathJoin(out, folder, name, "");
  } else {
    whole = PathJoin(out, "", path, "");
  }
  // A join that did not fit may have left part of a path in out, so it is cleared to keep a cut
  // path from being executed.
  if (!whole)
    out[0] = 0;
  return whole;
}

bool GetApplicationsFolderPath(char (&out)[kPathSize], const char* bundleFileName) {
  char folder[kPathSize];
  // If the user's candidate exists but is not an application, the search goes on and out is
  // overwritten with the machine's candidate.
  if (GetUserApplicationsFolder(folder) && PathJoin(out, folder, bundleFileName, "") &&
      IsApplicationBundle(out))
    return true;
  GetApplicationsFolder(folder);
  if (!PathJoin(out, folder, bundleFileName, "")) {
    out[0] = 0;
    return false;
  }
  return FileExists(out);
}
