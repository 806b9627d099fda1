#include "platform/crash/crash_signals.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// Every signal that ends the program by a fault of its own: a bad access, a bad instruction or
// operation, a breakpoint left in, a forbidden system call, or an abort (a library's failed
// assertion calls abort()).
constexpr int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// Room for the last work too (file writes through the C++ library, sanitizer frames included).
constexpr size_t kAlternateStackBytes = 256 * 1024;
constexpr int kBacktraceFrames = 64;
// The bounds of a crash's handling: reading the stack, and the report with the handler program's
// start; the last work has an alarm of its own (kLastWorkSeconds).
constexpr unsigned kBacktraceSeconds = 2;
constexpr unsigned kReportSeconds = 5;
constexpr size_t kPathBytes = 1024;
constexpr size_t kHeaderBytes = 4096;
// Room set aside in the report folder for the next report, so that a full disk (which is also
// what makes other writes of a failing run fail) still gets a whole report: there a report's
// writes fail and it stays empty. A report with its backtrace takes a few kilobytes.
constexpr off_t kReportReserveBytes = 64 * 1024;
// Each running process of the program sets its own room aside, "<name><pid>": a crash gives only
// its own room back, so the other processes keep theirs.
constexpr char kReserveName[] = ".next-report-";
// The stack on which the handler program's process runs until it replaces itself by execve.
constexpr size_t kSpawnStackBytes = 64 * 1024;
// How long a thread that crashes while another thread's crash is handled waits for that handling
// to end the process: the report, the handler program's start and the last work's alarm, with room
// for a loaded machine.
constexpr long kOtherCrashWaitSeconds = kReportSeconds + crash::kLastWorkSeconds + 22;

// Everything the handler needs, prepared at installation so that the handler only formats numbers
// and calls async-signal-safe functions.
struct Prepared {
  char folder[kPathBytes] = {};
  char reserve[kPathBytes + sizeof kReserveName + 24] = {};  // this process's set-aside file
  char prefix[64] = {};
  char header[kHeaderBytes] = {};  // the identity lines
  size_t headerLength = 0;
  long utcOffsetSeconds = 0;
  char program[kPathBytes] = {};
  char argument[64] = {};
  char* argv[3] = {};
  void (*lastWork)() = nullptr;
  void* spawnStack = nullptr;  // kSpawnStackBytes, mapped at installation
};

Prepared g_prepared;
// Where the handling goes on when the backtrace does not end within its bound.
sigjmp_buf g_backtraceCutShort;
std::atomic<bool> g_installed{false};
// The thread (kernel thread id) that handles the process's crash; 0 before any crash.
std::atomic<pid_t> g_handlingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "used in a signal handler");
thread_local void* t_ownStack = nullptr;

// A bounded text that signal handlers can fill: appends never run past the buffer.
struct SafeText {
  char* data;
  size_t size;
  size_t length = 0;

  void Add(const char* text) {
    while (*text && length + 1 < size)
      data[length++] = *text++;
    data[length] = 0;
  }
  void AddNumber(unsigned long long value, int minDigits) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 24);
    while (count < minDigits && count < 24)
      digits[count++] = '0';
    while (count > 0 && length + 1 < size)
      data[length++] = digits[--count];
    data[length] = 0;
  }
  void AddHex(uintptr_t value) {
    Add("0x");
    for (int shift = int(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
      const char text[2] = {"0123456789abcdef"[(value >> shift) & 0xF], 0};
      Add(text);
    }
  }
};

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, int* year, int* month, int* day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  *day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  *month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  *year = int(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
  }
  return "signal";
}

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t done = write(fd, bytes, length);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return;
    bytes += done;
    length -= size_t(done);
  }
}

// The timer that bounds the handling: SIGALRM aimed at the thread that handles the crash alone
// (alarm() would send it to the process, where any thread may take it and run the handling's
// jump on a stack that is not its own). Made by the handling thread, with system calls only.
int g_boundTimer = -1;

// Arms the bound to fire on this thread after `seconds`; 0 disarms it.
void ArmTheBound(unsigned seconds) {
  if (g_boundTimer < 0) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = pid_t(syscall(SYS_gettid));  // the C library names no field for it
    int timer = -1;
    if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) != 0) {
      alarm(seconds);  // no timer of its own: a bound for the process is better than none
      return;
    }
    g_boundTimer = timer;
  }
  itimerspec when{};
  when.it_value.tv_sec = time_t(seconds);
  syscall(SYS_timer_settime, g_boundTimer, 0, &when, nullptr);
}

