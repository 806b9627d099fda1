// LoadDctFile and LoadDctHeader: reading a container from outside.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/crypto/blowfish.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "dictation/dct/dct_io.h"
#include "platform/check/check.h"

namespace {

// Bounds the wait for the shared lock; when it runs out, the load ends with kDctCannotOpen.
constexpr int kDctLockTimeoutMs = 3000;

// kHeader stops after the priority, before the length of the notes is read.
enum class ReadScope { kHeader, kWhole };

// Reads a container front to back, never past the size the file had when it was opened. Each
// field read reports the share of the file read so far.
class DctInput {
 public:
  DctInput(LWaitInterface* reporter, int fd, uint64_t size)
      : reporter_(reporter), fd_(fd), size_(size) {}

  // Cannot wrap below zero: Read refuses a count past the end before it moves position_.
  uint64_t Remaining() const { return size_ - position_; }

  // kDctDone, kDctCancelled or kDctFailed (too few bytes left or a failed read).
  int Read(void* out, uint64_t count) {
    if (count > Remaining())
      return kDctFailed;
    // Maps this read onto its share of the file: 300 bytes at position 200 of 1000 start at 0.2
    // and span 0.3.
    ProgressRangeWait piece(reporter_, Fraction(position_),
                            Fraction(position_ + count) - Fraction(position_));
    int result = ReadWithProgress(&piece, fd_, out, count);
    // Only a complete read moves the position. After a failed one it may no longer agree with the
    // descriptor's offset, so callers give up instead of reading on.
    if (result == kResultDone)
      position_ += count;
    return result == kResultCancelled ? kDctCancelled
           : result == kResultDone    ? kDctDone
                                      : kDctFailed;
  }

  bool U8(uint8_t& value) { return Read(&value, 1) == kDctDone; }
  bool U16(uint16_t& value) {
    uint8_t b[2];
    if (Read(b, 2) != kDctDone)
      return false;
    // Assembled from single bytes, so the result does not depend on the byte order of the machine.
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t& value) {
    uint8_t b[4];
    if (Read(b, 4) != kDctDone)
      return false;
    value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
  }
  // A length-prefixed text into a 260-byte buffer.
  bool PString(char* out) {
    // The one-byte prefix limits the text to 255 bytes, so with the terminator it needs at most
    // 256 of the buffer.
    uint8_t length;
    if (!U8(length) || Read(out, length) != kDctDone)
      return false;
    out[length] = 0;
    return true;
  }
  // A block of `length` bytes; enciphered blocks are padded to whole cipher blocks on disk and
  // deciphered here. `out` holds the plain bytes (at least one byte is allocated).
  int Block(uint32_t length, const Blowfish* cipher, LArray<uint8_t>& out) {
    // 64 bits wide, so rounding up a length close to 4 GB cannot overflow. With 8-byte blocks a
    // length of 11 is stored as (11 + 7) / 8 * 8 = 16.
    uint64_t stored = length;
    if (cipher)
      stored = (stored + Blowfish::kBlockBytes - 1) / Blowfish::kBlockBytes * Blowfish::kBlockBytes;
    // Must come before the allocation: a wrong length in a tiny file could otherwise ask for 4 GB.
    if (stored > Remaining())
      return kDctFailed;
    if (!out.Allocate(stored + 1))
      return kDctFailed;
    int result = Read(out.data, stored);
    // Deciphers only a block that was read completely. The padding stays behind the plain bytes,
    // so callers go by `length` and not by the size of the array.
    if (result == kDctDone && cipher)
      cipher->DecryptBuffer(out.data, stored);
    return result;
  }

 private:
  // An empty file counts as fully read, which avoids dividing zero by zero.
  double Fraction(uint64_t position) const {
    return size_ ? static_cast<double>(position) / static_cast<double>(size_) : 1.0;
  }

  LWaitInterface* reporter_;
  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Returns the failure code so that callers can report and leave in one statement. The reporter is
// not null here, because LoadDct puts a quiet one in its place.
int FailRead(LWaitInterface* reporter, const char* message) {
  reporter->ReportMessage(message);
  return kDctFailed;
}

// A block read's result, with the message of a failure.
int BlockResult(LWaitInterface* reporter, int result) {
  // A cancelled read passes through without a message; only a failure is reported.
  return result == kDctFailed ? FailRead(reporter, kDctReadFailed) : result;
}

class DctReader {
 public:
  // Borrows the descriptor, which LoadDct closes, and needs task.file to be set, since file_
  // refers to the same object.
  DctReader(LWaitInterface* reporter, DctTask& task, int fd, uint64_t size)
      : reporter_(reporter), task_(task), file_(*task.file), in_(reporter, fd, size), fd_(fd) {}
  ~DctReader() {
    // The state becomes kKeyAccepted right after SetKey, so it tells whether there is a schedule
    // to overwrite.
    if (file_.cipher == DctCipherState::kKeyAccepted)
      cipher_.SetKeyBytes(kWipe, sizeof kWipe);  // no key schedule left in memory
  }

