#include "core/log/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/app_data_folders.h"
#include "core/files/file_lock.h"
#include "core/files/write_string.h"
#include "core/text/long_string.h"
#include "platform/system/reachability.h"

namespace {

// Log files are the user's own: nobody else may read them.
constexpr mode_t kLogFileMode = 0600;
// Room for a formatted message and its NUL.
constexpr size_t kMessageBufferSize = Log::kMaxMessageBytes + 1;

int DateKey(const struct tm& date) {
  return (date.tm_year + 1900) * 10000 + (date.tm_mon + 1) * 100 + date.tm_mday;
}

void CloseProgramLogAtExit() {
  Log::Get().Close();
}

}  // namespace

Log::Log() {
  if (!MakeAppDataSubfolder("Logs", folder))
    folder[0] = 0;  // no log files
  open = true;
}

Log::~Log() {
  Close();
}

Log& Log::Get() {
  // Made on first use, so that the folder comes from the environment the program runs with, and
  // never destroyed: a thread may still log while the program exits, and then finds it closed.
  static Log* const instance = [] {
    Log* log = new Log;
    atexit(CloseProgramLogAtExit);
    at_quick_exit(CloseProgramLogAtExit);
    return log;
  }();
  return *instance;
}

void Log::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Get().VPrintf(format, args);
  va_end(args);
}

void Log::VPrintf(const char* format, va_list args) {
  char message[kMessageBufferSize];
  if (vsnprintf(message, sizeof message, format ? format : "", args) < 0)
    return;
  if (open)
    Write(message);
}

void Log::Write(const char* text) {
  if (!open || !text || !text[0])
    return;
  const time_t now = clock_ ? clock_() : time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local))
    return;

  const int dateKey = DateKey(local);
  if (day.exchange(dateKey) != dateKey) {
    LAutoLock hold(lock);
    if (fd >= 0)
      close(fd);
    fd = -1;
  }

  char stamp[16];
  snprintf(stamp, sizeof stamp, "%.2d:%.2d:%.2d ", local.tm_hour, local.tm_min, local.tm_sec);
  LLongString line;
  (void)line.Reserve(strlen(stamp) + strlen(text) + 3);  // a hint: Append grows it otherwise
  line.Append(stamp);
  line.Append(text);
  line.Append("\r\n");

  LAutoLock hold(lock);
  if (!open)
    return;
  if (fd < 0)
    OpenDayFile(local);
  if (fd >= 0)
    (void)WriteString(fd, line.c_str());  // the log has nowhere to report its own failure
}

void Log::OpenDayFile(const struct tm& date) {
  char name[64];
  snprintf(name, sizeof name, "%.4d-%.2d-%.2d Tarvel%s Log.txt", date.tm_year + 1900,
           date.tm_mon + 1, date.tm_mday, "");
  char path[kPathSize];
  if (!folder[0] || !PathJoin(path, folder, name, ""))
    return;  // no folder, or a cut path that would name another file
  if (access(folder, F_OK) != 0 && !sys::IsPathReachable(folder))
    (void)CreateFolderPath(folder);  // a failure shows when the folder is used

  if (fd >= 0)
    close(fd);
  fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, kLogFileMode);
  if (fd < 0)
    return;
  if (FlockWithRetry(fd, LOCK_EX | LOCK_NB, kLockTimeoutMs) != 0 || lseek(fd, 0, SEEK_END) < 0) {
    close(fd);
    fd = -1;
  }
}

void Log::SetFolderForTesting(const char* path) {
  LAutoLock hold(lock);
  if (fd >= 0)
    close(fd);
  fd = -1;
  snprintf(folder, sizeof folder, "%s", path ? path : "");
}

void Log::Close() {
  open = false;
  LAutoLock hold(lock);
  if (fd >= 0)
    close(fd);
  fd = -1;
}
