#include "app/shell/setup/self_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/first_run_setup.h"
#include "core/components/components.h"
#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/file_read.h"
#include "core/files/file_system.h"
#include "core/files/replacement_file.h"
#include "core/files/write_string.h"
#include "core/system/application_launch.h"
#include "core/system/main_bundle.h"
#include "core/system/privileged_run.h"
#include "core/system/property_list.h"
#include "core/text/long_string.h"
#include "core/threads/default_wait.h"
#include "gui/messages/message_box.h"
#include "platform/result/operation_result.h"
#include "platform/system/bundle.h"
#include "platform/system/default_application.h"
#include "platform/system/spawn.h"
#include "platform/system/standard_folders.h"

namespace {

constexpr char kProductFullName[] = "Tarvel Transcription";
constexpr char kInstallPrompt[] = "Installing %s Version %s.";
constexpr char kBundleVersionKey[] = "CFBundleVersion";
constexpr char kPropertyListName[] = "Info.plist";
constexpr char kExecutableLinkTarget[] = "bin/tarvel";
constexpr char kCopyTool[] = "cp";
constexpr mode_t kEntryMode = 0644;

bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// "<source>/." so that cp copies the folder's content into the target whether it exists or not.
std::string ContentOf(const char* source) {
  return std::string(source) + "/.";
}

// cp -R of the bundle's content into `target`, as the user. True when it ended with 0.
bool CopyAsUser(const char* source, const char* target) {
  const std::string content = ContentOf(source);
  const char* argv[] = {kCopyTool, "-R", "--", content.c_str(), target, nullptr};
  pid_t pid = -1;
  return sys::SpawnProcess(argv, &pid) && sys::WaitForProcessExit(pid) == 0;
}

// The same with administrator rights: 0 done, 1 refused or cancelled, 2 failed.
int CopyAsAdministrator(const char* source, const char* target) {
  char prompt[LMessageBox::kTextSize];
  snprintf(prompt, sizeof prompt, kInstallPrompt, kProductFullName, ProgramVersion());
  const std::string content = ContentOf(source);
  const char* arguments[] = {"-R", "--", content.c_str(), target, nullptr};
  int status = -1;
  const int result = RunPrivileged(kCopyTool, arguments, false, prompt, &status);
  return result == kResultDone && status != 0 ? kResultFailed : result;
}

// The copy's top-level link "Tarvel" -> bin/tarvel that makes it a program folder of the
// sibling layout.
void AddExecutableLink(const char* target) {
  char link[kPathSize];
  char executable[kPathSize];
  if (PathJoin(link, target, kInstalledFolderName, "") &&
      PathJoin(executable, target, kExecutableLinkTarget, "") && FileExists(executable) &&
      !FileExists(link))
    (void)symlink(kExecutableLinkTarget, link);  // without it the copy starts from bin/
}

void ShowInstallFailure(const char* titleFormat,
                        const char* textFormat,
                        const char* bundle,
                        const char* applications) {
  char title[LMessageBox::kTextSize];
  char text[kPathSize * 2 + 64];  // the box shows what fits
  snprintf(title, sizeof title, titleFormat, kProductFullName, ProgramVersion());
  snprintf(text, sizeof text, textFormat, bundle, applications);
  LMessageBox box(nullptr, text, title);
  (void)box.Run();
}

// Escapes a path for an Exec line of a desktop entry: inside double quotes '"', '`', '$' and '\'
// take a backslash, and every backslash is then doubled as the entry's string escaping asks.
std::string QuotedExecArgument(const char* path) {
  std::string quoted = "\"";
  for (const char* c = path; *c; ++c) {
    if (*c == '"' || *c == '`' || *c == '$' || *c == '\\')
      quoted += "\\\\";
    if (*c == '\\')
      quoted += "\\\\";
    else
      quoted += *c;
  }
  return quoted + "\"";
}

bool GetLauncherEntriesFolder(char (&out)[kPathSize]) {
  char data[kPathSize];
  return GetStandardFolderPath(data, sys::kApplicationSupportDirectory, ".local/share") &&
         PathJoin(out, data, "applications", "");
}

// Whether an entry of ours in `folder` names `applicationPath` (as it stands, or as an Exec line
// quotes it).
bool HasEntryNaming(const char* folder, const char* applicationPath) {
  std::string quoted = QuotedExecArgument(applicationPath);
  quoted = quoted.substr(1, quoted.size() - 2);
  DIR* dir = opendir(folder);
  if (!dir)
    return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, "com.Orvanto.tarvel", 18) != 0)
      continue;
    char path[kPathSize];
    LLongString text;
    if (PathJoin(path, folder, entry->d_name, "") && ReadTextFile(path, text) &&
        (strstr(text.c_str(), applicationPath) || strstr(text.c_str(), quoted.c_str()))) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

