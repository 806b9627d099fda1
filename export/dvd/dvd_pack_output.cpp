/*
 * Takes a DVD program stream pack by pack and spreads it over size-limited files. The first pack
 * of each call is scanned to see whether it starts a new video object unit and, given a table, to
 * fill that unit's record; the packs then wait in a buffer that is flushed before the next unit is
 * added. Flushing cuts the data at the split size and opens the next part on demand. Once failed_
 * is set, further writes are refused. Finish must come last: it flushes, closes the last record
 * and commits the parts.
 */
#include "export/dvd/dvd_pack_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files/file_lock.h"
#include "export/vob/vob_file_name.h"
#include "platform/testing/scoped_restore.h"

extern "C" {
#include <libavutil/error.h>
}

namespace {

constexpr int kPartLockTimeoutMs = 1000;
// The umask narrows this: under 077 a part ends up as 0600.
constexpr mode_t kPartMode = 0666;

uint64_t splitBytesForTesting = 0;

// A short write resumes after the bytes taken and an interrupted one is repeated; a result of 0
// counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const uint8_t* bytes, uint64_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    length -= uint64_t(written);
  }
  return true;
}

// `name` with "_number" before its extension (the last "." of its last component).
std::string WithNumber(const std::string& name, uint32_t number) {
  // A dot in a folder name does not count: "a.b/movie" with 2 becomes "a.b/movie_2", but
  // "movie.vob" becomes "movie_2.vob".
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  const size_t at =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
  return name.substr(0, at) + "_" + std::to_string(number) + name.substr(at);
}

}  // namespace

DvdPackOutput::DvdPackOutput(const ExportSettings& settings, const std::string& outputPath)
    : settings_(settings), packBuffer_(std::make_unique<uint8_t[]>(kPackBufferBytes)) {
  settings_.dvdFileNamePattern[sizeof settings_.dvdFileNamePattern - 1] = '\0';
  const size_t slash = outputPath.find_last_of('/');
  outputFolder_ = slash == std::string::npos ? "" : outputPath.substr(0, slash);
  fallbackName_ = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
  title_ = settings_.dvdTitle ? settings_.dvdTitle : 1;
  if (splitBytesForTesting)
    splitBytes_ = splitBytesForTesting;
  fileBytes_ = splitBytes_;
}

DvdPackOutput::~DvdPackOutput() {
  Abandon();
}

ScopedRestore DvdPackOutput::SetSplitBytesForTesting(uint64_t bytes) {
  const uint64_t old = splitBytesForTesting;
  // Rounds down to whole packs: 5000 becomes 4096, and less than one pack becomes 0, which the
  // constructor takes as no override.
  splitBytesForTesting = bytes / kDvdPackBytes * kDvdPackBytes;
  return ScopedRestore([old] { splitBytesForTesting = old; });
}

int DvdPackOutput::WriteCallback(void* opaque, uint8_t* bytes, int length) {
  return static_cast<DvdPackOutput*>(opaque)->WriteDvdPacks(bytes, length);
}

DvdVobuRecord* DvdPackOutput::CurrentRecord() {
  return table_ && firstVobuSeen_ ? &(*table_)[vobuIndex_] : nullptr;
}

int DvdPackOutput::WriteDvdPacks(const uint8_t* bytes, int length) {
  if (failed_ || finished_)
    return AVERROR(EIO);
  const uint64_t whole = length > 0 ? uint64_t(length) / kDvdPackBytes * kDvdPackBytes : 0;
  bool navigation = false;
  if (whole > 0) {
    // Taken before the counters advance, so it describes where this pack begins. The first scan
    // just learns the start code, because a navigation pack must move on to a fresh record before
    // the second scan fills one.
    const DvdScanPlace place{bytesSinceNewFile_, totalBytes_, partNumber_, splitBytes_};
    uint32_t code = 0;
    ScanProgramStreamPack(bytes, 0, &code, nullptr, place);
    navigation = code == kNavigationStartCode;
    if (navigation && table_) {
      if (firstVobuSeen_)
        ++vobuIndex_;
      firstVobuSeen_ = true;
      if (vobuIndex_ >= table_->size())
        table_->resize(table_->size() + kVobuTableGrowth);
      (*table_)[vobuIndex_].firstVideoPts = kDvdPtsUnset;
      (*table_)[vobuIndex_].lastVideoPts = kDvdPtsUnset;
    }
    if (DvdVobuRecord* record = CurrentRecord())
      ScanProgramStreamPack(bytes, 0, &code, record, place);
  }
  // A navigation pack pushes the previous unit out first. The buffer holds 976 whole packs, so a
  // longer unit is flushed in pieces.
  if (whole == 0 || navigation || packFill_ + whole > kPackBufferBytes)
    FlushPackBuffer();
  if (whole > kPackBufferBytes) {
    WriteSplitOutput(bytes, whole);
  } else if (whole > 0) {
    memcpy(packBuffer_.get() + packFill_, bytes, whole);
    packFill_ += whole;
  }
  bytesSinceNewFile_ += whole;
  totalBytes_ += whole;
  packCount_ += uint32_t(whole / kDvdPackBytes);
  return failed_ ? AVERROR(EIO) : length;
}

