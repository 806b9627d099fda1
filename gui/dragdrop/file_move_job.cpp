#include "gui/dragdrop/file_move_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/files/copy_or_replace_file.h"

namespace {

constexpr int kPassIntervalMs = 1000;

// `name` in `folder`, with "_1", "_2" ... before the extension while that name exists.
std::string UniqueTarget(const std::string& folder, const std::string& name) {
  const std::string plain = folder + "/" + name;
  if (access(plain.c_str(), F_OK) != 0)
    return plain;
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  for (unsigned counter = 1;; ++counter) {
    std::string candidate = folder + "/" + stem + "_" + std::to_string(counter) + extension;
    if (access(candidate.c_str(), F_OK) != 0)
      return candidate;
  }
}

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
    const std::string target = UniqueTarget(target_, name);
    if (target != target_ + "/" + name)
      ErrorPrintf("\"%s\" already exists in the target folder. It will be renamed to \"%s\"",
                  name.c_str(), target.substr(target.rfind('/') + 1).c_str());
    bool moved = rename(path.c_str(), target.c_str()) == 0;
    if (!moved && errno == EXDEV) {
      // Another volume: a copy made whole beside the target and renamed in, then the source goes.
      moved = CopyOrReplaceFile(path.c_str(), target.c_str());
      if (moved)
        unlink(path.c_str());
    }
    if (!moved) {
      ErrorPrintf("Failed to move \"%s\" to \"%s\"", path.c_str(), target.c_str());
      allMoved = false;
      continue;
    }
    out_->push_back(target);
  }
  return allMoved;
}

int FileMoveJob::MoveFilesWhenCopied() {
  seen_.clear();
  SetStatusText("Waiting for files to be copied...", 0);
  for (;;) {
    if (IsCancelled()) {
      RemoveFolder(source_);
      return kResultCancelled;
    }
    const bool changed = Pass();
    if (!changed && seen_.size() >= expected_)
      break;
    if (seen_.size() >= 2)
      SetProgress(static_cast<double>(seen_.size() - 1) / static_cast<double>(expected_));
    if (Sleep(kPassIntervalMs)) {
      RemoveFolder(source_);
      return kResultCancelled;
    }
  }
  if (target_.empty()) {
    for (const SeenFile& file : seen_)
      out_->push_back(file.path);
    return kResultDone;
  }
  const bool allMoved = MoveFiles();
  RemoveFolder(source_);
  return allMoved ? kResultDone : kResultFailed;
}
