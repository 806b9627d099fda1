/*
 * Runs agents at calendar times by turning a job into a systemd service and timer pair. The Format
 * functions build the unit texts and return an empty string for a job they cannot express;
 * InstallCalendarTimer checks both texts, writes the files, and then has systemctl reload and
 * enable the timer. RemoveCalendarTimer undoes this in the opposite order. Nothing is kept in
 * memory: the timer file on disk is what shows that a label has a timer.
 */
#include "platform/launch/calendar_timer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/launch/agent_files.h"
#include "platform/system/spawn.h"

namespace launch {
namespace {

// Indexed by weekday; Sunday stands at both 0 and 7.
constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr char kSystemctl[] = "systemctl";

// Unit names take letters, digits and ":_.-" (and "\" escapes, which labels never need).
bool IsUnitName(const std::string& label) {
  // IsValidLabel already refuses an empty label, a leading dot and a slash. The loop is stricter:
  // "with blank" is a valid label but not a unit name.
  if (!IsValidLabel(label))
    return false;
  for (unsigned char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ':' || c == '_' || c == '.' || c == '-';
    if (!plain)
      return false;
  }
  return true;
}

// A set value goes through the format, so 5 with "%.2d" becomes "05".
std::string Field(int value, const char* format) {
  if (value == kAnyTime)
    return "*";
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One argument of "ExecStart=": in double quotes, with backslash and quote escaped, and "%" and
// "$" doubled so that systemd neither expands specifiers nor variables in it. Empty for an
// argument with a control character.
bool AppendQuotedArgument(std::string* line, const std::string& argument) {
  *line += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters. On false the
  // line is left half written, and the caller drops it.
  for (unsigned char c : argument) {
    if (c < 0x20 || c == 0x7F)
      return false;
    if (c == '\\' || c == '"')
      *line += '\\';
    else if (c == '%' || c == '$')
      *line += static_cast<char>(c);
    *line += static_cast<char>(c);
  }
  *line += '"';
  return true;
}

std::string UnitPath(const std::string& label, const char* extension) {
  const std::string folder = SystemdUserUnitFolder();
  return folder.empty() ? "" : folder + "/" + label + extension;
}

// Waits for systemctl to end, so the next step sees its effect. A failed start and a non-zero exit
// both become kLaunchctlFailed.
int Systemctl(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {kSystemctl, "--user"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (!sys::SpawnProcess(argv.data(), &pid))
    return kLaunchctlFailed;
  return sys::WaitForProcessExit(pid) == 0 ? kLaunchctlOk : kLaunchctlFailed;
}

}  // namespace

std::string SystemdUserUnitFolder() {
  const std::string config = XdgConfigHome();
  return config.empty() ? "" : config + "/systemd/user";
}

bool UserManagerRuns() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/')
    return false;
  struct stat info;
  const std::string socket = std::string(runtime) + "/systemd/private";
  return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string FormatOnCalendar(const CalendarInterval& interval) {
  std::string text;
  // A weekday outside 0 to 7, kAnyTime included, adds no day name. Monday at 9:00 gives "Mon *-*-*
  // 09:00:00".
  if (interval.weekday >= 0 && interval.weekday <= 7) {
    text += kWeekdayNames[interval.weekday];
    text += ' ';
  }
  text += "*-" + Field(interval.month, "%.2d") + "-" + Field(interval.day, "%.2d") + " " +
          Field(interval.hour, "%.2d") + ":" + Field(interval.minute, "%.2d") + ":00";
  return text;
}

std::string FormatServiceUnit(const AgentJob& job) {
  if (!IsUnitName(job.label) || job.programArguments.empty())
    return "";
  std::string exec = "ExecStart=";
  for (size_t i = 0; i < job.programArguments.size(); ++i) {
    if (i > 0)
      exec += ' ';
    if (!AppendQuotedArgument(&exec, job.programArguments[i]))
      return "";
  }
  return "[Unit]\nDescription=" + job.label + "\n\n[Service]\nType=oneshot\n" + exec + "\n";
}

std::string FormatTimerUnit(const AgentJob& job) {
  if (!IsUnitName(job.label) || job.calendar.empty())
    return "";
  std::string text = "[Unit]\nDescription=" + job.label + "\n\n[Timer]\n";
  for (const CalendarInterval& interval : job.calendar)
    text += "OnCalendar=" + FormatOnCalendar(interval) + "\n";
  return text + "Persistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

int InstallCalendarTimer(const AgentJob& job) {
  if (!UserManagerRuns())
    return kLaunchctlFailed;
  const std::string service = FormatServiceUnit(job);
  const std::string timer = FormatTimerUnit(job);
  const std::string servicePath = UnitPath(job.label, ".service");
  const std::string timerPath = UnitPath(job.label, ".timer");
  // Both texts are checked before the first write, so a job that cannot be expressed leaves no
  // unit file behind.
  if (service.empty() || timer.empty() || servicePath.empty() ||
      !WriteFileReplacing(servicePath, service) || !WriteFileReplacing(timerPath, timer))
    return kLaunchctlFailed;
  const std::string unit = job.label + ".timer";
  // The manager has to reread the unit folder before it can enable the files just written.
  if (Systemctl({"daemon-reload"}) != kLaunchctlOk)
    return kLaunchctlFailed;
  return Systemctl({"enable", "--now", unit.c_str()});
}

void RemoveCalendarTimer(const std::string& label) {
  const std::string timerPath = UnitPath(label, ".timer");
  struct stat info;
  // Without a timer file there is nothing to undo, so agents without calendar times cost no
  // systemctl call.
  if (timerPath.empty() || !IsUnitName(label) || stat(timerPath.c_str(), &info) != 0)
    return;
  // Disabling comes before the unlink because systemctl takes the links to remove from the unit's
  // [Install] section. Its result is ignored, and the files go either way.
  if (UserManagerRuns()) {
    const std::string unit = label + ".timer";
    (void)Systemctl({"disable", "--now", unit.c_str()});
  }
  unlink(timerPath.c_str());
  unlink(UnitPath(label, ".service").c_str());
  // A second reload makes the manager drop the units whose files are gone.
  if (UserManagerRuns())
    (void)Systemctl({"daemon-reload"});
}

}  // namespace launch