void GetInstallApplicationsFolder(char (&out)[kPathSize]) {
  if (!GetUserApplicationsFolder(out))
    GetApplicationsFolder(out);
}

bool GetBundleVersion(const char* bundle, int* major, int* minor) {
  char path[kPathSize];
  if (!PathJoin(path, bundle, sys::kResourcesSubfolder, "") ||
      !PathJoin(path, std::string(path).c_str(), kPropertyListName, ""))
    return false;
  PropertyList list;
  LLongString version;
  if (!ReadPropertyListFile(&list, path) || !list.GetString(kBundleVersionKey, &version))
    return false;
  const char* text = version.c_str();
  if (text[0] == 'V') {
    const char* blank = strchr(text, ' ');
    text = blank ? blank + 1 : "";
  }
  char* end = nullptr;
  *major = int(strtol(text, &end, 10));
  *minor = (end && *end == '.') ? int(strtol(end + 1, nullptr, 10)) : 0;
  return true;
}

bool SelfInstallToApplications() {
  char source[kPathSize] = {};
  GetBundleFolderPath(source);
  char applications[kPathSize];
  char target[kPathSize];
  GetInstallApplicationsFolder(applications);
  if (!PathJoin(target, applications, kInstalledFolderName, ""))
    return false;
  if (IsFolder(target)) {
    int installedMajor = 0, installedMinor = 0, runningMajor = 0, runningMinor = 0;
    if (GetBundleVersion(target, &installedMajor, &installedMinor) &&
        GetBundleVersion(source, &runningMajor, &runningMinor) &&
        (installedMajor > runningMajor ||
         (installedMajor == runningMajor && installedMinor >= runningMinor))) {
      SetInstalledApplicationPath(target);
      return true;
    }
  }
  if (source[0] == 0) {
    SetInstalledApplicationPath(target);
    return true;
  }
  if (!FileExists(applications))
    (void)CreateFolderPath(applications);  // a failure shows in the copy
  if (CopyAsUser(source, target) && IsFolder(target)) {
    AddExecutableLink(target);
    SetInstalledApplicationPath(target);
    return true;
  }
  const int result = CopyAsAdministrator(source, target);
  if (result == kResultDone && IsFolder(target)) {
    AddExecutableLink(target);
    SetInstalledApplicationPath(target);
    return true;
  }
  char bundleName[kPathSize];
  (void)PathGetFileName(bundleName, source);  // shown only
  if (result == kResultCancelled)
    ShowInstallFailure(kAuthFailedTitle, kAuthFailedText, bundleName, applications);
  else
    ShowInstallFailure(kInstallFailedTitle, kInstallFailedText, bundleName, applications);
  return false;
}

int LaunchApplicationBundle(const char* path) {
  LDefaultWait wait;
  return LaunchApplication(&wait, path, "", true) == kResultDone ? kResultDone : kResultFailed;
}

int RelaunchApplication() {
  return LaunchApplicationBundle(InstalledApplicationPath());
}

void FixDockTile(const char* applicationPath) {
  char folder[kPathSize];
  char path[kPathSize];
  // Only a program folder of the installed layout gets an entry: a copy run from elsewhere (a
  // build tree, a system prefix) has its own.
  if (!applicationPath || !IsApplicationBundle(applicationPath) ||
      !GetLauncherEntriesFolder(folder) || HasEntryNaming(folder, applicationPath) ||
      !PathJoin(path, folder, kLauncherEntryName, ""))
    return;
  if (!FileExists(folder))
    (void)CreateFolderPath(folder);  // a failure shows in the write below
  char executable[kPathSize];
  if (!GetApplicationExecutable(executable, applicationPath))
    return;
  const std::string text =
      "[Desktop Entry]\nType=Application\nName=Tarvel\n"
      "Comment=Play dictations and type their transcripts\nExec=" +
      QuotedExecArgument(executable) +
      " %F\nIcon=tarvel\nTerminal=false\nCategories=AudioVideo;Audio;\n";
  ReplacementFile file;
  if (file.Create(path, kEntryMode) && WriteString(file.Fd(), text.c_str()))
    (void)file.Commit();  // a failed write leaves the menu as it was
}

bool SetDefaultAppForExtension(const char* extension) {
  const char* extensions[] = {extension};
  return sys::SetDefaultApplicationForExtensions(extensions, 1);
}
