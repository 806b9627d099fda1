#pragma once

// The hidden files that the program's writes make beside the file they write, ".<name>.XXXXXX"
// (ReplacementFile and the other writers that rename a complete new version into place): a run
// that ends in the middle of such a write leaves its hidden file behind. Stateless; any thread.

// Whether `name` has the form of such a hidden file: a dot, a name, a dot and six letters or
// digits.
[[nodiscard]] bool IsTemporaryWriteName(const char* name);

// Removes from `folder` (not its subfolders) every regular file with such a name that no live
// writer holds marked (sys::CreateHiddenTempFile) and that was last changed before this run
// began, so that no write of this run, nor of another running program, is touched; logs each.
// With `onlyName`, only the hidden files of that one file name (".<onlyName>.XXXXXX"). The number
// removed.
int RemoveLeftTemporaryFiles(const char* folder, const char* onlyName = nullptr);

// For the program's start: RemoveLeftTemporaryFiles in every folder that a writer of the program
// named as one it writes through such hidden files (sys::HiddenTempFilePlaceAdder). The number
// removed.
int RemoveLeftTemporaryWritesOfEveryPlace();
