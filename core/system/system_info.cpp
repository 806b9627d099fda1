#include "core/system/system_info.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>

#include "core/files/path.h"
#include "core/system/os_version.h"
#include "core/text/short_string.h"
#include "platform/system/workspace.h"

namespace {

// The first version that asks the user before another program may be controlled: 10.14.
constexpr uint8_t kTrustPromptMajor = 10;
constexpr uint8_t kTrustPromptMinor = 14;

// Reads the first line of the small file `name` in `folder` into `out` (kPathSize bytes); false
// when it is missing or empty.
bool ReadAttribute(const char* folder, const char* name, char* out) {
  char path[kPathSize];
  if (!PathJoin(path, folder, name, ""))
    return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const ssize_t got = read(fd, out, kPathSize - 1);
  close(fd);
  if (got <= 0)
    return false;
  out[got] = 0;
  out[strcspn(out, "\r\n")] = 0;
  return out[0] != 0;
}

bool HasAttribute(const char* folder, const char* name) {
  char path[kPathSize];
  return PathJoin(path, folder, name, "") && access(path, F_OK) == 0;
}

}  // namespace

bool IsAccessibilityTrusted() {
  uint8_t major = 0, minor = 0;
  GetMacOSVersion(&major, &minor, nullptr);
  if (major < kTrustPromptMajor || (major == kTrustPromptMajor && minor < kTrustPromptMinor))
    return true;
  return IsAccessibilityTrustedPrompt();
}

bool IsAccessibilityTrustedPrompt() {
  return sys::IsProcessTrusted();
}

void GetIoDeviceProductName(char* out, const char* deviceFolder) {
  out[0] = 0;
  if (!deviceFolder || !deviceFolder[0])
    return;
  char folder[kPathSize];
  CopyBounded(folder, deviceFolder, sizeof folder);
  size_t length = strlen(folder);
  while (length > 1 && folder[length - 1] == '/')
    folder[--length] = 0;
  const char* property = nullptr;
  if (HasAttribute(folder, kUsbDeviceMarkerFile))
    property = kUsbProductFile;
  else if (HasAttribute(folder, kFireWireUnitMarkerFile))
    property = kFireWireProductFile;
  if (property && ReadAttribute(folder, property, out))
    return;
  char name[kPathSize];
  (void)PathGetFileName(name, folder);  // a name to show, not a path: a cut one still reads
  CopyBounded(out, name, kPathSize);
}

bool GetSystemMailSettings(char* smtpHost, char* mailAccount) {
  if (smtpHost)
    smtpHost[0] = 0;
  if (mailAccount)
    mailAccount[0] = 0;
  return false;
}

int UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}
