/*
 * Opens a file in another of the maker's applications, installing that application first when it
 * is missing. LaunchSiblingApp tries a running copy over a local socket; failing that,
 * RunSiblingTask finds the application or has DownloadInstallOnDemandApp fetch it, then starts it
 * with a command line. A download passes through a fixed chain: fetch, digest check, unpacking
 * into a temporary folder, then a rename into place. Functions that return a result code treat
 * kResultFailed as a reason to try the next source, while other results that are not kResultDone
 * end the work and go back to the caller.
 */
#include "core/components/sibling_apps.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/components/component_install.h"
#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/maker_hosts.h"
#include "core/components/zip_extract.h"
#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"
#include "core/net/network_services.h"
#include "core/process/local_socket.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "core/system/application_launch.h"
#include "core/system/command_text.h"
#include "core/system/main_bundle.h"
#include "core/text/containers.h"
#include "core/text/text_routines.h"
#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kSiblingDownloadStatus[] = "Download install-on-demand";
constexpr char kUnpackTemplate[] = ".install.XXXXXX";
constexpr char kSettingsKey[] = "Settings";
constexpr char kRelatedInstalledName[] = "RelatedProgramsInstalled";
constexpr char kSoftwareKey[] = "Software";
constexpr char kInstalledByName[] = "InstalledBy";
constexpr char kInstallerSVarName[] = "InstallerSVar";

// The maker's products that this program hands work to. Only the audio editor is used.
constexpr ProductRow kProducts[] = {
    {kAudioEditorSibling, "AudioEditor", "audioeditor", "audioeditor"},
};

// A null or unknown name gives null, and the callers below then derive their answer from the name
// itself.
const ProductRow* FindProduct(const char* shortName) {
  for (const ProductRow& row : kProducts) {
    if (shortName && strcmp(row.shortName, shortName) == 0)
      return &row;
  }
  return nullptr;
}

// `out` must hold kPathSize bytes; a null text gives an empty one.
void LowerCaseCopy(char* out, const char* text) {
  CopyBounded(out, text ? text : "", kPathSize);
  ToLowerInPlace(out);
}

// Waits until the application answers on the channel or closes it.
class SiblingAnswerTask : public LProgressTask {
 public:
  SiblingAnswerTask(const char* title, int fd) : LProgressTask(title), fd_(fd) {}
  int Operation() override { return WaitFd(LPipePair{fd_, -1}); }

 private:
  // Borrowed: SendToRunningSiblingApp closes it after the task has ended.
  int fd_;
};

// The "Run" task: finds or installs the application and launches it.
class RunSiblingTask : public LProgressTask {
 public:
  RunSiblingTask(const char* title, const LaunchDescriptor& descriptor)
      : LProgressTask(title), descriptor_(descriptor) {}

  int Operation() override {
    const char* appName = FindProductAppName(descriptor_.name);
    char path[kPathSize];
    if (!GetApplicationsFolderPath(path, appName)) {
      const int result = DownloadInstallOnDemandApp(this, descriptor_);
      if (result != kResultDone)
        return result;
      // Looks again rather than relying on the result code, because the launch below needs the
      // path that this call fills in.
      if (!GetApplicationsFolderPath(path, appName))
        return kResultFailed;
    }
    SettingsRegistry::SetOtherAppUserString(appName, kSettingsKey, kRelatedInstalledName, "1");
    LLongString command;
    // Quoted, so a path with spaces stays one word of the command line. The arguments are added as
    // they are and must bring their own quotes.
    command.Format("\"%s\"", path);
    if (!descriptor_.arguments.IsEmpty())
      command.AppendFormat(" %s", descriptor_.arguments.c_str());
    return WaitForApplicationExit(this, ApplicationCommand{command.c_str(), descriptor_.flag != 0});
  }

 private:
  // A reference, so the descriptor must outlive the task.
  const LaunchDescriptor& descriptor_;
};

// Sends the whole record without blocking, waiting for room in rounds (see the header).
bool SendRecord(int fd, const uint8_t* record, size_t length) {
  LDefaultWait wait;
  // Shared by the whole record and not refilled on progress. Only rounds that time out use it up,
  // so a receiver that keeps reading is not cut off for being slow.
  int budget = kSiblingSendBudget;
  size_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would end
    // the program. MSG_DONTWAIT keeps the waiting in poll, where cancelling is noticed between
    // rounds.
    const ssize_t done = send(fd, record + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (done > 0) {
      // A send may take only part of the record; the next one continues at this offset.
      sent += size_t(done);
      continue;
    }
    if (done < 0 && errno == EINTR)
      continue;
    if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return false;
    pollfd watch = {fd, POLLOUT, 0};
    const int ready = poll(&watch, 1, kSiblingSendRoundMs);
    // Asked after every round, so cancelling takes effect after one round at the latest, even
    // while the socket has room.
    if (wait.IsCancelled())
      return false;
    // Any other outcome of poll goes back to send, which then either moves data or reports the
    // socket's error.
    if (ready == 0) {
      budget -= kSiblingSendBudgetStep;
      if (budget < kSiblingSendBudgetFloor)
        return false;
    }
  }
  return true;
}

}  // namespace