  // Reads the parts in the order they have on disk, as each one starts where the last ended. On a
  // failure or cancellation, the parts read so far stay in the file object and the channel list.
  int Run(ReadScope scope) {
    if (!in_.U16(file_.version))
      return FailRead(reporter_, kDctReadFailed);
    if (file_.version > kDctMaxVersion)
      return FailRead(reporter_, kDctBadVersion);
    uint32_t flags;
    if (!in_.U32(file_.totalLength))
      return FailRead(reporter_, kDctReadFailed);
    // Checked before anything else is read, so a cut or extended file is refused while the
    // container is still empty of texts.
    if (!LengthMatches())
      return FailRead(reporter_, kDctBadLength);
    if (!in_.U32(flags) || !in_.U32(file_.senderId) || !in_.U32(file_.number))
      return FailRead(reporter_, kDctReadFailed);
    file_.noticeOnly = flags & kDctNoticeOnly ? 1 : 0;
    if (file_.noticeOnly)
      return kDctDone;
    // Has to run before the texts, because an enciphered file has its check byte between the
    // number and the creation time.
    if (int result = ReadCipherState(flags); result != kDctDone)
      return result;
    if (!ReadHeaderTexts())
      return FailRead(reporter_, kDctReadFailed);
    // The header is in the clear, but without the key the blocks after it could not be deciphered.
    if (scope == ReadScope::kHeader || file_.cipher == DctCipherState::kKeyMissing)
      return kDctDone;
    if (int result = ReadNotes(); result != kDctDone)
      return result;
    if (flags & kDctHasAttachments) {
      if (int result = ReadAttachments(); result != kDctDone)
        return result;
    }
    if (int result = ReadChannels(); result != kDctDone)
      return result;
    // Asks for the file's size again, so a file that grew or shrank during the load is refused at
    // the end.
    return LengthMatches() ? kDctDone : FailRead(reporter_, kDctBadLength);
  }

 private:
  static constexpr uint8_t kWipe[8] = {};

  bool LengthMatches() const {
    struct stat info;
    return fstat(fd_, &info) == 0 && static_cast<uint64_t>(info.st_size) == file_.totalLength;
  }

  // Null makes Block take the stored bytes as they are, without padding.
  const Blowfish* Cipher() const {
    return file_.cipher == DctCipherState::kKeyAccepted ? &cipher_ : nullptr;
  }

  int ReadCipherState(uint32_t flags) {
    file_.cipher = DctCipherState::kPlain;
    // Below version 2 the flag is ignored and no check byte is read; the next byte already belongs
    // to the creation time.
    if (!(flags & kDctEnciphered) || file_.version < 2)
      return kDctDone;
    uint8_t check;
    if (!in_.U8(check))
      return FailRead(reporter_, kDctReadFailed);
    // Tested after the check byte has been consumed, so that the texts which follow are read from
    // the right offset.
    if (!*task_.key) {
      file_.cipher = DctCipherState::kKeyMissing;
      return kDctDone;
    }
    if (DctKeyCheck(task_.key) != check) {
      file_.cipher = DctCipherState::kKeyWrong;
      return FailRead(reporter_, kDctWrongKey);
    }
    cipher_.SetKey(task_.key);
    file_.cipher = DctCipherState::kKeyAccepted;
    return kDctDone;
  }

  bool ReadHeaderTexts() {
    uint32_t created;
    if (!in_.U32(created) || !in_.PString(file_.name))
      return false;
    file_.created = static_cast<time_t>(created);
    for (char* field : file_.fields) {
      if (!in_.PString(field))
        return false;
    }
    return in_.U8(file_.priority);
  }

  int ReadNotes() {
    uint32_t length;
    if (!in_.U32(length))
      return FailRead(reporter_, kDctReadFailed);
    LArray<uint8_t> bytes;
    if (int result = BlockResult(reporter_, in_.Block(length, Cipher(), bytes)); result != kDctDone)
      return result;
    // Passes the plain length, which leaves out the cipher padding.
    DctNotesFromFile(reinterpret_cast<const char*>(bytes.data), length, file_.notes);
    return kDctDone;
  }

