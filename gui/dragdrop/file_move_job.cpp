/*
 * Polls a folder until the files written there are complete, then moves them or hands on their
 * paths. Init sets the folders and the out list, which must outlive the run; MoveFilesWhenCopied
 * then loops over Pass, which keeps each file's largest seen size in seen_, and MoveFiles works
 * from that list. Refusals and cancels delete the source folder, while a failed move keeps it.
 */
#include "gui/dragdrop/file_move_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/files/move_file.h"
#include "core/files/path.h"

namespace {

// Also the step by which silence is counted, so the default limit of 30000 ms is reached at the
// 30th unchanged pass in a row.
constexpr int kPassIntervalMs = 1000;
constexpr char kSourceFailedText[] =
    "The source application could not save the files. Nothing was added.";
constexpr char kSourceMissingText[] =
    "The source application reported the files as saved, but they did not arrive. Nothing was "
    "added.";
constexpr char kSourceSilentText[] =
    "The source application stopped answering before the files were complete. Nothing was added.";

void RemoveFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace

void FileMoveJob::Init(std::vector<std::string>* out,
                       const std::string& sourceFolder,
                       size_t expectedCount,
                       const std::string& targetFolder) {
  out_ = out;
  source_ = sourceFolder;
  expected_ = expectedCount;
  target_ = targetFolder;
}

bool FileMoveJob::Pass() {
  DIR* dir = opendir(source_.c_str());
  if (!dir)
    return false;
  bool changed = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    const std::string path = source_ + "/" + name;
    // A file its writer still holds locked is being written: skipped in this pass.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat info;
    // The shared lock is only a probe: it fails at once while another holder has an exclusive
    // lock, and the close below gives it up again so that the writer is not held off.
    const bool readable = flock(fd, LOCK_SH | LOCK_NB) == 0 && fstat(fd, &info) == 0;
    close(fd);
    if (!readable)
      continue;
    const auto known = std::find_if(seen_.begin(), seen_.end(),
                                    [&](const SeenFile& file) { return file.path == path; });
    if (known == seen_.end()) {
      seen_.push_back({path, int64_t(info.st_size)});
      SetStatusText(name.c_str(), 1);
      changed = true;
    } else if (int64_t(info.st_size) > known->size) {
      known->size = int64_t(info.st_size);
      changed = true;
    }
  }
  closedir(dir);
  return changed;
}

bool FileMoveJob::MoveFiles() {
  SetStatusText("Moving files...", 0);
  bool allMoved = true;
  for (const SeenFile& file : seen_) {
    const std::string& path = file.path;
    const std::string name = path.substr(path.rfind('/') + 1);
    char free[kPathSize];
    if (!PathNextFreeName(free, target_.c_str(), name.c_str())) {
      ErrorPrintf("Failed to move \"%s\" to \"%s\"", path.c_str(), target_.c_str());
      allMoved = false;
      continue;
    }
    const std::string target = free;
    if (target != target_ + "/" + name)
      ErrorPrintf("\"%s\" already exists in the target folder. It will be renamed to \"%s\"",
                  name.c_str(), target.substr(target.rfind('/') + 1).c_str());
    if (!MoveFile(path.c_str(), target.c_str())) {
      ErrorPrintf("Failed to move \"%s\" to \"%s\"", path.c_str(), target.c_str());
      allMoved = false;
      continue;
    }
    // Files moved before or after a failed one are still listed, so on a false return out_ may
    // hold part of the files.
    out_->push_back(target);
  }
  return allMoved;
}

int FileMoveJob::Refuse(const char* text) {
  ErrorPrintf("%s", text);
  RemoveFolder(source_);
  return kResultFailed;
}

int FileMoveJob::MoveFilesWhenCopied() {
  seen_.clear();
  SetStatusText("Waiting for files to be copied...", 0);
  int silentMs = 0;
  for (;;) {
    if (IsCancelled()) {
      RemoveFolder(source_);
      return kResultCancelled;
    }
    // Asked before the pass: a file its source called complete is whole when the pass sees it.
    const SourceAnswer answer = answer_ ? answer_() : SourceAnswer::kPending;
    const bool changed = Pass();
    if (answer_) {
      if (answer == SourceAnswer::kFailed)
        return Refuse(kSourceFailedText);
      if (answer == SourceAnswer::kComplete) {
        // Counted after the pass, so files that arrived just before the answer are included.
        if (seen_.size() < expected_)
          return Refuse(kSourceMissingText);
        break;
      }
      silentMs = changed ? 0 : silentMs + kPassIntervalMs;
      if (silentMs >= silenceLimitMs_)
        return Refuse(kSourceSilentText);
    } else if (!changed && seen_.size() >= expected_) {
      // A new file marks its pass as changed, so one expected file found in pass 1 is accepted in
      // pass 2 at the earliest, if it has not grown.
      break;
    }
    // One seen file is held back from the count: 3 seen of 4 expected shows (3 - 1) / 4 = 0.5.
    if (seen_.size() >= 2)
      SetProgress(static_cast<double>(seen_.size() - 1) / static_cast<double>(expected_));
    if (Sleep(kPassIntervalMs)) {
      RemoveFolder(source_);
      return kResultCancelled;
    }
  }
  // The paths handed on point into the source folder, so it must not be deleted here.
  if (target_.empty()) {
    for (const SeenFile& file : seen_)
      out_->push_back(file.path);
    return kResultDone;
  }
  // A file that could not be moved stays where it was written, with its folder, under the
  // path the error names.
  if (!MoveFiles())
    return kResultFailed;
  RemoveFolder(source_);
  return kResultDone;
}