void SetAlarmAction(void (*action)(int)) {
  struct sigaction alarmAction {};
  alarmAction.sa_handler = action;
  sigemptyset(&alarmAction.sa_mask);
  sigaction(SIGALRM, &alarmAction, nullptr);
}

// Bounds the crash's handling from its start: SIGALRM, unblocked and at its default action, ends
// the process after `seconds`, whatever the handling waits on.
void BoundTheHandling(unsigned seconds) {
  SetAlarmAction(SIG_DFL);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  ArmTheBound(seconds);
}

void OnBacktraceTimeout(int /*signal*/) {
  siglongjmp(g_backtraceCutShort, 1);
}

// The call stack, into the report. The unwinder and the symbol lookup take the loader's lock,
// which a crashed thread (or one stopped inside dlopen) may hold for ever: after
// kBacktraceSeconds the stack is given up and the handling goes on without it, so the handler
// program still starts.
void WriteBacktrace(int fd) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds a signal that comes from outside back until the thread leaves the C
  // library, which a thread waiting for the loader's lock never does: in that build the handling's
  // own bound ends the process instead.
  const bool canCutShort = false;
#else
  const bool canCutShort = true;
#endif
  if (canCutShort) {
    SetAlarmAction(OnBacktraceTimeout);
    ArmTheBound(kBacktraceSeconds);
  }
  if (sigsetjmp(g_backtraceCutShort, 1) == 0) {
    void* frames[kBacktraceFrames];
    const int count = backtrace(frames, kBacktraceFrames);
    backtrace_symbols_fd(frames, count, fd);
  } else {
    static constexpr char kCutShort[] = "(cut short: the stack could not be read)\n";
    WriteAll(fd, kCutShort, sizeof kCutShort - 1);
  }
  BoundTheHandling(kReportSeconds);
}

void WriteReport(int signal, const siginfo_t* info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_prepared.utcOffsetSeconds;
  long long days = local / 86400;
  long long secondOfDay = local % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  const int hour = int(secondOfDay / 3600);
  const int minute = int(secondOfDay / 60 % 60);
  const int second = int(secondOfDay % 60);

  char path[kPathBytes + 128];
  SafeText pathText{path, sizeof path};
  pathText.Add(g_prepared.folder);
  pathText.Add("/");
  char name[128];
  crash::FormatReportName(name, sizeof name, g_prepared.prefix, year, month, day, hour, minute,
                          second);
  pathText.Add(name);
  // The set-aside room is given back for the report, which is a file of its own: the crash
  // handler program takes a report as this crash's by the file's creation time.
  unlink(g_prepared.reserve);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  WriteAll(fd, g_prepared.header, g_prepared.headerLength);
  char lines[512];
  SafeText text{lines, sizeof lines};
  text.Add("Date/Time:       ");
  text.AddNumber(unsigned(year), 4);
  text.Add("-");
  text.AddNumber(unsigned(month), 2);
  text.Add("-");
  text.AddNumber(unsigned(day), 2);
  text.Add(" ");
  text.AddNumber(unsigned(hour), 2);
  text.Add(":");
  text.AddNumber(unsigned(minute), 2);
  text.Add(":");
  text.AddNumber(unsigned(second), 2);
  text.Add("\nSignal:          ");
  text.Add(SignalName(signal));
  text.Add(" (");
  text.AddNumber(unsigned(signal), 1);
  if (info && info->si_code <= 0) {  // sent by a process, not raised by a fault
    text.Add(") sent by process ");
    text.AddNumber(unsigned(info->si_pid), 1);
  } else {
    text.Add(") at ");
    text.AddHex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
  }
  text.Add("\n\nBacktrace:\n");
  WriteAll(fd, lines, text.length);
  WriteBacktrace(fd);
  close(fd);
}