void LaunchDescriptor::InitEmpty(const char* shortName) {
  Init(shortName, "", "");
}

void LaunchDescriptor::Init(const char* shortName,
                            const char* argumentText,
                            const char* installerText) {
  // Init clears the flag, so a caller that wants one sets it afterwards, as LaunchSiblingApp does.
  flag = 0;
  name.Copy(shortName);
  arguments.Copy(argumentText);
  installer.Copy(installerText);
}

// For an unknown product the argument itself is returned, so the result lives only as long as the
// caller's text.
const char* FindProductAppName(const char* shortName) {
  const ProductRow* row = FindProduct(shortName);
  return row ? row->appName : shortName;
}

// `out` must hold kPathSize bytes. A product without a row uses its own name in lower case:
// "FooBar" gives "foobar".
void GetProductWebFolder(char* out, const char* shortName) {
  const ProductRow* row = FindProduct(shortName);
  if (row)
    CopyBounded(out, row->webFolder, kPathSize);
  else
    LowerCaseCopy(out, shortName);
}

void GetProductComponentId(char* out, const char* shortName) {
  const ProductRow* row = FindProduct(shortName);
  if (row)
    CopyBounded(out, row->componentId, kPathSize);
  else
    LowerCaseCopy(out, shortName);
}

bool IsSiblingImagePinned(const char* shortName) {
  char componentId[kPathSize];
  GetProductComponentId(componentId, shortName);
  LShortString archiveName;
  // Built just as in DownloadSiblingImage, so the answer concerns the very name whose digest is
  // checked after a download.
  archiveName.Format(kSiblingArchiveFormat, componentId);
  return ComponentManifest::IsArchivePinned(archiveName.c_str());
}

bool SendToRunningSiblingApp(LWindow* parent,
                             const char* appName,
                             const char* argumentText,
                             bool wait,
                             const char* windowTitle) {
  int fd = -1;
  LocalSocket::Connect(&fd, appName);
  // No connection means nobody listens under that name; false lets LaunchSiblingApp start the
  // application instead.
  if (fd < 0)
    return false;
  // The record has a fixed size and layout: the command in the first four bytes in this machine's
  // byte order, then the name and the arguments at their own offsets, each in a field of up to
  // kPathSize bytes.
  LArray<uint8_t> record(kSiblingRequestBytes);
  const uint32_t command = kSiblingRequestCommand;
  memcpy(record.data, &command, sizeof command);
  CopyBounded(reinterpret_cast<char*>(record.data + kSiblingRequestNameOffset), appName, kPathSize);
  CopyBounded(reinterpret_cast<char*>(record.data + kSiblingRequestArgumentsOffset), argumentText,
              kPathSize);
  bool ok = SendRecord(fd, record.data, kSiblingRequestBytes);
  if (ok && wait) {
    // With `wait` set, success also needs the answer task to finish with kResultDone; without it,
    // a fully sent record is enough.
    SiblingAnswerTask task(windowTitle ? windowTitle : "", fd);
    ok = task.RunModal(parent) == kResultDone;
  }
  close(fd);
  return ok;
}

bool LaunchSiblingApp(LWindow* parent, const char* filePath, uint8_t flag) {
  const char* appName = FindProductAppName(kAudioEditorSibling);
  char title[kPathSize];
  snprintf(title, sizeof title, kRunTitleFormat, appName);
  // Both must succeed. If the process runs but does not take the request, the launch below is
  // tried.
  if (IsProcessRunning(appName) &&
      SendToRunningSiblingApp(parent, appName, filePath, flag != 0, title)) {
    return true;
  }
  char argument[kPathSize];
  // Quoted for the command line only; the running application above gets the bare path in its own
  // field.
  snprintf(argument, sizeof argument, "\"%s\"", filePath ? filePath : "");
  LaunchDescriptor descriptor;
  descriptor.Init(kAudioEditorSibling, argument, "");
  descriptor.flag = flag;
  RunSiblingTask task(title, descriptor);
  return task.RunModal(parent) == kResultDone;
}