  int ReadAttachments() {
    uint8_t count;
    if (!in_.U8(count))
      return FailRead(reporter_, kDctReadFailed);
    for (int i = 0; i < count; ++i) {
      auto* node = new DctAttachment;
      char stored[kPathSize];
      uint32_t length;
      if (!in_.PString(stored) || !in_.U32(length)) {
        delete node;
        return FailRead(reporter_, kDctReadFailed);
      }
      // Before version 3 the position is put in front of the stored name: "memo.doc" as the first
      // attachment becomes "Attachment0memo.doc".
      if (file_.version < 3) {
        LShortString numbered;
        numbered.Format("Attachment%d%s", i, stored);
        CopyBounded(node->name, numbered, sizeof node->name);
      } else {
        CopyBounded(node->name, stored, sizeof node->name);
      }
      int result = BlockResult(reporter_, in_.Block(length, Cipher(), node->data));
      node->size = length;
      // Appended before the result is looked at, so the list owns the node even when its block
      // failed and it is not leaked.
      file_.attachments.PushBack(node);
      if (result != kDctDone)
        return result;
    }
    return kDctDone;
  }

  int ReadChannels() {
    // Version 0 has neither a channel count nor a length. It is also never enciphered, so the
    // remaining bytes are the channel exactly.
    if (file_.version == 0) {  // one channel: the rest of the file
      uint64_t rest = in_.Remaining();
      // Block takes a 32-bit length; the cast below would silently cut a larger rest.
      if (rest > UINT32_MAX)
        return FailRead(reporter_, kDctReadFailed);
      return ReadChannel(static_cast<uint32_t>(rest));
    }
    uint8_t count;
    if (!in_.U8(count))
      return FailRead(reporter_, kDctReadFailed);
    if (count == 0)
      return FailRead(reporter_, kDctNoChannels);
    if (count > kDctMaxChannels)
      return FailRead(reporter_, kDctTooManyChannels);
    for (int i = 0; i < count; ++i) {
      uint32_t length;
      if (!in_.U32(length))
        return FailRead(reporter_, kDctReadFailed);
      if (int result = ReadChannel(length); result != kDctDone)
        return result;
    }
    return kDctDone;
  }

  int ReadChannel(uint32_t length) {
    auto* node = new BlockListNode;
    int result = BlockResult(reporter_, in_.Block(length, Cipher(), node->buffer));
    node->size = length;
    // As with attachments, the list takes the node before the result is returned, so a failed
    // channel is freed with the task or by the next load.
    task_.channels.PushBack(node);
    return result;
  }

  LWaitInterface* reporter_;
  DctTask& task_;
  DctFile& file_;
  DctInput in_;
  int fd_;
  Blowfish cipher_;
};

int LoadDct(LWaitInterface* reporter, DctTask& task, ReadScope scope) {
  // Replaces a null reporter so that the code below needs no null checks. It is declared here
  // because it must outlive the reader.
  LDefaultWait quiet;
  if (!reporter)
    reporter = &quiet;
  char fileName[kPathSize];
  (void)PathGetFileName(fileName, task.path);  // shown only
  LShortString title;
  title.Format(kDctLoadingTitle, fileName);
  reporter->SetStatusText(title, 0);
  TARVEL_CHECK(task.file);
  // Emptied before the file is opened, so a load that fails leaves nothing of an earlier container
  // behind.
  task.file->Reset();
  task.channels.Clear();

  int fd = open(task.path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  // The shared lock admits other readers but not a holder of an exclusive lock. The size is taken
  // only once the lock is held. A folder can be opened read-only too, hence the test for a regular
  // file.
  if (fd == -1 || FlockWithRetry(fd, LOCK_SH | LOCK_NB, kDctLockTimeoutMs) != 0 ||
      fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd != -1)
      close(fd);
    return FailRead(reporter, kDctCannotOpen);
  }
  DctReader reader(reporter, task, fd, static_cast<uint64_t>(info.st_size));
  int result = reader.Run(scope);
  // Closing the descriptor also gives up the lock, so it is held for the whole read.
  close(fd);
  return result;
}

}  // namespace

int LoadDctFile(LWaitInterface* reporter, DctTask& task) {
  return LoadDct(reporter, task, ReadScope::kWhole);
}

int LoadDctHeader(LWaitInterface* reporter, DctTask& task) {
  return LoadDct(reporter, task, ReadScope::kHeader);
}