// The handler program's process, on a stack of its own and sharing the crashed process's memory
// until execve replaces it: so it makes system calls only and touches no state of a library.
// Every signal is blocked when it starts; each one that has a handler gets its default action
// before the mask is cleared, so that a signal arriving before execve ends this process alone and
// never runs a handler of the crashed process on its memory. The handler program gets the
// standard streams and nothing else: no pipe, socket or lock of the crashed process stays open
// (and held) for as long as it runs; and no blocked signal: it must hear SIGTERM.
__attribute__((no_sanitize("address", "thread", "undefined"))) int RunHandlerProgram(void*) {
  // The kernel's own sigaction record (the C library's has another layout).
  struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    uint64_t mask;
  };
  for (long signal = 1; signal < NSIG; ++signal) {
    KernelSigaction current{};
    if (signal == SIGKILL || signal == SIGSTOP ||
        syscall(SYS_rt_sigaction, signal, nullptr, &current, sizeof(uint64_t)) != 0 ||
        current.handler == SIG_DFL || current.handler == SIG_IGN) {
      continue;
    }
    const KernelSigaction fallback{};
    syscall(SYS_rt_sigaction, signal, &fallback, nullptr, sizeof(uint64_t));
  }
  syscall(SYS_close_range, 3U, ~0U, 0U);
  const uint64_t none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  syscall(SYS_execve, g_prepared.argv[0], g_prepared.argv, environ);
  syscall(SYS_exit, 127);
  return 0;
}

