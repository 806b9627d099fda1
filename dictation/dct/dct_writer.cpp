// SaveDctFile: writing a container.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "core/crypto/blowfish.h"
#include "core/files/fd_io.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/files/replacement_file.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "dictation/dct/dct_io.h"
#include "platform/check/check.h"

namespace {

constexpr int kDctWriteLockTimeoutMs = 3000;
constexpr mode_t kDctFileMode = 0600;

struct VersionAndFlags {
  uint16_t version;
  uint32_t flags;
};

// The order of the tests is the rule: a notice wins over everything, attachments force version 3
// with or without a key, and only then does a key pick version 2. An unkeyed file without
// attachments gets 0 for fewer than two channels and 1 otherwise. Two unkeyed channels give {1,
// 0}; add one attachment and the same file becomes {3, kDctHasAttachments}.
VersionAndFlags ChooseVersion(const DctFile& file, bool keyed, int channels) {
  if (file.noticeOnly)
    return {0, kDctNoticeOnly};
  if (file.attachments.head)
    return {3, keyed ? kDctHasAttachments | kDctEnciphered : kDctHasAttachments};
  if (!keyed)
    return {static_cast<uint16_t>(channels < 2 ? 0 : 1), 0};
  return {2, kDctEnciphered};
}

// Appends fields to the file and counts what was written; the first failure sticks.
class DctOutput {
 public:
  // A plan of 0 becomes 1, because Fraction divides by it.
  DctOutput(LWaitInterface* reporter, int fd, uint64_t plannedBytes)
      : reporter_(reporter), fd_(fd), planned_(plannedBytes ? plannedBytes : 1) {}

  int result() const { return result_; }
  uint64_t written() const { return written_; }

  // Once result_ has left kDctDone, further calls write nothing, so callers can emit a run of
  // fields and look at the result once. written_ also grows when the write failed, so it is
  // meaningful only while result_ is kDctDone.
  void Bytes(const void* bytes, uint64_t count) {
    if (result_ != kDctDone || count == 0)
      return;
    // Each write gets its own slice of the whole progress, given as start and span. With 1000
    // bytes planned, 200 written and 300 to come, the slice starts at 0.2 and spans 0.3.
    ProgressRangeWait piece(reporter_, Fraction(written_),
                            Fraction(written_ + count) - Fraction(written_));
    int copy = WriteWithProgress(&piece, fd_, bytes, count);
    result_ = copy == kResultDone        ? kDctDone
              : copy == kResultCancelled ? kDctCancelled
                                         : kDctFailed;
    written_ += count;
  }
  void U8(uint8_t value) { Bytes(&value, 1); }
  // The low byte goes first, whatever the byte order of the machine: 0x0102 is written as 02 01.
  void U16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Bytes(b, 4);
  }
  // At most 255 bytes of the text.
  void PString(const char* text) {
    size_t length = strlen(text);
    // The length must fit the single byte written ahead of the text. No terminator is written, so
    // that byte alone tells where the text ends.
    if (length > kDctMaxTextBytes)
      length = kDctMaxTextBytes;
    U8(static_cast<uint8_t>(length));
    Bytes(text, length);
  }
  // A u32 length, then the bytes, enciphered and padded to whole cipher blocks with a cipher.
  void Block(const uint8_t* bytes, uint64_t length, const Blowfish* cipher) {
    // The prefix holds the length before padding. With a cipher, a reader has to round it up to
    // whole blocks to find the next field: 13 bytes are announced as 13 but take 16.
    if (length > UINT32_MAX) {
      result_ = kDctFailed;
      return;
    }
    U32(static_cast<uint32_t>(length));
    Data(bytes, length, cipher);
  }
  void Data(const uint8_t* bytes, uint64_t length, const Blowfish* cipher) {
    if (!cipher) {
      Bytes(bytes, length);
      return;
    }
    // Rounds up to a multiple of the block size. With Blowfish's 8-byte blocks, 13 gives (13 + 7)
    // / 8 * 8 = 16, while 16 stays 16.
    uint64_t padded =
        (length + Blowfish::kBlockBytes - 1) / Blowfish::kBlockBytes * Blowfish::kBlockBytes;
    // EncryptBuffer works in place and the caller's bytes are const, so a copy is enciphered.
    // Empty input still allocates one byte but writes none.
    LArray<uint8_t> copy(padded ? padded : 1);
    if (length)
      memcpy(copy.data, bytes, length);
    cipher->EncryptBuffer(copy.data, padded);
    Bytes(copy.data, padded);
  }
  void Fail() { result_ = kDctFailed; }

 private:
  // Capped at 1 because the plan is an estimate that the real output may exceed.
  double Fraction(uint64_t position) const {
    double fraction = static_cast<double>(position) / static_cast<double>(planned_);
    return fraction < 1.0 ? fraction : 1.0;
  }

  LWaitInterface* reporter_;
  int fd_;
  uint64_t planned_;
  uint64_t written_ = 0;
  int result_ = kDctDone;
};

