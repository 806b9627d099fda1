#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/threads/progress_task.h"

// The progress job that collects promised files: another application writes them into a source
// folder, which is looked at every second. A file still locked exclusively by its writer is
// skipped in that pass; a new file, or one whose size grew since the last pass, counts as a
// change. Once a pass changes nothing and at least the expected number of files are there, they
// are moved into the target folder when one is given (an existing name gets "_1", "_2" ... before
// its extension; across file systems a copy and a delete) and the source folder goes. The
// resulting paths are added to the out list. Run with RunModal under its progress window;
// cancelling deletes the source folder. Main thread.
class FileMoveJob : public LProgressTask {
 public:
  explicit FileMoveJob(const char* title) : LProgressTask(title) {}

  void Init(std::vector<std::string>* out,
            const std::string& sourceFolder,
            size_t expectedCount,
            const std::string& targetFolder);

  [[nodiscard]] int Operation() override { return MoveFilesWhenCopied(); }
  // The wait and the move; the task's end code.
  [[nodiscard]] int MoveFilesWhenCopied();

 private:
  struct SeenFile {
    std::string path;
    int64_t size = 0;
  };
  // One look at the source folder; true when a file is new or grew.
  bool Pass();
  bool MoveFiles();

  std::vector<std::string>* out_ = nullptr;
  std::string source_;
  std::string target_;
  size_t expected_ = 0;
  std::vector<SeenFile> seen_;
};
