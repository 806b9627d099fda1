// A scheduled launch's agent file (an XML property list with the label, the program's arguments
// and the calendar times) over arbitrary bytes, then the texts the service manager writes from it:
// the autostart entry and the systemd service and timer units. Calendar numbers stay within their
// range, and nothing read from the file adds a line to a written text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/system/launchctl_command.h"
#include "platform/launch/autostart_entry.h"
#include "platform/launch/calendar_timer.h"
#include "platform/launch/launchctl.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

size_t Lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

bool InRange(int field) {
  return field == launch::kAnyTime || (field >= 0 && field <= 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("agent.plist", data, size);
  launch::AgentJob job;
  if (!ReadAgentFile(path.c_str(), &job))
    return 0;
  for (const launch::CalendarInterval& each : job.calendar) {
    if (!InRange(each.month) || !InRange(each.day) || !InRange(each.weekday) ||
        !InRange(each.hour) || !InRange(each.minute))
      abort();
    if (Lines(launch::FormatOnCalendar(each)) != 0)
      abort();
  }
  // The fixed lines of each text: its sections, keys and blank separators.
  const std::string entry = launch::FormatAutostartEntry(job.label, job.programArguments);
  const std::string service = launch::FormatServiceUnit(job);
  const std::string timer = launch::FormatTimerUnit(job);
  if ((!entry.empty() && Lines(entry) != 6) || (!service.empty() && Lines(service) != 6) ||
      (!timer.empty() && Lines(timer) != 8 + job.calendar.size()))
    abort();
  return 0;
}
