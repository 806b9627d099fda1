#pragma once

#include "core/files/path.h"

#include "core/threads/progress_task.h"
#include "core/threads/wait_interface.h"

class ScopedRestore;

class LWindow;

// Installing missing components on demand: the archive "<name>i.zip" is fetched from the maker's
// download host (then its web host; maker_hosts.h), checked against the digest pinned for it in the
// program (component_manifest.h) before anything of it is unpacked, unpacked into the components
// folder (zip_extract.h) and its version recorded. Installs of all processes are serialised by a
// System V semaphore whose undo flag frees it when a holder dies. Results: 0 done, 1 cancelled, 2
// failed. Paths are 260-byte buffers. Any thread; the download runs on the caller's thread.

inline constexpr char kInstallOnDemandTitle[] = "Install-on-Demand";
inline constexpr char kInstallLockName[] = "com.Orvanto.LProcessDownloadAndInstallComponent";
inline constexpr int kInstallLockKeySeed = 11223;
inline constexpr char kComponentDownloadPath[] = "/components/linux/";
inline constexpr char kComponentVersionPathFormat[] = "/versions/components/%s_linux.txt";
inline constexpr char kComponentVersionsSection[] = "ComponentVersions";
inline constexpr int kVersionReplyBytes = 2048;
inline constexpr int kVersionTimeoutMs = 25000;

// The install semaphore's key for `lockName`: 11223, then key * 32 + each character, in 32 bits.
int ComputeInstallLockKey(const char* lockName);
// Replaces the semaphore's name until the returned restorer puts back kInstallLockName, so that
// concurrent test runs do not share one lock.
ScopedRestore SetInstallLockNameForTesting(const char* lockName);
// The name in use.
const char* GetInstallLockName();

// A component to install and where its path goes.
struct InstallRequest {
  const char* name = nullptr;
  char (*path)[kPathSize] = nullptr;  // filled once the component is found; may be null
};

// The progress task that runs a locked install under a modal progress window.
class InstallOnDemandTask : public LProgressTask {
 public:
  explicit InstallOnDemandTask(InstallRequest* installRequest)
      : LProgressTask(kInstallOnDemandTitle), request(installRequest) {}

  // InstallComponentLocked with the task as wait interface; stored in `result`.
  int Run();
  [[nodiscard]] int Operation() override { return Run(); }

  int result = kResultFailed;
  InstallRequest* request;  // borrowed
};

// True when the component is present, installing it under the lock first when it is not. The
// caller's wait interface shows the progress.
[[nodiscard]] bool EnsureComponentInstalled(LWaitInterface* wait,
                                            const char* name,
                                            char (&out)[kPathSize]);
// The same under a modal "Install-on-Demand" progress task over `parent`.
[[nodiscard]] bool RunInstallOnDemand(const char* name, char (&out)[kPathSize], LWindow* parent);
// Takes the install lock, and downloads the component unless it is present by then.
[[nodiscard]] int InstallComponentLocked(LWaitInterface* wait, InstallRequest* request);
// Downloads and installs the component (host 1, then host 2 after a failure but not after a
// cancel); reports "Error downloading component %s" through `wait` on failure.
[[nodiscard]] int DownloadComponent(LWaitInterface* wait, const char* name);
// Checks the archive against the manifest, unpacks it into the components folder and puts the
// unpacked item in place under the component's file name. The zip is deleted when asked (also
// when it does not match the manifest).
[[nodiscard]] int InstallComponentArchive(const char* name, const char* zipPath, bool deleteZip);
// Copies a component file or folder from the program's resources into the components folder.
[[nodiscard]] int InstallComponentFile(const char* name, const char* sourceFile);
int InstallComponentFolder(const char* name, const char* sourceFolder);
// Fetches the published version of the component and stores it with "%.2f" under
// "ComponentVersions"/<name> in the all-users settings; nothing on failure.
void RecordComponentVersion(const char* name);