int DownloadInstallOnDemandApp(LProgressTask* task, const LaunchDescriptor& descriptor) {
  const char* appName = FindProductAppName(descriptor.name);
  task->SetStatusText(kSiblingDownloadStatus, 0);
  task->SetStatusText(appName, 1);
  char path[kPathSize];
  if (!GetApplicationsFolderPath(path, appName)) {
    const MakerHosts hosts = GetMakerHosts();
    // The web host comes first and the download host second, but only after a failure. A cancelled
    // download must not start again on the other host.
    int result = DownloadSiblingImage(task, hosts.web, descriptor);
    if (result == kResultFailed)
      result = DownloadSiblingImage(task, hosts.download, descriptor);
    if (result == kResultFailed) {
      // Shown once, after both hosts have failed.
      task->ErrorPrintf("%s", kDownloadFailedMessage);
      return kResultFailed;
    }
    if (result != kResultDone)
      return result;
  }
  // Also reached when the application was there already, so its installer is recorded without a
  // download. LaunchSiblingApp passes an empty installer and skips this.
  if (!descriptor.installer.IsEmpty() && GetApplicationsFolderPath(path, appName)) {
    SettingsRegistry::SetOtherAppUserString(appName, kSoftwareKey, kInstalledByName,
                                            descriptor.installer);
    LLongString decisions;
    SplitTest::ReadDecisions(decisions);
    if (!decisions.IsEmpty()) {
      SettingsRegistry::SetOtherAppUserString(appName, kSoftwareKey, kInstallerSVarName,
                                              decisions.c_str());
    }
  }
  return kResultDone;
}

int DownloadSiblingImage(LProgressTask* task,
                         const char* host,
                         const LaunchDescriptor& descriptor) {
  const char* appName = FindProductAppName(descriptor.name);
  char componentId[kPathSize];
  GetProductComponentId(componentId, descriptor.name);
  char webFolder[kPathSize];
  GetProductWebFolder(webFolder, descriptor.name);
  LShortString archiveName;
  archiveName.Format(kSiblingArchiveFormat, componentId);
  // Both names become parts of local paths, so they must be plain file names before anything is
  // joined or fetched.
  if (CheckFileName(archiveName) != kFileNameOk || CheckFileName(appName) != kFileNameOk)
    return kResultFailed;
  char downloads[kPathSize];
  char localArchive[kPathSize];
  if (!GetDownloadsFolderPath(downloads) || !PathJoin(localArchive, downloads, archiveName, ""))
    return kResultFailed;

  LLongString url;
  url.Format("%s%s%s", host, kSiblingComponentsPath, archiveName.c_str());
  NetworkServices& network = NetworkServices::Get();
  int result = network.DownloadUrlToFile(task, url.c_str(), localArchive, 0);
  // The second location on the same host is tried only when the transfer itself failed. A file
  // that arrives with the wrong digest goes straight to a failure, and the caller moves on to the
  // next host.
  if (result == kResultFailed) {
    url.Format("%s/%s/%s", host, webFolder, archiveName.c_str());
    result = network.DownloadUrlToFile(task, url.c_str(), localArchive, 0);
  }
  // Has to come before the extraction: nothing from the archive is unpacked until its digest is
  // found in the manifest.
  if (result == kResultDone && !ComponentManifest::CheckArchiveFile(archiveName, localArchive))
    result = kResultFailed;
  if (result != kResultDone) {
    unlink(localArchive);
    return result;
  }
  char applications[kPathSize];
  char unpacked[kPathSize];
  if (!GetUserApplicationsFolder(applications) ||
      !PathJoin(unpacked, applications, kUnpackTemplate, "")) {
    unlink(localArchive);
    return kResultFailed;
  }
  if (!FileExists(applications))
    (void)CreateFolderPath(applications);  // a failure shows when the folder is used
  // mkdtemp replaces the six X's in place, so from here on `unpacked` holds the real name, unique
  // to this run.
  if (!mkdtemp(unpacked)) {
    unlink(localArchive);
    return kResultFailed;
  }
  const bool extracted = ExtractZipToFolder(localArchive, unpacked);
  // The archive is not needed after unpacking and is removed whether or not that worked.
  unlink(localArchive);
  result = extracted ? InstallAppFromUnpackedArchive(task, unpacked, appName) : kResultFailed;
  (void)DeleteFolderTree(unpacked);  // clean-up: best effort
  return result;
}

int InstallAppFromUnpackedArchive(LProgressTask*, const char* unpackedFolder, const char* appName) {
  char source[kPathSize];
  // The archive must hold the application at its top level under exactly this name. This is
  // checked before the installed copy is touched.
  if (!PathJoin(source, unpackedFolder, appName, "") || !IsApplicationBundle(source))
    return kResultFailed;
  char applications[kPathSize];
  char target[kPathSize];
  if (!GetUserApplicationsFolder(applications) || !PathJoin(target, applications, appName, ""))
    return kResultFailed;
  struct stat info;
  // lstat sees a link itself, so a link under the application's name is unlinked and the folder it
  // points to is left alone.
  if (lstat(target, &info) == 0) {
    const bool removed =
        S_ISDIR(info.st_mode) ? DeleteFolderRecursive(target) : unlink(target) == 0;
    if (!removed)
      return kResultFailed;
  }
  // The old copy had to go first, since rename does not replace a folder that still has content.
  if (rename(source, target) != 0)
    return kResultFailed;
  ClearQuarantine(target);
  return kResultDone;
}
