/*
 * Tells a run that was killed or crashed from one that closed cleanly by the lock file it leaves
 * behind. AskAboutLastRunCrash starts the check: TakeRunLockOrFindAbnormalEnd either makes the
 * file or examines the one it finds, and its answer decides whether the user is asked. The
 * descriptor in the process's record stands for ownership, so the clean close and the exit hook
 * can both go through CloseRunLockFile and the second call does nothing. The crash handler's
 * functions compare the same 16 marker bytes to tell which run a file belongs to.
 */
#include "app/crash/run_marker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/crash/bug_report.h"
#include "app/crash/crash_handler_process.h"
#include "app/crash/crash_reports.h"
#include "app/mainwindow/chrome/main_window.h"
#include "app/shell/program_arguments.h"
#include "core/files/app_folders.h"
#include "core/files/caches_folder.h"
#include "core/log/log.h"
#include "core/settings/settings_registry.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/crash/crash_report_reader.h"

namespace {

constexpr char kLastRunQuestion[] =
    "Did Tarvel hang or crash when last run?\r\n\r\nClick 'It Crashed' if Tarvel failed. Click "
    "'Something Else' if it was because of something else (a hard logoff for example) or if you "
    "did not notice anything wrong or don't remember.";
constexpr int kSecondQuestionPauseMs = 600;
constexpr int64_t kMarkerToleranceMs = 2000;
constexpr const char* kDumpMarkerPrefixes[] = {"Tarvel_IP_", "Tarvel_HM_"};
// When the newest crash report that a start named in the daily log was made (time() seconds).
constexpr char kLoggedCrashGroup[] = "Settings";
constexpr char kLoggedCrashKey[] = "LastLoggedCrashReportTime";

using CrashQuestionPath = char[kRunLockPathSize + sizeof kCrashQuestionSuffix];

struct Marker {
  int64_t seconds;
  uint64_t milliseconds;
};

Marker ReadMarker(const uint8_t (&bytes)[kRunMarkerBytes]) {
  Marker marker{};
  memcpy(&marker.seconds, bytes, 8);
  memcpy(&marker.milliseconds, bytes + 8, 8);
  return marker;
}

// Only the instance that made the file removes it at exit; a second instance, the crash handler
// and the one-job modes never hold it.
void CloseProcessRunLockAtExit() {
  CloseRunLockFile(ProcessRunLock());
}

bool BuildCrashQuestionPath(const char* lockPath, CrashQuestionPath& out) {
  const int length = snprintf(out, sizeof out, "%s%s", lockPath, kCrashQuestionSuffix);
  return length > 0 && size_t(length) < sizeof out;
}

// Whether a crash handler asks about the run of `marker` now: it holds the question file locked,
// with that marker in it. A file that nobody holds is a handler's that ended without its answer.
bool CrashHandlerAsksAbout(const char* lockPath, const uint8_t (&marker)[kRunMarkerBytes]) {
  CrashQuestionPath path;
  if (!BuildCrashQuestionPath(lockPath, path))
    return false;
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0)
    return false;
  uint8_t stored[kRunMarkerBytes];
  // The order matters: a shared lock that succeeds means nobody is asking. flock is advisory, so
  // the contents can be read while the handler holds its exclusive lock.
  const bool asks = flock(file, LOCK_SH | LOCK_NB) != 0 &&
                    ::read(file, stored, sizeof stored) == ssize_t(sizeof stored) &&
                    memcmp(stored, marker, sizeof stored) == 0;
  close(file);
  return asks;
}

