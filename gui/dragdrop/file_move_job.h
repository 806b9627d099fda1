#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/threads/progress_task.h"

// The progress job that collects promised files: another application writes them into a source
// folder; once at least the expected number of files are there (a file still locked exclusively
// by its writer does not count; the folder is looked at again every second), they are moved into
// the target folder when one is given (an existing name gets "_1", "_2" ... before its extension)
// and the source folder goes. The resulting paths are added to the out list. Run with RunModal
// under its progress window; cancelling deletes the source folder. Main thread.
class FileMoveJob : public LProgressTask {
 public:
  explicit FileMoveJob(const char* title) : LProgressTask(title) {}

  void Init(std::vector<std::string>* out,
            const std::string& sourceFolder,
            size_t expectedCount,
            const std::string& targetFolder);

  [[nodiscard]] int Operation() override;

 private:
  // One look at the source folder: complete files not seen before join the list.
  void Pass();
  bool MoveFiles();

  std::vector<std::string>* out_ = nullptr;
  std::string source_;
  std::string target_;
  size_t expected_ = 0;
  std::vector<std::string> seen_;
};
