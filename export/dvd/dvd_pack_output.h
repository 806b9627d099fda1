#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/replacement_file.h"
#include "export/dvd/program_stream_scanner.h"
#include "export/settings/export_settings.h"

class ScopedRestore;

// The DVD program stream of the FFmpeg encode job on its way to disk. FFmpeg's "dvd" muxer hands
// it 2048-byte packs through a custom output; each pack is scanned into the caller's table of
// video object units, the packs of one unit are buffered and written into numbered files of at
// most kSplitBytes bytes each, named from the settings' file-name pattern in the output's folder.
// A name that would repeat an earlier part's gets "_2", "_3", ... before its extension. Every part
// is a temporary file beside its name that a completed Finish renames over it; a failure or an
// unfinished output removes them all. A part that cannot be opened or written ends the output:
// later packs are refused and Finish answers false. One thread at a time (the job's lock).
class DvdPackOutput {
 public:
  // The most bytes one file takes: 2048 bytes short of 1 GiB.
  static constexpr uint64_t kSplitBytes = 0x3FFFF800;
  // The packs of one video object unit are held back up to this many bytes.
  static constexpr size_t kPackBufferBytes = 2000000;
  // The unit table grows by this many records at a time.
  static constexpr size_t kVobuTableGrowth = 6000;

  // `outputPath` gives the folder of the parts (and, when the settings have no pattern, the name).
  DvdPackOutput(const ExportSettings& settings, const std::string& outputPath);
  ~DvdPackOutput();
  DvdPackOutput(const DvdPackOutput&) = delete;
  DvdPackOutput& operator=(const DvdPackOutput&) = delete;

  // The caller's table of video object units, filled from the packs (may be null). It must
  // outlive the output; records past the last unit stay zeroed.
  void SetVobuTable(std::vector<DvdVobuRecord>* table) { table_ = table; }
  // The number of units recorded in the table so far.
  size_t VobuCount() const { return firstVobuSeen_ ? vobuIndex_ + 1 : 0; }

  // FFmpeg's custom-output write function; `opaque` is the output. Answers `length`, or an I/O
  // error once the output has failed.
  static int WriteCallback(void* opaque, uint8_t* bytes, int length);
  // Scans, buffers and writes the whole packs of `bytes` (a trailing partial pack is dropped); a
  // call without data flushes the buffer. Answers as WriteCallback.
  int WriteDvdPacks(const uint8_t* bytes, int length);

  // The packs handed over so far.
  uint32_t PackCount() const { return packCount_; }
  // A non-key video picture that produced packs: the current unit records how many packs it
  // lies from the unit's navigation pack, for its first three reference pictures.
  void NoteReferencePicture();

  // Writes the buffered packs, ends the last unit at `endTimeMs` and commits every part. False,
  // and no part left at its name, when anything failed.
  [[nodiscard]] bool Finish(int64_t endTimeMs);
  // Removes every part.
  void Abandon();
  bool HasFailed() const { return failed_; }
  // The names of the parts opened so far, in order.
  const std::vector<std::string>& PartPaths() const { return partPaths_; }

  // Lowers the split size of every output made while the restorer lives (a multiple of 2048).
  static ScopedRestore SetSplitBytesForTesting(uint64_t bytes);

 private:
  void FlushPackBuffer();
  void WriteSplitOutput(const uint8_t* bytes, uint64_t length);
  bool OpenNextPart();
  std::string NextPartPath();
  DvdVobuRecord* CurrentRecord();

  ExportSettings settings_;
  std::string outputFolder_;
  std::string fallbackName_;
  uint32_t title_ = 1;
  uint64_t splitBytes_ = kSplitBytes;
  uint64_t fileBytes_;  // starts full, so that the first write opens a file
  uint64_t bytesSinceNewFile_ = 0;
  uint64_t totalBytes_ = 0;
  uint32_t packCount_ = 0;
  uint32_t partNumber_ = 0;
  std::unique_ptr<uint8_t[]> packBuffer_;
  size_t packFill_ = 0;
  std::vector<std::unique_ptr<ReplacementFile>> parts_;
  std::vector<std::string> partPaths_;
  std::vector<DvdVobuRecord>* table_ = nullptr;
  size_t vobuIndex_ = 0;
  bool firstVobuSeen_ = false;
  bool failed_ = false;
  bool finished_ = false;
};
