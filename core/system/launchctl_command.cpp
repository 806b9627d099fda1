/*
 * Turns agent property lists into job descriptions and runs the tool's command lines on them.
 * Loading reads the file into a fresh job and hands it to the launch service only if every part
 * was read; unloading needs just the label from the file. Commands that name a label go straight
 * to the service without reading a file. Bad input of any kind ends in the general failure status,
 * while other results come from the service unchanged.
 */
#include "core/system/launchctl_command.h"

#include <cstring>

#include "core/system/property_list.h"
#include "core/text/long_string.h"
#include "platform/launch/launchctl.h"

namespace {

constexpr char kLabelKey[] = "Label";
constexpr char kProgramArgumentsKey[] = "ProgramArguments";
constexpr char kRunAtLoadKey[] = "RunAtLoad";
constexpr char kKeepAliveKey[] = "KeepAlive";
constexpr char kCalendarKey[] = "StartCalendarInterval";

// One calendar dictionary; false when it is not a dictionary or a number is not one.
bool ReadCalendarInterval(const XmlNode* dict, launch::CalendarInterval* out) {
  if (!dict || !dict->name || strcmp(dict->name, PropertyList::kDict) != 0)
    return false;
  struct FieldOf {
    const char* key;
    int* field;
  };
  // Each key is paired with the address of its field in the output, so one loop can read and check
  // all five.
  const FieldOf fields[] = {{"Month", &out->month},
                            {"Day", &out->day},
                            {"Weekday", &out->weekday},
                            {"Hour", &out->hour},
                            {"Minute", &out->minute}};
  for (const FieldOf& each : fields) {
    const XmlNode* value = PropertyList::DictValue(dict, each.key);
    // A missing key is allowed and leaves the field at the value the interval was created with.
    if (!value)
      continue;
    int64_t number = 0;
    // The range is tested on the 64-bit number, before the cast to int, so a huge value cannot
    // wrap into range. One limit serves all five fields, so an hour of 60 passes here.
    if (!PropertyList::IntegerValue(value, &number) || number < 0 || number > 60)
      return false;
    *each.field = static_cast<int>(number);
  }
  return true;
}

bool ReadCalendar(const PropertyList& plist, launch::AgentJob* job) {
  const XmlNode* value = plist.Find(kCalendarKey);
  if (!value)
    return true;
  if (value->name && strcmp(value->name, PropertyList::kArray) == 0) {
    // Intervals are added as they are read, so a bad third element returns false with two already
    // in the job. LoadAgentFile drops the job in that case.
    for (int i = 0; i < PropertyList::ArrayCount(value); ++i) {
      launch::CalendarInterval interval;
      if (!ReadCalendarInterval(PropertyList::ArrayElement(value, i), &interval))
        return false;
      job->calendar.push_back(interval);
    }
    return true;
  }
  launch::CalendarInterval interval;
  if (!ReadCalendarInterval(value, &interval))
    return false;
  job->calendar.push_back(interval);
  return true;
}

bool ReadLabel(const PropertyList& plist, LLongString* label) {
  return plist.GetString(kLabelKey, label);
}

}  // namespace

bool ReadAgentFile(const char* file, launch::AgentJob* job) {
  PropertyList plist;
  if (!ReadPropertyListFile(&plist, file))
    return false;
  LLongString text;
  if (!ReadLabel(plist, &text))
    return false;
  job->label = text.c_str();
  // The loop ends at the first index that is not a string, so an array of "one", <false/>, "3"
  // yields only "one". A missing array yields no arguments and is not an error here.
  for (int i = 0; plist.GetArrayString(kProgramArgumentsKey, i, &text); ++i)
    job->programArguments.push_back(text.c_str());
  // The results are ignored because both flags are optional; only the label and a malformed
  // calendar can fail a list that parsed.
  plist.GetBool(kRunAtLoadKey, &job->runAtLoad);
  plist.GetBool(kKeepAliveKey, &job->keepAlive);
  return ReadCalendar(plist, job);
}

int LoadAgentFile(const char* file) {
  launch::AgentJob job;
  if (!ReadAgentFile(file, &job))
    return launch::kLaunchctlFailed;
  return launch::Load(file, job);
}

int UnloadAgentFile(const char* file) {
  PropertyList plist;
  LLongString label;
  // The calendar is not read, so a file that can't be loaded because of a bad interval can still
  // be used to unload its label.
  if (!ReadPropertyListFile(&plist, file) || !ReadLabel(plist, &label))
    return launch::kLaunchctlFailed;
  return launch::Unload(label.c_str());
}

int RunLaunchctlCommand(int argc, const char* const* argv) {
  // The shortest valid line has three entries: tool name, command and target. This also keeps
  // argv[1] and the last entry within bounds.
  if (argc < 3)
    return launch::kLaunchctlFailed;
  const char* command = argv[1];
  // The target is the last argument; the options before it ("-F", "-w", "-Fw") change nothing
  // here: every load is persistent and forced.
  const char* target = argv[argc - 1];
  // Whatever stands between command and target must begin with a dash, so "load Fw file" fails
  // while "load -Fw file" goes on.
  for (int i = 2; i < argc - 1; ++i)
    if (argv[i][0] != '-')
      return launch::kLaunchctlFailed;
  if (strcmp(command, "load") == 0)
    return LoadAgentFile(target);
  if (strcmp(command, "unload") == 0)
    return UnloadAgentFile(target);
  // The commands below take no options, so "list -w label" with its four entries is refused.
  if (argc != 3)
    return launch::kLaunchctlFailed;
  if (strcmp(command, "list") == 0)
    return launch::List(target);
  if (strcmp(command, "remove") == 0)
    return launch::Unload(target);
  return launch::kLaunchctlFailed;
}
