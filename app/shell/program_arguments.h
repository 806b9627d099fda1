#pragma once

#include <cstdint>

// The process-wide values of the program's start: the kept arguments, the installer flag, the
// related-programs mask and the scheduled-launch flag. Written on the main thread during start-up
// (and by the related-programs page), read everywhere afterwards; never freed before exit.

// The program's version, "major.minor".
const char* ProgramVersion();

// Builds the argument list from the process's arguments: argv[0] is kept; argv[1] is dropped when
// its first four characters are "-psn" (only position 1 is tested); all others are kept in order.
// The list ends with a null entry. A later call replaces the list.
void StoreArguments(int argc, const char* const* argv);
// The kept arguments and their number (0 and an empty list before StoreArguments).
int ArgumentCount();
const char* const* ArgumentList();
// Removes the kept argument at `index` (the later ones move down); nothing for an index outside
// the list.
void RemoveArgument(int index);

// Set by "-installer"; read by the first-run set-up.
bool InstallerFlag();
void SetInstallerFlag(bool set);

// Bit i selects row i of the related-programs table.
uint32_t RelatedProgramsMask();
void SetRelatedProgramsMask(uint32_t mask);

// Set when this launch came from a scheduled launch agent ("-scheduled_launch").
bool ScheduledLaunchFlag();
void SetScheduledLaunchFlag(bool set);

// True when at least two arguments are kept and the second is "-sevendays" or "-surveysched".
bool IsScheduledPromptLaunch();
