/*
 * Keeps the start-up values of the program in one process-wide object that the functions read and
 * write without a lock. The arguments are held twice: as owned strings, and as a null-ended array
 * of pointers into those strings for callers that want the argv form. StoreArguments and
 * RemoveArgument change the strings and then rebuild the pointers.
 */
#include "app/shell/program_arguments.h"

#include <cstring>
#include <string>
#include <vector>

#ifndef TARVEL_VERSION_TEXT
#error "TARVEL_VERSION_TEXT is set by app/CMakeLists.txt"
#endif

namespace {

constexpr char kFinderSerialPrefix[] = "-psn";

struct ProgramValues {
  std::vector<std::string> arguments;
  // Starts with the null end entry, so ArgumentList gives a valid empty list before StoreArguments
  // has run.
  std::vector<const char*> pointers{nullptr};
  bool installer = false;
  uint32_t relatedMask = 0;
  bool scheduledLaunch = false;
};

ProgramValues& Values() {
  static ProgramValues* values = new ProgramValues;  // lives until the process exits
  return *values;
}

}  // namespace

const char* ProgramVersion() {
  return TARVEL_VERSION_TEXT;
}

namespace {

// Must follow every change of the strings: growing or erasing moves them, and the old c_str()
// pointers then no longer hold.
void RebuildPointers(ProgramValues& values) {
  values.pointers.clear();
  for (const std::string& argument : values.arguments)
    values.pointers.push_back(argument.c_str());
  values.pointers.push_back(nullptr);
}

}  // namespace

void StoreArguments(int argc, const char* const* argv) {
  ProgramValues& values = Values();
  values.arguments.clear();
  for (int i = 0; i < argc; ++i) {
    if (i == 1 && strncmp(argv[i], kFinderSerialPrefix, strlen(kFinderSerialPrefix)) == 0)
      continue;
    values.arguments.emplace_back(argv[i]);
  }
  RebuildPointers(values);
}

void RemoveArgument(int index) {
  ProgramValues& values = Values();
  if (index < 0 || index >= int(values.arguments.size()))
    return;
  // Pointers that a caller took from ArgumentList earlier are invalid from here on.
  values.arguments.erase(values.arguments.begin() + index);
  RebuildPointers(values);
}

int ArgumentCount() {
  return static_cast<int>(Values().arguments.size());
}

const char* const* ArgumentList() {
  return Values().pointers.data();
}

bool InstallerFlag() {
  return Values().installer;
}

void SetInstallerFlag(bool set) {
  Values().installer = set;
}

uint32_t RelatedProgramsMask() {
  return Values().relatedMask;
}

void SetRelatedProgramsMask(uint32_t mask) {
  Values().relatedMask = mask;
}

bool ScheduledLaunchFlag() {
  return Values().scheduledLaunch;
}

void SetScheduledLaunchFlag(bool set) {
  Values().scheduledLaunch = set;
}

bool IsScheduledPromptLaunch() {
  const int argc = ArgumentCount();
  const char* const* argv = ArgumentList();
  // The count is tested first because with one argument argv[1] is the null end entry, which
  // strcmp must not get.
  return argc >= 2 && (strcmp(argv[1], "-sevendays") == 0 || strcmp(argv[1], "-surveysched") == 0);
}
