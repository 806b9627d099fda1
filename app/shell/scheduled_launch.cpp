/*
 * Turns a schedule into a property list, writes it to the LaunchAgents folder and has launchctl
 * load it. CreateSchedule runs these steps in order: BuildPlist, WritePlist (which uses
 * FormatPlist), then Load. Load and Unload run the tool at once, unless the scheduled-launch flag
 * is set; then they post the path to the main loop, which fills two process-wide lists and
 * registers a termination observer. At termination RunDeferredCommands writes both lists into a
 * shell script and starts the program again to run it. RemoveSchedule finds the file again through
 * the label made from the job name.
 */
#include "app/shell/scheduled_launch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/shell/program_arguments.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "core/files/app_data_folders.h"
#include "core/files/caches_folder.h"
#include "core/files/fd_io.h"
#include "core/files/file_system.h"
#include "core/files/replacement_file.h"
#include "core/log/log.h"
#include "core/text/long_string.h"
#include "core/xml/xml_text.h"
#include "platform/appkit/application.h"
#include "platform/appkit/notification_center.h"
#include "platform/launch/launchctl.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/system/spawn.h"

namespace {

constexpr mode_t kAgentsFolderMode = 0700;
constexpr mode_t kAgentFileMode = 0644;
constexpr mode_t kScriptMode = 0700;
constexpr char kPlistExtension[] = ".plist";
constexpr char kLaunchctlName[] = "launchctl";
constexpr char kScriptMode_Argument[] = "-call_launchctl_script";
constexpr int kWeekdays = 7;

// The deferred commands of a scheduled-launch process.
struct DeferredCommands {
  // Also holds each path queued for loading, so the script unloads an agent before it loads it
  // again, as a direct Load does.
  std::vector<std::string> unloads;
  std::vector<std::string> loads;
  // Set once the termination observer is registered and not reset afterwards, so that the commands
  // run once at termination.
  bool observing = false;
};

DeferredCommands& Deferred() {
  static DeferredCommands* commands = new DeferredCommands;  // lives until the process exits
  return *commands;
}

// Keeps the order of the first requests; a path that is already listed stays where it is.
void AddOnce(std::vector<std::string>* list, const std::string& path) {
  if (std::find(list->begin(), list->end(), path) == list->end())
    list->push_back(path);
}

void ObserveTerminationOnce() {
  DeferredCommands& deferred = Deferred();
  if (deferred.observing)
    return;
  deferred.observing = true;
  appkit::NotificationCenter::Default().AddObserver(
      appkit::kApplicationWillTerminateNotification, nullptr,
      [](const appkit::Notification&) { ScheduledLaunch::RunDeferredCommands(); });
}

// Queues the path for the termination's lists; `load` puts it in both.
void Defer(const char* path, bool load) {
  // The task runs later, when the caller's path buffer may be gone, so it captures its own copy.
  const std::string copy = path;
  runloop::Main().Post([copy, load] {
    // The lists change only when the main loop runs the task, not when Load or Unload returns.
    AddOnce(&Deferred().unloads, copy);
    if (load)
      AddOnce(&Deferred().loads, copy);
    ObserveTerminationOnce();
  });
}

void AppendEscaped(std::string* out, const std::string& text) {
  LLongString escaped;
  XmlEscapeText(&escaped, text.c_str());
  escaped.Terminate();
  *out += escaped.c_str();
}

void AppendCalendarEntry(std::string* out,
                         const ScheduledLaunch::CalendarEntry& entry,
                         const char* indent) {
  *out += indent;
  *out += "<dict>\n";
  const struct {
    const char* key;
    int value;
  } fields[] = {{"Month", entry.month},
                {"Day", entry.day},
                {"Weekday", entry.weekday},
                {"Hour", entry.hour},
                {"Minute", entry.minute}};
  for (const auto& field : fields) {
    // Only negative values mean absent: 0 is a real value for midnight's hour, for a full hour's
    // minute and for Sunday.
    if (field.value < 0)
      continue;
    // Large enough for the callers here: with a two-tab indent, "Weekday" and an 11-character
    // number the text is 56 characters.
    char line[96];
    std::snprintf(line, sizeof line, "%s\t<key>%s</key>\n%s\t<integer>%d</integer>\n", indent,
                  field.key, indent, field.value);
    *out += line;
  }
  *out += indent;
  *out += "</dict>\n";
}

bool PathExists(const char* path) {
  // The test for an empty path lets callers pass on the empty result of a failed step.
  return path[0] != 0 && access(path, F_OK) == 0;
}

// The label of a job, or empty when it does not fit.
std::string LabelOf(const char* job) {
  char label[kPathSize];
  const int length = std::snprintf(label, sizeof label, ScheduledLaunch::kLabelFormat, job);
  // snprintf returns the length the whole label needs, so a cut label is noticed and refused; two
  // long job names could otherwise end up with the same label and file.
  return length > 0 && static_cast<size_t>(length) < sizeof label ? label : "";
}

}  // namespace