// Makes the lock file, locked, with the marker of now in it; false when it exists already.
bool TakeFreeRunLock(RunLockRecord& record, const uint8_t (&now)[kRunMarkerBytes]) {
  // O_EXCL makes the creation the decision: of two starts at the same moment only one gets the
  // file, the other sees it exist.
  const int made =
      open(record.path, O_CREAT | O_EXCL | O_TRUNC | O_RDWR | O_NONBLOCK | O_CLOEXEC, 0600);
  if (made < 0)
    return false;
  // The lock can fail when another process took it first. True still goes back, so nothing is
  // asked, but the descriptor stays -1 and this process will not remove the file.
  if (flock(made, LOCK_EX | LOCK_NB) != 0) {
    close(made);
    return true;
  }
  // Held even when the marker cannot be written: it still tells a second instance that this one
  // runs.
  (void)!write(made, now, sizeof now);
  // Covers exit() and quick_exit(), once per process. A fatal signal or _exit runs neither hook,
  // so the file stays for the next start to find.
  static bool exitHookSet = false;
  if (!exitHookSet) {
    exitHookSet = true;
    atexit(CloseProcessRunLockAtExit);
    at_quick_exit(CloseProcessRunLockAtExit);
  }
  record.descriptor = made;
  return true;
}

}  // namespace

bool BuildRunLockPath(char (&out)[kRunLockPathSize]) {
  out[0] = 0;
  const char* user = getenv("LOGNAME");
  if (!user || !*user)
    user = getenv("USER");
  char caches[kPathSize];
  if (!GetCachesFolder(caches))
    return false;
  const int length = snprintf(out, sizeof out, "%s/%s%s", caches, kRunLockPrefix, user ? user : "");
  // snprintf leaves a cut but non-empty path when it does not fit, so the path is emptied: callers
  // take an empty path as none. A slash in the user name would move the file into another folder.
  if (length < 0 || size_t(length) >= sizeof out || strchr(user ? user : "", '/')) {
    out[0] = 0;
    return false;
  }
  return true;
}

RunLockRecord& ProcessRunLock() {
  static RunLockRecord record;
  if (!record.path[0])
    (void)BuildRunLockPath(record.path);
  return record;
}

void MakeRunMarker(int64_t seconds, int64_t microseconds, uint8_t (&out)[kRunMarkerBytes]) {
  // The product wraps at 2^32: 1700000000 s and 250000 us give 1700000000250 modulo 4294967296,
  // which is 3487918330.
  const uint64_t ms = uint32_t(uint32_t(seconds) * 1000u + uint32_t(microseconds / 1000));
  memcpy(out, &seconds, 8);
  memcpy(out + 8, &ms, 8);
}

bool TakeRunLockOrFindAbnormalEnd(RunLockRecord& record) {
  timeval clock{};
  gettimeofday(&clock, nullptr);
  uint8_t nowBytes[kRunMarkerBytes];
  MakeRunMarker(clock.tv_sec, clock.tv_usec, nowBytes);
  const Marker now = ReadMarker(nowBytes);
  // flock belongs to each open of a file, so a lock still held here from an earlier call would
  // make this process look like another instance below.
  if (record.descriptor >= 0) {
    close(record.descriptor);
    record.descriptor = -1;
  }
  if (!record.path[0] || TakeFreeRunLock(record, nowBytes))
    return false;
  const int left = open(record.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (left < 0)
    return false;
  if (flock(left, LOCK_SH | LOCK_NB) != 0) {  // another instance runs
    close(left);
    return false;
  }
  uint8_t marker[kRunMarkerBytes] = {};
  const bool read = ::read(left, marker, sizeof marker) == ssize_t(sizeof marker);
  close(left);
  // Removed before the marker is judged, so a start asks about one abnormal end at most once, and
  // a short or unfitting file does not come back.
  unlink(record.path);
  if (!read)
    return false;
  // The path is free after the unlink, so this run can put its own marker there. The ways out
  // below make no new file, and the run goes on without one.
  if (CrashHandlerAsksAbout(record.path, marker)) {
    (void)TakeFreeRunLock(record, nowBytes);
    return false;
  }
  const Marker stored = ReadMarker(marker);
  // Stored 1000 s and 1000250 ms against now 1010 s and 1010900 ms: expected is 1000250 + 10000 =
  // 1010250, the difference 650, so the start asks. A difference of exactly 2000 either way does
  // not.
  const int64_t expected =
      int64_t(stored.milliseconds) + (now.seconds - stored.seconds) * int64_t(1000);
  const int64_t difference = int64_t(now.milliseconds) - expected;
  return difference > -kMarkerToleranceMs && difference < kMarkerToleranceMs;
}

bool ReadRunMarkerFile(const char* path, uint8_t (&out)[kRunMarkerBytes]) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0)
    return false;
  const bool read = ::read(file, out, sizeof out) == ssize_t(sizeof out);
  close(file);
  return read;
}

