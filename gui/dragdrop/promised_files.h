#pragma once

#include <string>

// Whether `path` is a file in a folder that the program made for promised files and that the user
// let them stay in ("Copy"): such a file is the program's own, and goes once it is loaded. Its
// folder goes, once empty, at the next drag of promised files or at the program's end.
bool IsInKeptPromisedFilesFolder(const std::string& path);

// Forgets the drag whose promised files were fetched (each test starts without one).
void ForgetPromisedFilesForTesting();