bool GetLaunchAgentsFolder(char (&out)[kPathSize]) {
  if (PathJoin(out, "", launch::LaunchAgentsFolder().c_str(), "") && out[0])
    return true;
  out[0] = 0;
  return false;
}

bool GetLaunchctlPath(char (&out)[kPathSize]) {
  char executable[kPathSize];
  char folder[kPathSize];
  if (sys::GetExecutablePath(executable, sizeof executable) && PathGetFolder(folder, executable) &&
      PathJoin(out, folder, kLaunchctlName, ""))
    return true;
  // A failed step may have left part of a path here, so the result is emptied.
  out[0] = 0;
  return false;
}

int RunLaunchctl(const std::vector<const char*>& arguments) {
  char tool[kPathSize];
  if (!GetLaunchctlPath(tool))
    return -1;
  // The tool's path is argv[0] and the list must end with a null pointer. No shell is involved, so
  // paths with spaces or quotes need no quoting here.
  std::vector<const char*> argv = {tool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (!sys::SpawnProcess(argv.data(), &pid))
    return -1;
  return sys::WaitForProcessExit(pid);
}

std::string QuoteForShell(const char* text) {
  std::string quoted = "'";
  for (const char* p = text; *p; ++p) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new quote opened: it's becomes 'it'\''s'.
    if (*p == '\'')
      quoted += "'\\''";
    else
      quoted += *p;
  }
  return quoted + "'";
}

ScheduledLaunch::AgentPlist ScheduledLaunch::BuildPlist(const Schedule& schedule,
                                                        const char* job,
                                                        const char* program,
                                                        const char* extraArgument,
                                                        time_t when) {
  AgentPlist plist;
  plist.label = LabelOf(job);
  plist.programArguments = {program, kScheduledLaunchArgument};
  if (extraArgument && extraArgument[0])
    plist.programArguments.push_back(extraArgument);
  tm local{};
  localtime_r(&when, &local);
  // Daily is tested first and wins when weekly is set too. Only the hour and minute of `when`
  // count here and in the weekly case; the date is used in the last case alone.
  if (schedule.daily) {
    plist.calendar.push_back(CalendarEntry{.hour = local.tm_hour, .minute = local.tm_min});
  } else if (schedule.weekly) {
    plist.calendarArray = true;
    // Adds one entry for each set bit: 0x41 has bits 0 and 6 and gives Sunday and Saturday. With
    // no bit set the calendar stays empty, and FormatPlist then leaves out the start times
    // altogether.
    for (int day = 0; day < kWeekdays; ++day)
      if (schedule.weekdays & (1u << day))
        plist.calendar.push_back(
            CalendarEntry{.weekday = day, .hour = local.tm_hour, .minute = local.tm_min});
  } else {
    // tm_mon counts from 0, so December's 11 is written as month 12; tm_mday already counts from
    // 1.
    plist.calendar.push_back(CalendarEntry{.month = local.tm_mon + 1,
                                           .day = local.tm_mday,
                                           .hour = local.tm_hour,
                                           .minute = local.tm_min});
  }
  return plist;
}

std::string ScheduledLaunch::FormatPlist(const AgentPlist& plist) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n\t<key>Label</key>\n\t<string>";
  // The label and the arguments are free text and must be escaped, or an argument such as <&>
  // would break the XML.
  AppendEscaped(&text, plist.label);
  text += "</string>\n\t<key>ProgramArguments</key>\n\t<array>\n";
  for (const std::string& argument : plist.programArguments) {
    text += "\t\t<string>";
    AppendEscaped(&text, argument);
    text += "</string>\n";
  }
  text += "\t</array>\n";
  if (!plist.calendar.empty()) {
    text += "\t<key>StartCalendarInterval</key>\n";
    if (plist.calendarArray) {
      text += "\t<array>\n";
      for (const CalendarEntry& entry : plist.calendar)
        AppendCalendarEntry(&text, entry, "\t\t");
      text += "\t</array>\n";
    } else {
      // Without calendarArray only the first entry is written; BuildPlist makes just one in those
      // cases.
      AppendCalendarEntry(&text, plist.calendar.front(), "\t");
    }
  }
  return text + "</dict>\n</plist>\n";
}

bool ScheduledLaunch::CreateSchedule(const Schedule& schedule,
                                     const char* job,
                                     const char* program,
                                     const char* extraArgument,
                                     time_t when) {
  char path[kPathSize];
  // When writing fails, Load gets an empty path and returns before its log line; only a failed
  // launchctl load is logged by Load.
  if (!WritePlist(BuildPlist(schedule, job, program, extraArgument, when), path))
    path[0] = 0;
  (void)Load(path);  // an empty path fails the existence test
  return true;
}

