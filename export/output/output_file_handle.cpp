/*
 * Writes an output into replacement files that reach their final paths only in Commit. Open makes
 * the first file, OpenNextPart adds further ones, and Write appends to the newest. The error flag
 * ties the steps together: a failed creation or write sets it, after which Write and Commit
 * refuse. The companion file stays outside that flag.
 */
#include "export/output/output_file_handle.h"

#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/threads/queued_notify_data_handler.h"

namespace {

constexpr mode_t kOutputFileMode = 0666;  // for a new file, less the umask

}  // namespace

bool OutputFileHandle::CreateFile(ReplacementFile* file, const char* path) {
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the export. A file that
  // was created but not locked is abandoned as well.
  if (!file->Create(path, kOutputFileMode) || flock(file->Fd(), LOCK_SH | LOCK_NB) != 0) {
    file->Abandon();
    SetError();
    return false;
  }
  return true;
}

bool OutputFileHandle::Open(const char* path) {
  if (!CreateFile(&file_, path))
    return false;
  path_ = path;
  return true;
}

bool OutputFileHandle::OpenNextPart(const char* path) {
  // The part joins the list before it is created, so Fd stops answering the ended part even when
  // creation fails.
  laterParts_.push_back(std::make_unique<ReplacementFile>());
  return CreateFile(laterParts_.back().get(), path);
}

void OutputFileHandle::Abandon() {
  file_.Abandon();
  for (std::unique_ptr<ReplacementFile>& part : laterParts_)
    part->Abandon();
  companion_.reset();
}

bool OutputFileHandle::Write(const void* bytes, uint64_t size) {
  if (HasError() || Fd() == -1) {
    SetError();
    return false;
  }
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  uint64_t left = size;
  while (left > 0) {
    const ssize_t written = write(Fd(), next, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      SetError();
      return false;
    }
    // Counted piece by piece, so a write that fails halfway still adds what reached the file.
    CountWritten(uint64_t(written));
    next += written;
    left -= uint64_t(written);
  }
  return true;
}

void OutputFileHandle::CountWritten(uint64_t bytes) {
  bytesWritten_ += bytes;
  // The step runs from the last report, not from multiples of 1 MiB: after a report at 1200000 the
  // next needs at least 2248576.
  if (progressHandler_ && bytesWritten_ - bytesAtLastReport_ >= kOutputProgressStepBytes) {
    bytesAtLastReport_ = bytesWritten_;
    const uint64_t count = bytesWritten_;
    LQueuedNotifyDataHandler::PostData(&progressHandler_, kOutputProgressCode, &count,
                                       sizeof count);
  }
}

bool OutputFileHandle::WriteCompanion(const char* path, const uint8_t* bytes, uint64_t size) {
  companion_ = std::make_unique<ReplacementFile>();
  bool written = companion_->Create(path, kOutputFileMode);
  for (uint64_t done = 0; written && done < size;) {
    const ssize_t now = write(companion_->Fd(), bytes + done, size - done);
    if (now < 0 && errno == EINTR)
      continue;
    written = now > 0;
    if (written)
      done += uint64_t(now);
  }
  if (!written)
    companion_.reset();
  return written;
}

bool OutputFileHandle::Commit() {
  if (HasError()) {
    Abandon();
    return false;
  }
  bool committed = file_.Commit();
  // The && stops the renames at the first failure, so later parts do not replace their paths.
  for (std::unique_ptr<ReplacementFile>& part : laterParts_)
    committed = committed && part->Commit();
  if (!committed) {
    SetError();
    Abandon();
    return false;
  }
  if (companion_)
    (void)companion_->Commit();
  companion_.reset();
  return true;
}