void DvdPackOutput::NoteReferencePicture() {
  DvdVobuRecord* record = CurrentRecord();
  if (!record)
    return;
  // Zero marks a free slot. With the navigation pack at sector 10 and 25 packs counted, the slot
  // gets 15; a fourth picture changes nothing.
  for (uint32_t* end : {&record->firstRefEnd, &record->secondRefEnd, &record->thirdRefEnd}) {
    if (*end == 0) {
      *end = packCount_ - record->navSector;
      return;
    }
  }
}

void DvdPackOutput::FlushPackBuffer() {
  if (packFill_ > 0)
    WriteSplitOutput(packBuffer_.get(), packFill_);
  packFill_ = 0;
}

void DvdPackOutput::WriteSplitOutput(const uint8_t* bytes, uint64_t length) {
  while (length > 0 && !failed_) {
    if (fileBytes_ < splitBytes_) {
      const uint64_t count = std::min(length, splitBytes_ - fileBytes_);
      if (!WriteAll(parts_.back()->Fd(), bytes, count)) {
        failed_ = true;
        break;
      }
      fileBytes_ += count;
      bytes += count;
      length -= count;
      continue;
    }
    if (!OpenNextPart()) {
      failed_ = true;
      break;
    }
    fileBytes_ = 0;
    // Buffered bytes were counted on arrival, so the new part starts with those still unwritten:
    // five buffered packs at a four-pack limit leave 2048 for the second part.
    bytesSinceNewFile_ = length;
  }
}

std::string DvdPackOutput::NextPartPath() {
  const char* pattern =
      settings_.dvdFileNamePattern[0] ? settings_.dvdFileNamePattern : fallbackName_.c_str();
  char name[kVobFileNameSize] = {};
  bool named = true;
  // A title-only pattern gives the same name for each part, so the numbering below tells them
  // apart: title 3 with "VTS_%02d_1.VOB" gives "VTS_03_1.VOB", then "VTS_03_1_2.VOB".
  if (settings_.dvdPatternTakesTitleOnly)
    named = FormatVobFileName(pattern, title_, 1, name);
  else if (strchr(pattern, '%'))
    named = FormatVobFileName(pattern, title_, partNumber_ + 1, name);
  else if (strlen(pattern) < sizeof name)
    memcpy(name, pattern, strlen(pattern) + 1);
  else
    named = false;
  if (!named || !name[0])
    return "";
  const std::string path = outputFolder_.empty() ? name : outputFolder_ + "/" + name;
  // A name that repeats an earlier part's would replace that part: number it instead.
  std::string unique = path;
  for (uint32_t number = partNumber_ + 1;
       std::find(partPaths_.begin(), partPaths_.end(), unique) != partPaths_.end(); ++number)
    unique = WithNumber(path, number);
  return unique;
}

bool DvdPackOutput::OpenNextPart() {
  const std::string path = NextPartPath();
  if (path.empty())
    return false;
  auto part = std::make_unique<ReplacementFile>();
  if (!part->Create(path.c_str(), kPartMode))
    return false;
  if (FlockWithRetry(part->Fd(), LOCK_EX | LOCK_NB, kPartLockTimeoutMs) != 0 ||
      lseek(part->Fd(), 0, SEEK_END) < 0)
    return false;  // the part's destructor removes its temporary file
  // Changed only after every step succeeded, so a failed attempt leaves the number and both lists
  // as they were.
  ++partNumber_;
  parts_.push_back(std::move(part));
  partPaths_.push_back(path);
  return true;
}

bool DvdPackOutput::Finish(int64_t endTimeMs) {
  if (finished_)
    return !failed_;
  FlushPackBuffer();
  finished_ = true;
  ++packCount_;
  if (DvdVobuRecord* record = CurrentRecord()) {
    constexpr uint64_t kDvdTicksPerMs = 90;
    // The stream's times start where the first picture shows (the muxer's lead before it), which
    // is the export's time 0.
    const uint64_t firstPts = (*table_)[0].firstVideoPts;
    const uint64_t streamStart = firstPts == kDvdPtsUnset ? 0 : firstPts;
    // Presentation times run at 90 kHz: a first picture at 9000 and an end of 2000 ms give 189000.
    // A negative end time counts as 0, and the unit cannot end before its own first picture.
    uint64_t end = streamStart + uint64_t(std::max<int64_t>(endTimeMs, 0)) * kDvdTicksPerMs;
    if (record->firstVideoPts != kDvdPtsUnset)
      end = std::max(end, record->firstVideoPts);
    record->lastVideoPts = end;
  }
  // An output that received no whole pack has no part and counts as failed.
  if (failed_ || parts_.empty()) {
    failed_ = true;
    Abandon();
    return false;
  }
  for (std::unique_ptr<ReplacementFile>& part : parts_) {
    // One failed commit abandons the whole list, including parts committed earlier in this loop.
    if (!part->Commit()) {
      failed_ = true;
      Abandon();
      return false;
    }
  }
  return true;
}

void DvdPackOutput::Abandon() {
  for (std::unique_ptr<ReplacementFile>& part : parts_)
    part->Abandon();
}
