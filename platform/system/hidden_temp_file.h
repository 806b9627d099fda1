#pragma once

#include <string>
#include <vector>

namespace sys {

// The hidden temporary files of writers that replace a file by renaming a complete new version
// over it: made by mkostemp from a template ".<name>.XXXXXX" beside the file. A writer killed
// mid-write leaves its temporary file behind; the next writer of the same file removes such
// leftovers. A live writer marks its temporary file with a write lock on the file's first byte (an
// open-file-description record lock, which meets no flock a writer may take on the file by name),
// so only files that are unlocked and older than kStaleTempFileSeconds count as left behind.
// Stateless; any thread.
inline constexpr int kStaleTempFileSeconds = 60;

// Makes the temporary file from `pathTemplate` (ending in "XXXXXX", replaced in place), open
// read-write and close-on-exec, and marks it as in use for as long as the descriptor stays open.
// The leftovers of earlier writers of the same template are removed first. The descriptor, or -1
// (errno telling why).
[[nodiscard]] int CreateHiddenTempFile(char* pathTemplate);

// Removes every regular file in the folder of `pathTemplate` whose name is the template's with
// other characters in place of its last six, that no writer holds marked and whose modification
// time is older than kStaleTempFileSeconds.
void RemoveStaleTempFiles(const char* pathTemplate);

// Whether the file open on `fd` is marked in use by a live writer (true too when the question
// cannot be asked).
[[nodiscard]] bool MarkedInUse(int fd);

// A folder where the program writes files through such temporary files, for the start's sweep of
// those that the end of an earlier run left (core/files/left_temporary_files.h). Each writer names
// its own folder, so the sweep reaches every folder written this way and no other.
struct HiddenTempFilePlace {
  // The folder's path; empty when there is none (no home, no data folder yet).
  std::string (*folder)();
  // When not null, only the hidden files of this one file name are the program's: the folder is
  // shared with other programs, whose own hidden files are left alone.
  const char* onlyName = nullptr;
};

// Adds a place to the list, at static initialisation of the writer's own file:
//   const sys::HiddenTempFilePlaceAdder kPlace({&MyFolder});
class HiddenTempFilePlaceAdder {
 public:
  explicit HiddenTempFilePlaceAdder(HiddenTempFilePlace place);
};

// Every place added, in the order added.
[[nodiscard]] std::vector<HiddenTempFilePlace> HiddenTempFilePlaces();

}  // namespace sys