bool ScheduledLaunch::WritePlist(const AgentPlist& plist, char (&out)[kPathSize]) {
  out[0] = 0;
  char folder[kPathSize];
  char path[kPathSize];
  if (plist.label.empty() || !GetLaunchAgentsFolder(folder) ||
      !PathJoin(path, folder, plist.label.c_str(), kPlistExtension))
    return false;
  // The mode is set only on a folder made here; one that exists keeps its own.
  if (!PathExists(folder)) {
    (void)CreateFolderPath(folder);
    (void)chmod(folder, kAgentsFolderMode);
  }
  const std::string text = FormatPlist(plist);
  ReplacementFile file;
  if (!file.Create(path, kAgentFileMode) || !WriteFully(file.Fd(), text.data(), text.size()) ||
      !file.Commit())
    return false;
  // The path is handed out only after Commit has succeeded, so a non-empty result stands for a
  // completely written file.
  std::snprintf(out, sizeof out, "%s", path);
  return true;
}

bool ScheduledLaunch::Load(const char* path) {
  if (!PathExists(path))
    return false;
  if (ScheduledLaunchFlag()) {
    Defer(path, true);
    return true;
  }
  (void)Unload(path);
  // This point is reached only with the scheduled-launch flag clear, so the unload before it ran
  // at once. Its failure does not matter, as a new agent is not loaded yet. A status of -1, when
  // the tool could not be run, ends in the log line below like any other failure.
  const int status = RunLaunchctl({"load", "-Fw", path});
  if (status == 0)
    return true;
  // Nothing else tells anybody that the start will not happen.
  Log::Printf(
      "The scheduled start %s was not set up (launchctl load ended with status %d): starts at set "
      "times go through a systemd user timer and need a running systemd user manager "
      "(systemctl --user).",
      path, status);
  return false;
}

bool ScheduledLaunch::Unload(const char* path) {
  if (!PathExists(path))
    return false;
  if (ScheduledLaunchFlag()) {
    Defer(path, false);
    return true;
  }
  return RunLaunchctl({"unload", path}) == 0;
}

void ScheduledLaunch::RemoveSchedule(const char* job) {
  const std::string label = LabelOf(job);
  char folder[kPathSize];
  char path[kPathSize];
  if (label.empty() || !GetLaunchAgentsFolder(folder) ||
      !PathJoin(path, folder, label.c_str(), kPlistExtension))
    return;
  // Must come before the unlink, because Unload does nothing for a file that is missing.
  if (RunLaunchctl({"list", label.c_str()}) == 0)
    (void)Unload(path);
  unlink(path);
}

void ScheduledLaunch::RunDeferredCommands() {
  char caches[kPathSize];
  char script[kPathSize];
  char tool[kPathSize];
  char program[kPathSize];
  if (!GetCachesFolder(caches) || !CreateUniqueFileIn(caches, "", script) ||
      !GetLaunchctlPath(tool) || !sys::GetExecutablePath(program, sizeof program))
    return;
  // The script's name is quoted into its own last line, so the file must have its final path
  // before the text is built.
  const int fd = open(script, O_RDWR | O_NONBLOCK | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    unlink(script);
    return;
  }
  (void)flock(fd, LOCK_EX);
  const std::string launchctl = QuoteForShell(tool);
  std::string text;
  // Each command has its own line with nothing joining them, so one that fails does not stop the
  // rest. A path like "it's a.plist" stays one argument through the quoting.
  for (const std::string& path : Deferred().unloads)
    text += launchctl + " unload " + QuoteForShell(path.c_str()) + "\n";
  for (const std::string& path : Deferred().loads)
    text += launchctl + " load -Fw " + QuoteForShell(path.c_str()) + "\n";
  // Last, so the script deletes itself once the other commands have run.
  text += "/bin/rm " + QuoteForShell(script) + "\n";
  // The script is made executable and started only when its whole text was written; a short write
  // or a failed fchmod deletes it instead.
  if (WriteFully(fd, text.data(), text.size()) && fchmod(fd, kScriptMode) == 0) {
    const char* argv[] = {program, kScriptMode_Argument, script, nullptr};
    // If no second copy starts, nothing will run the script's own rm line, so the file is removed
    // here.
    if (!sys::SpawnDetached(argv))
      unlink(script);
  } else {
    unlink(script);
  }
  // The lock taken before the writing is kept until here, past the start of the second copy.
  close(fd);
}

// Refers to the live list, which still grows when the main loop runs queued tasks; run the loop
// before comparing.
const std::vector<std::string>& ScheduledLaunch::DeferredUnloadsForTesting() {
  return Deferred().unloads;
}

const std::vector<std::string>& ScheduledLaunch::DeferredLoadsForTesting() {
  return Deferred().loads;
}

// Empties the lists but leaves the observer registered. Tasks still waiting in the main loop add
// their paths afterwards.
void ScheduledLaunch::ClearDeferredForTesting() {
  Deferred().unloads.clear();
  Deferred().loads.clear();
}
