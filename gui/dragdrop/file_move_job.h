#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/threads/progress_task.h"

// The progress job that collects promised files: another application writes them into a source
// folder, which is looked at every second. A file still locked exclusively by its writer is
// skipped in that pass; a new file, or one whose size grew since the last pass, counts as a
// change. When the sources give their word on the files (SetAnswer), the files are complete only
// once they say so: a source that says it failed, or that neither answers nor changes the folder
// for kSilentSourceMs, is refused with a message and nothing is handed on. Without their word,
// the files count as complete once a pass changes nothing and at least the expected number are
// there. Complete files are moved into the target folder when one is given (an existing name gets
// "_1", "_2" ... before its extension; across file systems a copy and a delete) and the source
// folder goes; without a target they are handed on where they are. The resulting paths are added
// to the out list. A file that cannot be moved is never lost: it stays in the source folder, which
// is kept, and the job fails. Every other end but a complete one without a target deletes the
// source folder. Run with RunModal under its progress window; the answer is asked on the job's
// thread.
class FileMoveJob : public LProgressTask {
 public:
  // What the sources say of their files.
  enum class SourceAnswer { kPending, kComplete, kFailed };
  // How long a source may stay silent, neither answering nor writing.
  static constexpr int kSilentSourceMs = 30000;

  explicit FileMoveJob(const char* title) : LProgressTask(title) {}

  void Init(std::vector<std::string>* out,
            const std::string& sourceFolder,
            size_t expectedCount,
            const std::string& targetFolder);
  // The sources' word, asked before every pass; it must be safe to call on the job's thread.
  void SetAnswer(std::function<SourceAnswer()> answer) { answer_ = std::move(answer); }
  void SetSilenceLimitForTesting(int ms) { silenceLimitMs_ = ms; }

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
  // Reports `text`, deletes the source folder and gives the failed end code.
  int Refuse(const char* text);

  std::vector<std::string>* out_ = nullptr;
  std::string source_;
  std::string target_;
  size_t expected_ = 0;
  std::vector<SeenFile> seen_;
  std::function<SourceAnswer()> answer_;
  int silenceLimitMs_ = kSilentSourceMs;
};
