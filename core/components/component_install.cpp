/*
 * Installs components that are not present yet. EnsureComponentInstalled and RunInstallOnDemand
 * first look for the component without locking, then go through InstallComponentLocked, which
 * looks again under the semaphore before downloading. DownloadComponent tries the hosts in turn,
 * and each fetched archive passes through InstallComponentArchive, so a bad archive counts as a
 * failure of that host. Success is judged by whether the component can be found afterwards.
 * InstallComponentFile and InstallComponentFolder copy local items and do not take the lock.
 */
#include "core/components/component_install.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/maker_hosts.h"
#include "core/components/zip_extract.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"
#include "core/net/network_services.h"
#include "core/settings/shared_settings.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/semaphore_guard.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"

namespace {

// Owner-only access: a process of another ordinary user cannot open an existing semaphore and gets
// -1 from OpenInstallLock.
constexpr int kLockMode = 0600;
constexpr char kArchiveFormat[] = "%si.zip";
constexpr char kZipExtension[] = ".zip";
constexpr char kDownloadStatus[] = "Download install-on-demand";
constexpr char kDownloadError[] = "Error downloading component %s";
constexpr char kVersionTag[] = "version=";
constexpr char kVersionFormat[] = "%.2f";
constexpr char kInstallerApp[] = "InstallComponent.app";
constexpr mode_t kDownloadedArchiveMode = 0600;

LShortString g_testLockName;
std::atomic<bool> g_useTestLockName{false};

// Opens the install semaphore, creating it (value 1) when it does not exist yet; -1 when there is
// none to be had.
int OpenInstallLock() {
  const key_t key = key_t(ComputeInstallLockKey(GetInstallLockName()));
  // IPC_EXCL singles out the creator, the only one allowed to set the value: setting 1 on an
  // existing semaphore would release a lock that someone holds. If setting it fails, the semaphore
  // is removed, since Linux creates it as 0 and later processes would wait on it forever.
  int id = semget(key, 1, IPC_CREAT | IPC_EXCL | kLockMode);
  if (id >= 0) {
    if (semctl(id, 0, SETVAL, 1) != 0) {
      semctl(id, 0, IPC_RMID);
      return -1;
    }
    return id;
  }
  if (errno != EEXIST)
    return -1;
  id = semget(key, 1, kLockMode);
  return id;
}

// Fetches "<name>i.zip" from `host` beside the components folder and installs it.
int DownloadFromHost(LWaitInterface* wait,
                     const char* host,
                     const char* name,
                     const char* archiveName,
                     const char* localArchive) {
  char url[kPathSize * 2];
  snprintf(url, sizeof url, "%s%s%s", host, kComponentDownloadPath, archiveName);
  const int result = NetworkServices::Get().DownloadUrlToFile(wait, url, localArchive, 0);
  // The code is passed on unchanged so that the caller can tell a cancel, which ends the attempt,
  // from a failure, which moves on to the next host.
  if (result != kResultDone) {
    unlink(localArchive);
    return result;
  }
  chmod(localArchive, kDownloadedArchiveMode);
  return InstallComponentArchive(name, localArchive, true);
}

// lstat does not follow links, so a symbolic link to a folder is not a folder here.
bool IsFolder(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Puts the unpacked item in place of whatever is at `target`.
bool ReplaceWithItem(const char* item, const char* target) {
  // Without this test, the removal below would delete the freshly unpacked item itself.
  if (strcmp(item, target) == 0)
    return true;
  // The old target goes first because rename cannot put a file over a folder, or a folder over a
  // file or a non-empty folder. A symbolic link is unlinked itself; what it points to stays.
  struct stat info;
  if (lstat(target, &info) == 0) {
    const bool removed =
        S_ISDIR(info.st_mode) ? DeleteFolderRecursive(target) : unlink(target) == 0;
    if (!removed)
      return false;
  }
  if (rename(item, target) == 0)
    return true;
  // rename cannot cross file systems (EXDEV). A file is then copied and the source removed; a
  // folder in that case is a failure.
  if (errno != EXDEV || IsFolder(item) || !CopyOrReplaceFile(item, target))
    return false;
  unlink(item);
  return true;
}

}  // namespace

// Unsigned arithmetic makes the overflow wrap. An empty or null name gives 11223, and "A" gives
// 11223 * 32 + 65 = 359201. Each step shifts by 5 bits, so a character followed by seven others
// has left the 32 bits: names that need different keys must differ within their last seven
// characters.
int ComputeInstallLockKey(const char* lockName) {
  uint32_t key = uint32_t(kInstallLockKeySeed);
  for (const char* c = lockName ? lockName : ""; *c; ++c)
    key = key * 32 + uint32_t(static_cast<unsigned char>(*c));
  return int(key);
}

ScopedRestore SetInstallLockNameForTesting(const char* lockName) {
  // Copied before the flag is set, so a thread that sees the flag also sees the full name.
  g_testLockName.Copy(lockName);
  g_useTestLockName.store(true);
  return ScopedRestore([] { g_useTestLockName.store(false); });
}

const char* GetInstallLockName() {
  return g_useTestLockName.load() ? g_testLockName.c_str() : kInstallLockName;
}

int InstallOnDemandTask::Run() {
  result = InstallComponentLocked(this, request);
  return result;
}

bool EnsureComponentInstalled(LWaitInterface* wait, const char* name, char (&out)[kPathSize]) {
  if (GetComponentPath(name, out))
    return true;
  // The lookup may have left text in the buffer; after a failed install the caller finds an empty
  // string.
  out[0] = 0;
  InstallRequest request{name, &out};
  return InstallComponentLocked(wait, &request) == kResultDone;
}

bool RunInstallOnDemand(const char* name, char (&out)[kPathSize], LWindow* parent) {
  if (GetComponentPath(name, out))
    return true;
  out[0] = 0;
  InstallRequest request{name, &out};
  InstallOnDemandTask task(&request);
  (void)task.RunModal(parent);  // the task keeps its result
  // `result` starts as failed, so a task whose operation never ran also yields false.
  return task.result == kResultDone;
}

int InstallComponentLocked(LWaitInterface* wait, InstallRequest* request) {
  LSemaphoreGuard lock(OpenInstallLock());
  lock.Acquire();
  char path[kPathSize];
  int result;
  if (GetComponentPath(request->name, path)) {
    result = kResultDone;  // another process installed it meanwhile
  } else {
    result = DownloadComponent(wait, request->name);
    // The lookup overrides the download's own result and fills `path` for the copy below. A failed
    // download still ends as done when the component is found; a cancel is kept as it is.
    if (result != kResultCancelled)
      result = GetComponentPath(request->name, path) ? kResultDone : kResultFailed;
  }
  if (result == kResultDone && request->path)
    memcpy(*request->path, path, sizeof path);
  lock.Release();
  return result;
}

int DownloadComponent(LWaitInterface* wait, const char* name) {
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;
  wait->SetStatusText(kDownloadStatus, 0);
  wait->SetStatusText(name ? name : "", 1);
  char path[kPathSize];
  // Repeats the locked caller's check for those who call this function directly.
  if (GetComponentPath(name, path))
    return kResultDone;
  char folder[kPathSize];
  // The name becomes part of a URL and of a local path, so it must be a plain file name first.
  if (!name || CheckFileName(name) != kFileNameOk || !GetComponentsFolder(folder))
    return kResultFailed;
  char archiveName[kPathSize];
  snprintf(archiveName, sizeof archiveName, kArchiveFormat, name);
  char localArchive[kPathSize];
  if (!PathJoin(localArchive, folder, archiveName, ""))
    return kResultFailed;
  const MakerHosts hosts = GetMakerHosts();
  int result = DownloadFromHost(wait, hosts.download, name, archiveName, localArchive);
  // A manifest mismatch or a failed unpack also arrives here as kResultFailed, so the second host
  // is tried for those too.
  if (result == kResultFailed)
    result = DownloadFromHost(wait, hosts.web, name, archiveName, localArchive);
  if (result != kResultDone) {
    if (result == kResultFailed) {
      char message[kPathSize * 2];
      snprintf(message, sizeof message, kDownloadError, name);
      wait->ReportMessage(message);
    }
    // An archive that matched the manifest but could not be unpacked is still on disk at this
    // point.
    unlink(localArchive);
    return result;
  }
  RecordComponentVersion(name);
  return kResultDone;
}

int InstallComponentArchive(const char* name, const char* zipPath, bool deleteZip) {
  char archiveName[kPathSize];
  // The manifest is consulted by the archive's file name, so the zip must still carry its
  // published name, such as "amrdec2i.zip".
  if (!PathGetFileName(archiveName, zipPath) ||
      !ComponentManifest::CheckArchiveFile(archiveName, zipPath)) {
    if (deleteZip)
      unlink(zipPath);
    return kResultFailed;
  }
  char folder[kPathSize];
  if (!GetComponentsFolder(folder) || !ExtractZipToFolder(zipPath, folder))
    return kResultFailed;
  if (deleteZip)
    unlink(zipPath);
  char fileName[kPathSize];
  GetComponentFileName(name, fileName);
  char target[kPathSize];
  if (!PathJoin(target, folder, fileName, ""))
    return kResultFailed;
  // The archive holds one item named like the archive without ".zip".
  char itemName[kPathSize];
  CopyBounded(itemName, archiveName, sizeof itemName);
  const size_t length = strlen(itemName);
  const size_t extensionLength = strlen(kZipExtension);
  // "amrdec2i.zip" has 12 characters and is cut at 12 - 4 = 8, leaving "amrdec2i". The length test
  // keeps the subtraction from wrapping and a bare ".zip" from becoming an empty name.
  if (length > extensionLength && strcmp(itemName + length - extensionLength, kZipExtension) == 0)
    itemName[length - extensionLength] = 0;
  char item[kPathSize];
  if (!PathJoin(item, folder, itemName, ""))
    return kResultFailed;
  struct stat info;
  // An item missing under that name is not an error by itself; the test of the target below
  // decides.
  if (lstat(item, &info) == 0 && !ReplaceWithItem(item, target))
    return kResultFailed;
  if (!FileExists(target))
    return kResultFailed;
  if (IsFolder(target)) {
    char installer[kPathSize];
    if (PathJoin(installer, target, kInstallerApp, "") && FileExists(installer))
      (void)DeleteFolderRecursive(installer);  // clean-up: best effort
  }
  return kResultDone;
}

int InstallComponentFile(const char* name, const char* sourceFile) {
  char folder[kPathSize];
  if (!name || CheckFileName(name) != kFileNameOk || !GetComponentsFolder(folder))
    return kResultFailed;
  char target[kPathSize];
  if (!PathJoin(target, folder, name, ""))
    return kResultFailed;
  (void)CopyOrReplaceFile(sourceFile, target);
  // The target's presence decides, not the copy's result, so a file that was already there also
  // counts as done.
  return FileExists(target) ? kResultDone : kResultFailed;
}

int InstallComponentFolder(const char* name, const char* sourceFolder) {
  char folder[kPathSize];
  if (!name || CheckFileName(name) != kFileNameOk || !GetComponentsFolder(folder))
    return kResultFailed;
  char target[kPathSize];
  if (!PathJoin(target, folder, name, ""))
    return kResultFailed;
  // The target is not removed here beforehand.
  CopyFolderTreeOverwrite(sourceFolder, target);
  return FileExists(target) ? kResultDone : kResultFailed;
}

// Uses its own wait object, so the caller's status text is left alone. During an on-demand install
// it runs while the lock is still held, and the time it takes adds to the wait of other processes.
void RecordComponentVersion(const char* name) {
  if (!name || CheckFileName(name) != kFileNameOk)
    return;
  char path[kPathSize];
  snprintf(path, sizeof path, kComponentVersionPathFormat, name);
  char url[kPathSize * 2];
  snprintf(url, sizeof url, "%s%s", GetMakerHosts().version, path);
  char reply[kVersionReplyBytes];
  LDefaultWait wait;
  if (NetworkServices::Get().HttpGetToBuffer(&wait, url, reply, sizeof reply, kVersionTimeoutMs) !=
      kResultDone) {
    return;
  }
  const char* version = strstr(reply, kVersionTag);
  if (!version)
    return;
  char value[64];
  // "version=3.5" is stored as "3.50". atof stops at the first character that does not fit a
  // number, so "1.2.3" becomes "1.20", and text without a number becomes "0.00".
  snprintf(value, sizeof value, kVersionFormat, atof(version + strlen(kVersionTag)));
  (void)SharedSettings::SetValue(kComponentVersionsSection, name, value);
}