// Starts the handler program without fork handlers, the allocator or a copy of the crashed
// process: a child on the stack set aside at installation, which this thread waits for until it
// has replaced itself by the program.
void StartHandlerProgram() {
  if (!g_prepared.argv[0] || !g_prepared.spawnStack)
    return;
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  char* stackTop = static_cast<char*>(g_prepared.spawnStack) + kSpawnStackBytes;
  (void)clone(RunHandlerProgram, stackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Runs the last work with an alarm armed at its default action, so a hang ends the process.
void RunLastWork() {
  if (!g_prepared.lastWork)
    return;
  BoundTheHandling(crash::kLastWorkSeconds);
  g_prepared.lastWork();
  ArmTheBound(0);
}

// A thread that crashes while another thread's crash is handled sleeps: that handling ends the
// process once its report is whole. Ending the process at once would cut the report short (a
// frame-threaded decoder's threads fault together, and a report of 0 bytes was seen). Should the
// handling hang, the wait ends and this thread's own signal ends the process.
void WaitForTheOtherCrashsHandling() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const time_t deadline = now.tv_sec + kOtherCrashWaitSeconds;
  while (now.tv_sec < deadline) {
    timespec step{0, 50 * 1000 * 1000};
    nanosleep(&step, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  }
}

void OnCrashSignal(int signal, siginfo_t* info, void* /*context*/) {
  const pid_t self = pid_t(syscall(SYS_gettid));
  pid_t handling = 0;
  if (g_handlingThread.compare_exchange_strong(handling, self)) {
    BoundTheHandling(kReportSeconds);
    WriteReport(signal, info);
    StartHandlerProgram();
    RunLastWork();
  } else if (handling != self) {
    WaitForTheOtherCrashsHandling();
  }
  // Else the handling itself crashed: the process ends by this signal.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered with the default action once the handler returns
}

// Removes the room that processes of the program which are gone set aside (a process ended by
// SIGKILL or a power cut removes nothing), and the one file of room that earlier versions shared.
void RemoveRoomOfEndedProcesses() {
  DIR* folder = opendir(g_prepared.folder);
  if (!folder)
    return;
  const size_t prefixLength = sizeof kReserveName - 1;
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    const bool shared = strcmp(name, ".next-report") == 0;
    if (!shared && strncmp(name, kReserveName, prefixLength) != 0)
      continue;
    if (!shared) {
      char* end = nullptr;
      const long pid = strtol(name + prefixLength, &end, 10);
      if (*end != 0 || pid <= 0 || pid == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH)
        continue;
    }
    (void)unlinkat(dirfd(folder), name, 0);
  }
  closedir(folder);
}

// Sets this process's room for its next report aside (kept when an earlier installation made it).
// Without it (no room even now) a report has only what room the disk has left.
void SetReportRoomAside() {
  RemoveRoomOfEndedProcesses();
  struct stat existing {};
  if (stat(g_prepared.reserve, &existing) == 0 && S_ISREG(existing.st_mode) &&
      existing.st_size >= kReportReserveBytes) {
    return;
  }
  const int fd = open(g_prepared.reserve, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const bool made = posix_fallocate(fd, 0, kReportReserveBytes) == 0;
  close(fd);
  if (!made)
    unlink(g_prepared.reserve);
}

bool Copy(char* out, size_t size, const char* text) {
  if (!text)
    text = "";
  const size_t length = strlen(text);
  if (length >= size)
    return false;
  memcpy(out, text, length + 1);
  return true;
}

bool PrepareHeader(const crash::ReportIdentity& identity) {
  SafeText header{g_prepared.header, sizeof g_prepared.header};
  const struct {
    const char* label;
    const char* value;
  } lines[] = {{"Process:         ", identity.process},
               {"Path:            ", identity.path},
               {"Identifier:      ", identity.identifier},
               {"Version:         ", identity.version}};
  for (const auto& line : lines) {
    header.Add(line.label);
    header.Add(line.value ? line.value : "");
    if (&line == &lines[0]) {
      header.Add(" [");
      header.AddNumber(unsigned(getpid()), 1);
      header.Add("]");
    }
    header.Add("\n");
  }
  g_prepared.headerLength = header.length;
  return header.length + 1 < header.size;
}

}  // namespace

namespace crash {

void FormatReportName(char* out,
                      size_t size,
                      const char* prefix,
                      int year,
                      int month,
                      int day,
                      int hour,
                      int minute,
                      int second) {
  SafeText name{out, size};
  name.Add(prefix);
  name.Add("_");
  name.AddNumber(unsigned(year), 4);
  name.Add("-");
  name.AddNumber(unsigned(month), 2);
  name.Add("-");
  name.AddNumber(unsigned(day), 2);
  name.Add("-");
  name.AddNumber(unsigned(hour), 2);
  name.AddNumber(unsigned(minute), 2);
  name.AddNumber(unsigned(second), 2);
  name.Add(".crash");
}

int InstallCrashHandler(const CrashHandlerSetup& setup) {
  if (!Copy(g_prepared.folder, sizeof g_prepared.folder, setup.reportFolder) ||
      !Copy(g_prepared.prefix, sizeof g_prepared.prefix, setup.reportPrefix) ||
      !Copy(g_prepared.program, sizeof g_prepared.program, setup.handlerProgram) ||
      !Copy(g_prepared.argument, sizeof g_prepared.argument, setup.handlerArgument) ||
      !PrepareHeader(setup.identity)) {
    return ENAMETOOLONG;
  }
  if (mkdir(g_prepared.folder, 0700) != 0 && errno != EEXIST)
    return errno;
  SafeText reserve{g_prepared.reserve, sizeof g_prepared.reserve};
  reserve.Add(g_prepared.folder);
  reserve.Add("/");
  reserve.Add(kReserveName);
  reserve.AddNumber(unsigned(getpid()), 1);
  SetReportRoomAside();
  // A report's date is local time; localtime is not safe in a signal handler, so the offset is
  // taken now.
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local))
    g_prepared.utcOffsetSeconds = local.tm_gmtoff;
  g_prepared.argv[0] = setup.handlerProgram ? g_prepared.program : nullptr;
  g_prepared.argv[1] = setup.handlerArgument ? g_prepared.argument : nullptr;
  g_prepared.argv[2] = nullptr;
  g_prepared.lastWork = setup.lastWork;
  // The first backtrace loads the unwinder, which must not happen inside the handler.
  void* warm[2];
  (void)backtrace(warm, 2);
  if (!g_prepared.spawnStack) {
    void* stack = mmap(nullptr, kSpawnStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
      return ENOMEM;
    g_prepared.spawnStack = stack;
  }
  if (!InstallAlternateStack())
    return ENOMEM;
  struct sigaction action {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kCaughtSignals) {
    if (sigaction(signal, &action, nullptr) != 0)
      return errno;
  }
  g_installed.store(true);
  return 0;
}

void RemoveCrashHandler() {
  if (!g_installed.exchange(false))
    return;
  unlink(g_prepared.reserve);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal : kCaughtSignals)
    sigaction(signal, &fallback, nullptr);
}

bool InstallAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return true;
  void* memory = mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED)
    return false;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, kAlternateStackBytes);
    return false;
  }
  t_ownStack = memory;
  return true;
}

void ReleaseAlternateStack() {
  if (!t_ownStack)
    return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  if (sigaltstack(&off, nullptr) == 0)
    munmap(t_ownStack, kAlternateStackBytes);
  t_ownStack = nullptr;
}

}  // namespace crash
