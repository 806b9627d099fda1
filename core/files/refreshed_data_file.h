#pragma once

// Whether `relativePath` (relative to the folder of data files that ships with the program, such
// as "Current/Welcome.wav") names one of the data files that an update of the program may overwrite
// in the user's copy. Any thread may call it.
bool IsRefreshedDataFile(const char* relativePath);
