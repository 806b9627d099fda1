#pragma once

// The process's own set-up at the start of main, and the user checks of the start. Main thread,
// once per process (the queries any time).

// Registers the main thread as "MAIN" in the thread-tag table, sets the file-creation mask to 077
// (files and folders are the user's alone unless made otherwise on purpose), stores the arguments,
// sets the locale and raises the soft limit of open files to 4096 (never above the hard limit).
// Failures of these calls are ignored. Always true.
bool InitProcess(int argc, const char* const* argv);

// The first call chooses the locale name, sets it for every category and returns and keeps
// setlocale(category, NULL); later calls return the kept text. The name is the environment's
// (LC_ALL, then LANG), cut to 5 characters; when that is empty, the "AppleLocale" value of the
// program's settings. A name that setlocale refuses is ignored.
const char* SetProcessLocale(int category);

// True when the process runs as root (getuid() is 0).
bool IsRootUser();
// True for root, or when one of the process's groups is "sudo" or "admin".
bool IsAdminUser();

// Installer bookkeeping in "Software": with "InstalledByVersion" empty, a non-empty "InstalledBy"
// gets "InstalledByVersion" = ProgramVersion(); with another version there, both values (and their
// scrambled twins) are deleted.
void UpdateInstallerKeys();
