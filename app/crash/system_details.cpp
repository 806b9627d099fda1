/*
 * Gathers memory size, processor name and count, and PCI display adapters into one query-style
 * line of text. BuildSystemDetails collects the parts and appends them to the caller's string;
 * GetSystemDetailsQuery builds that string afresh, escapes it and copies it into a fixed-size
 * buffer. File and folder reads go below g_root, while the processor count comes from sysconf and
 * ignores it. A file that can't be opened yields 0 or an empty string, so the line keeps its
 * shape.
 */
#include "app/crash/system_details.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/url_escape.h"
#include "platform/testing/scoped_restore.h"

namespace {

std::string g_root;  // "" for the real system

FILE* OpenSystemFile(const std::string& path) {
  return fopen((g_root + path).c_str(), "re");
}

unsigned long PhysicalMemoryMb() {
  FILE* file = OpenSystemFile("/proc/meminfo");
  if (!file)
    return 0;
  unsigned long kilobytes = 0;
  char line[256];
  while (fgets(line, sizeof line, file)) {
    // The blank in the format matches any run of spaces. A line with another label converts
    // nothing, so the loop goes on; without a match the result stays 0.
    if (sscanf(line, "MemTotal: %lu kB", &kilobytes) == 1)
      break;
  }
  fclose(file);
  // Whole megabytes, rounded down: 16384000 kB gives 16000.
  return kilobytes >> 10;
}

std::string CpuModelName() {
  FILE* file = OpenSystemFile("/proc/cpuinfo");
  if (!file)
    return "";
  std::string name;
  char line[512];
  while (fgets(line, sizeof line, file)) {
    if (strncmp(line, "model name", 10) != 0)
      continue;
    const char* value = strchr(line, ':');
    if (!value)
      continue;
    ++value;
    while (*value == ' ' || *value == '\t')
      ++value;
    name = value;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
      name.pop_back();
    break;
  }
  fclose(file);
  return name;
}

// The first line of a sysfs attribute without "0x" and the line end.
std::string ReadAttribute(const std::string& path) {
  FILE* file = OpenSystemFile(path);
  if (!file)
    return "";
  char line[64] = {};
  if (!fgets(line, sizeof line, file))
    line[0] = 0;
  fclose(file);
  std::string value = line;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
    value.pop_back();
  if (value.rfind("0x", 0) == 0)
    value.erase(0, 2);
  return value;
}

std::vector<std::string> DisplayAdapters() {
  const std::string folder = "/sys/bus/pci/devices";
  std::vector<std::string> devices;
  if (DIR* listing = opendir((g_root + folder).c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.')
        devices.push_back(entry->d_name);
    }
    closedir(listing);
  }
  // readdir promises no order, so sorting keeps the GPU numbers the same from one call to the
  // next.
  std::sort(devices.begin(), devices.end());
  std::vector<std::string> adapters;
  for (const std::string& device : devices) {
    const std::string base = folder + "/" + device + "/";
    // A class of "0x030000" arrives here as "030000" and passes; an unreadable one is empty and is
    // skipped.
    if (ReadAttribute(base + "class").rfind("03", 0) != 0)
      continue;
    adapters.push_back(ReadAttribute(base + "vendor") + ":" + ReadAttribute(base + "device"));
  }
  return adapters;
}

}  // namespace

void BuildSystemDetails(LLongString* text) {
  // sysconf returns -1 on failure, which is then reported as one processor.
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  text->AppendFormat("&memphys=%lu&cpu=%s (%d CPUs)&disp=", PhysicalMemoryMb(),
                     CpuModelName().c_str(), int(processors > 0 ? processors : 1));
  const std::vector<std::string> adapters = DisplayAdapters();
  for (size_t i = 0; i < adapters.size(); ++i)
    text->AppendFormat("GPU%zu:%s", i, adapters[i].c_str());
  text->Terminate();
}

void GetSystemDetailsQuery(char* out) {
  LLongString details;
  BuildSystemDetails(&details);
  LLongString escaped;
  AppendUrlEncodedUpTo(&escaped, details.c_str(), kSystemDetailsQuerySize - 1);
  snprintf(out, kSystemDetailsQuerySize, "%s", escaped.c_str());
}

ScopedRestore SetSystemFilesRootForTesting(const char* root) {
  // Copied into the restorer, which puts back this earlier root; nested overrides must therefore
  // end in reverse order.
  std::string previous = g_root;
  g_root = root ? root : "";
  return ScopedRestore([previous] { g_root = previous; });
}