void ForgetAnsweredAbnormalEnd(const char* path, const uint8_t (&crashedRun)[kRunMarkerBytes]) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0)
    return;
  // Locked while it is read and removed: a file that a running instance holds is that one's.
  uint8_t stored[kRunMarkerBytes];
  if (flock(file, LOCK_EX | LOCK_NB) == 0 &&
      ::read(file, stored, sizeof stored) == ssize_t(sizeof stored) &&
      memcmp(stored, crashedRun, sizeof stored) == 0)
    unlink(path);
  close(file);
}

CrashQuestionClaim::CrashQuestionClaim(const char* lockPath,
                                       const uint8_t (&crashedRun)[kRunMarkerBytes]) {
  if (!BuildCrashQuestionPath(lockPath, path_))
    return;
  // No O_TRUNC: another handler may hold this file, so it is emptied only once the lock is won.
  const int file = open(path_, O_CREAT | O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0)
    return;
  if (flock(file, LOCK_EX | LOCK_NB) != 0 || ftruncate(file, 0) != 0 ||
      write(file, crashedRun, sizeof crashedRun) != ssize_t(sizeof crashedRun)) {
    close(file);
    return;
  }
  descriptor_ = file;
}

void CrashQuestionClaim::Release() {
  if (descriptor_ < 0)
    return;
  // Unlinked while still locked, so no other handler can claim the file between the two steps and
  // then lose it.
  unlink(path_);
  close(descriptor_);
  descriptor_ = -1;
}

void AskAboutLastRunCrash(LMainWindow& window) {
  LogNewCrashReport();
  if (!TakeRunLockOrFindAbnormalEnd(ProcessRunLock()))
    return;
  appkit::View* owner = window.GetView();
  if (!LMessageBox::ShowWithButtons(owner, kLastRunQuestion, kAbnormalTerminationCaption,
                                    "It Crashed", "Something Else")) {
    return;
  }
  PauseForCrashHandling(kSecondQuestionPauseMs);
  if (ShowAbnormalTerminationBox(owner))
    SendBugReport(true, &window);
}

void LogNewCrashReport() {
  char report[kPathSize];
  if (!FindNewestCrashReport(report))
    return;
  const long long made = crash::ReportCreationTime(report);
  char logged[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kLoggedCrashGroup, kLoggedCrashKey, "0", logged);
  // Not newer means already logged: with 100 stored, a report of 100 or 99 is passed over, while
  // 101 is logged and stored.
  if (made <= atoll(logged))
    return;
  Log::Printf("The last run ended abnormally; its crash report is %s", report);
  char value[32];
  snprintf(value, sizeof value, "%lld", made);
  SettingsRegistry::SetUserString(kLoggedCrashGroup, kLoggedCrashKey, value);
}

void CloseRunLockFile(RunLockRecord& record) {
  if (record.descriptor < 0)
    return;
  close(record.descriptor);
  record.descriptor = -1;
  unlink(record.path);
}

void ClearRunMarkers() {
  // Comes first so that a missing support folder costs only the removal of the .dmp files, not the
  // release of the lock.
  CloseRunLockFile(ProcessRunLock());
  char support[kPathSize];
  if (!GetAppSupportFolder(support))
    return;
  for (const char* prefix : kDumpMarkerPrefixes) {
    char path[kPathSize + 64];
    snprintf(path, sizeof path, "%s/%s%s.dmp", support, prefix, ProgramVersion());
    unlink(path);
  }
}