// An estimate that feeds nothing but the progress display. Cipher padding is not counted. Notes of
// 100 bytes and one channel of 8000 give 612 + 8004 = 8616.
uint64_t PlannedBytes(const DctTask& task) {
  uint64_t total = 512 + task.file->notes.length;
  for (DctAttachment* node = task.file->attachments.head; node; node = node->next)
    total += node->size + 260;
  for (BlockListNode* node = task.channels.head; node; node = node->next)
    total += node->size + 4;
  return total;
}

// Everything after the opening; kDctDone, or the result with its message already reported.
int WriteContainer(LWaitInterface* reporter, DctTask& task, int fd) {
  const DctFile& file = *task.file;
  const bool keyed = *task.key != 0;
  const int channels = task.ChannelCount();
  const VersionAndFlags choice = ChooseVersion(file, keyed, channels);
  Blowfish cipher;
  if (keyed && !file.noticeOnly)
    cipher.SetKey(task.key);
  // Block and Data take null to mean plain bytes.
  const Blowfish* enciphering = keyed && !file.noticeOnly ? &cipher : nullptr;

  DctOutput out(reporter, fd, PlannedBytes(task));
  out.U16(choice.version);
  out.U32(0);  // the total length, filled in at the end
  out.U32(choice.flags);
  out.U32(file.senderId);
  out.U32(file.number);
  if (!file.noticeOnly) {
    if (keyed)
      out.U8(DctKeyCheck(task.key));
    out.U32(static_cast<uint32_t>(file.created));
    out.PString(file.name);
    for (const char* field : file.fields)
      out.PString(field);
    out.U8(file.priority);
    LLongString notes;
    DctNotesToFile(file.notes, notes);
    out.Block(reinterpret_cast<const uint8_t*>(notes.c_str()), notes.length, enciphering);
    if (choice.flags & kDctHasAttachments) {
      int count = 0;
      for (DctAttachment* node = file.attachments.head; node; node = node->next)
        ++count;
      // The count is stored in one byte, where 256 would wrap to 0. Fail comes first, so neither
      // the count nor anything after it is written.
      if (count > UINT8_MAX)
        out.Fail();
      out.U8(static_cast<uint8_t>(count));
      for (DctAttachment* node = file.attachments.head; node; node = node->next) {
        out.PString(node->name);
        out.Block(node->data.data, node->size, enciphering);
      }
    }
    // These checks return directly because `out` still says done and the message is already
    // reported here. They are skipped after a failed write, which gets its own message below.
    if (out.result() == kDctDone && channels == 0) {
      reporter->ReportMessage(kDctNoChannels);
      return kDctFailed;
    }
    if (out.result() == kDctDone && channels > kDctMaxChannels) {
      reporter->ReportMessage(kDctTooManyChannels);
      return kDctFailed;
    }
    if (choice.version >= 1)
      out.U8(static_cast<uint8_t>(channels));
    // Version 0 carries neither a channel count nor a length prefix: its single channel simply
    // runs to the end of the file. It is chosen only without a key, so passing no cipher loses
    // nothing.
    for (BlockListNode* node = task.channels.head; node; node = node->next) {
      if (choice.version >= 1)
        out.Block(node->buffer.data, node->size, enciphering);
      else
        out.Data(node->buffer.data, node->size, nullptr);
    }
  }
  // The total includes padding, so it is known only now. pwrite patches it in place, where U32
  // would append. A total of 600 is stored as 58 02 00 00.
  if (out.result() == kDctDone) {
    uint64_t total = out.written();
    uint8_t length[4] = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                         static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24)};
    if (total > UINT32_MAX ||
        pwrite(fd, length, sizeof length, kDctLengthOffset) != static_cast<ssize_t>(sizeof length))
      out.Fail();
  }
  // A cancelled write returns without a message.
  if (out.result() == kDctFailed)
    reporter->ReportMessage(kDctWriteFailed);
  return out.result();
}

}  // namespace

int SaveDctFile(LWaitInterface* reporter, DctTask& task) {
  LDefaultWait quiet;
  if (!reporter)
    reporter = &quiet;
  TARVEL_CHECK(task.file);
  char fileName[kPathSize];
  (void)PathGetFileName(fileName, task.path);  // shown only
  LShortString title;
  title.Format(kDctSavingTitle, fileName);
  reporter->SetStatusText(title, 0);

  // A file already there stays locked against other writers and readers until it is replaced.
  int existing = open(task.path, O_RDONLY | O_CLOEXEC);
  // When the open fails, as for a new file, `existing` is -1 and the save goes on without a lock.
  if (existing != -1 && FlockWithRetry(existing, LOCK_EX | LOCK_NB, kDctWriteLockTimeoutMs) != 0) {
    close(existing);
    reporter->ReportMessage(kDctCannotOpen);
    return kDctFailed;
  }
  ReplacementFile replacement;
  int result = kDctFailed;
  if (!replacement.Create(task.path, kDctFileMode)) {
    reporter->ReportMessage(kDctCannotOpen);
  } else {
    result = WriteContainer(reporter, task, replacement.Fd());
    // Commit is reached only after a complete container, so a failed or cancelled write is never
    // put in place.
    if (result == kDctDone && !replacement.Commit()) {
      reporter->ReportMessage(kDctWriteFailed);
      result = kDctFailed;
    }
  }
  // Closing gives up the lock, so it has to come after Commit.
  if (existing != -1)
    close(existing);
  return result;
}
