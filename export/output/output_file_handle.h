#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/replacement_file.h"

class LQueuedNotifyDataHandler;

// Notification code of the progress handler: the data is the 8-byte count of bytes written.
inline constexpr int kOutputProgressCode = 500;
// The progress handler hears of the count at most once per this many bytes.
inline constexpr uint64_t kOutputProgressStepBytes = 0x100000;

// The file an export writes, through which every write of the program's own container writers
// goes. The bytes land in a hidden temporary file beside the output path, which Commit renames
// over the path once the export is complete; until then the path keeps what it held, and an
// uncommitted handle removes its temporary file. The first write that fails (a short write, a
// full disk, a file-size limit) sets an error that stays: every later write fails at once and
// Commit refuses. Writers serialise their writes themselves; HasError may be read by any thread.
class OutputFileHandle {
 public:
  OutputFileHandle() = default;
  OutputFileHandle(const OutputFileHandle&) = delete;
  OutputFileHandle& operator=(const OutputFileHandle&) = delete;

  // Creates the temporary file for `path` (close-on-exec, with a new file's mode under the umask,
  // shared-locked). False, with the descriptor at -1 and the error set, when it cannot.
  [[nodiscard]] bool Open(const char* path);

  // Writes all `size` bytes; false (and the error set) when they were not all written, or an
  // earlier write failed. What was written counts towards the progress either way.
  [[nodiscard]] bool Write(const void* bytes, uint64_t size);

  // Records a failure that a writer met outside Write (a seek, a write by a library).
  void SetError() { error_.store(true); }
  bool HasError() const { return error_.load(); }

  // Ends the current file and goes on in a new temporary file for `path`, made like the first;
  // the ended files wait beside their paths, and Commit or Abandon treats every part alike. The
  // byte count runs on; Fd and TempPath answer the new part. False (and the error set) when the new
  // file cannot be made.
  [[nodiscard]] bool OpenNextPart(const char* path);

  // Writes a file that goes with the output (a clip's information beside its stream) to a
  // temporary file beside `path`; Commit puts it at its path after the output, Abandon removes
  // it. False, with nothing kept, when it cannot be written whole; the output's error stays
  // unset, as the output itself is whole without it.
  [[nodiscard]] bool WriteCompanion(const char* path, const uint8_t* bytes, uint64_t size);

  // Renames the complete files (the first and every later part) over their paths, then a companion
  // file over its own; false when any write failed or a part's rename did (the temporary files not
  // yet renamed are then removed and their paths left as they were). A companion that cannot be
  // renamed is left out.
  [[nodiscard]] bool Commit();
  // Removes the temporary files, leaving the paths as they were.
  void Abandon();

  // The path the output (its first part) goes to ("" when it did not open).
  const char* Path() const { return path_.c_str(); }
  // The temporary file's descriptor (-1 when not open) and path, for writers that seek in the file
  // or open it by name.
  int Fd() const { return Current().Fd(); }
  const char* TempPath() const { return Current().TempPath(); }

  uint64_t BytesWritten() const { return bytesWritten_; }
  // Attaches the handler (null detaches) that hears of the progress.
  void SetProgressHandler(LQueuedNotifyDataHandler* handler) { progressHandler_ = handler; }

 private:
  void CountWritten(uint64_t bytes);

  [[nodiscard]] bool CreateFile(ReplacementFile* file, const char* path);

  const ReplacementFile& Current() const {
    return laterParts_.empty() ? file_ : *laterParts_.back();
  }

  ReplacementFile file_;
  // The parts that OpenNextPart made, in order.
  std::vector<std::unique_ptr<ReplacementFile>> laterParts_;
  std::string path_;
  std::unique_ptr<ReplacementFile> companion_;
  LQueuedNotifyDataHandler* progressHandler_ = nullptr;
  uint64_t bytesWritten_ = 0;
  uint64_t bytesAtLastReport_ = 0;
  std::atomic<bool> error_{false};
};
