/*
 * Converted samples are appended to a WAV file through the descriptor's position, while header and
 * size fields are patched at fixed offsets. Sound too long for one data chunk continues in further
 * data chunks, so a count of data bytes and a file offset differ by the chunk headers between
 * them; DataOffset and FramesBefore translate, and WriteFrames must place headers exactly where
 * they expect. Sizes are only final after Finish, which also closes the descriptor; a descriptor
 * of -1 marks a sink that is finished or never opened.
 */
#include "audio/codecs/wav_file_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/files/fd_io.h"
#include "core/memory/memory.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask

// Opens `path` for writing without truncating it and takes a shared lock without waiting; -1 when
// either fails.
int OpenShared(const char* path) {
  if (!path)
    return -1;
  int fd;
  while ((fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode)) < 0 && errno == EINTR) {
  }
  if (fd < 0)
    return -1;
  // A conflicting exclusive lock makes the open fail at once. The lock goes away when the
  // descriptor is closed.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// pwrite leaves the file position alone, so patching a header does not disturb where the next
// samples are appended.
bool WriteAt(int fd, uint64_t offset, const void* bytes, uint64_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    ssize_t done = pwrite(fd, p, count, off_t(offset));
    if (done < 0 && errno == EINTR)
      continue;
    // A return of 0 counts as failure too, or the loop could spin without progress.
    if (done <= 0)
      return false;
    p += done;
    offset += uint64_t(done);
    count -= uint64_t(done);
  }
  return true;
}

}  // namespace

WavFileSink::WavFileSink(const char* path,
                         int32_t rateHz,
                         uint8_t channels,
                         uint32_t bytesPerSample,
                         uint16_t formatTag,
                         int64_t startFrames)
    : LSoundSinkBase(rateHz, channels, OpenShared(path)),
      bytesPerSample_(bytesPerSample),
      bytesPerFrame_(uint64_t(channels_) * bytesPerSample),
      formatTag_(formatTag) {
  buffer_.reset(NewArrayNoThrow(bytesPerFrame_ * kBlockFrames));
  if (descriptor_ < 0) {
    FailWithSystemError();  // errno of the open or the lock
    return;
  }
  if (!buffer_) {
    error_ = 1;
    return;
  }
  if (!WriteHeader(kGrowingRiffSize, kGrowingDataSize))
    FailWithSystemError();
  uint64_t offset = kHeaderBytes;
  if (startFrames > 0) {
    // Keep the frames asked for, as far as the file holds whole ones.
    struct stat info;
    const uint64_t size = fstat(descriptor_, &info) == 0 ? uint64_t(info.st_size) : 0;
    // The cap keeps the byte count within half the 64-bit range, so neither the product nor the
    // added chunk headers overflow and the frame count fits in int64_t.
    const uint64_t maxFrames = (UINT64_MAX / 2) / bytesPerFrame_;
    uint64_t wanted = uint64_t(startFrames) < maxFrames ? uint64_t(startFrames) : maxFrames;
    uint64_t target = kHeaderBytes + DataOffset(wanted * bytesPerFrame_);
    if (target > size) {
      // The file is shorter than asked, so only its whole frames count: with 4-byte frames and 10
      // bytes after the header, 2 frames stay and the 2 stray bytes are cut below.
      wanted = uint64_t(FramesBefore(size));
      target = kHeaderBytes + DataOffset(wanted * bytesPerFrame_);
    }
    framesWritten_ = int64_t(wanted);
    offset = target;
  }
  // The position must end up at the cut, since later samples are written sequentially from there.
  if (lseek(descriptor_, off_t(offset), SEEK_SET) < 0 || ftruncate(descriptor_, off_t(offset)) != 0)
    FailWithSystemError();
}

WavFileSink::~WavFileSink() {
  if (descriptor_ >= 0)
    (void)Finish();  // no one reads a result here: callers that need it use FinishSink first
}

// File distance from the start of the sound to the end of `dataBytes`. A chunk that is exactly
// full adds no header for the next: one extra header covers 1 to kExtraChunkMaxBytes bytes past
// the first chunk, and one byte more makes it two.
uint64_t WavFileSink::DataOffset(uint64_t dataBytes) {
  if (dataBytes <= kFirstChunkMaxBytes)
    return dataBytes;
  const uint64_t extraHeaders = 1 + (dataBytes - kFirstChunkMaxBytes - 1) / kExtraChunkMaxBytes;
  return dataBytes + extraHeaders * kChunkHeaderBytes;
}

// Inverse of DataOffset, rounded down to whole frames. A tail no longer than a chunk header holds
// no sound and is ignored.
int64_t WavFileSink::FramesBefore(uint64_t offset) const {
  if (offset <= uint64_t(kHeaderBytes))
    return 0;
  uint64_t rest = offset - kHeaderBytes;
  uint64_t data = rest < kFirstChunkMaxBytes ? rest : kFirstChunkMaxBytes;
  rest -= data;
  while (rest > kChunkHeaderBytes) {
    rest -= kChunkHeaderBytes;
    const uint64_t take = rest < kExtraChunkMaxBytes ? rest : kExtraChunkMaxBytes;
    data += take;
    rest -= take;
  }
  return int64_t(data / bytesPerFrame_);
}

bool WavFileSink::WriteHeader(uint32_t riffSize, uint32_t dataSize) {
  uint8_t header[kHeaderBytes];
  memcpy(header, "RIFF", 4);
  StoreLE32(header + 4, riffSize);
  memcpy(header + 8, "WAVEfmt ", 8);
  StoreLE32(header + 16, kFmtChunkBytes);
  StoreLE16(header + 20, formatTag_);
  StoreLE16(header + 22, channels_);
  StoreLE32(header + 24, uint32_t(rate_));
  const uint32_t bits = uint32_t(bytesPerSample_ * 8);
  StoreLE32(header + 28, uint32_t(uint64_t(uint32_t(rate_)) * channels_ * bits / 8));
  StoreLE16(header + 32, uint32_t(bytesPerFrame_));
  StoreLE16(header + 34, bits);
  // Length of the format chunk's extension, here none; this field puts the data chunk's name at
  // byte 38.
  StoreLE16(header + 36, 0);
  memcpy(header + 38, "data", 4);
  StoreLE32(header + 42, dataSize);
  return WriteAt(descriptor_, 0, header, sizeof header);
}

void WavFileSink::WriteConverted(const float* in,
                                 int64_t frames,
                                 void (*convert)(const float* in, uint8_t* out, uint64_t count)) {
  if (!in || frames <= 0)
    return;
  if (descriptor_ < 0) {
    error_ = 1;  // not open, or finished: these frames are lost
    return;
  }
  // The buffer holds kBlockFrames frames, so longer input is converted in pieces; `convert` counts
  // samples, hence the factor of channels_.
  for (int64_t done = 0; done < frames;) {
    const int64_t n = frames - done < kBlockFrames ? frames - done : kBlockFrames;
    convert(in + done * channels_, buffer_.get(), uint64_t(n) * channels_);
    WriteFrames(buffer_.get(), n);
    done += n;
  }
}

void WavFileSink::WriteFrames(const uint8_t* bytes, int64_t frames) {
  // Taken before framesWritten_ grows, because the place within the current chunk follows from the
  // bytes already stored.
  uint64_t written = uint64_t(framesWritten_) * bytesPerFrame_;
  uint64_t remaining = uint64_t(frames) * bytesPerFrame_;
  framesWritten_ += frames;
  while (remaining > 0) {
    uint64_t room;
    if (written < kFirstChunkMaxBytes) {
      room = kFirstChunkMaxBytes - written;
    } else {
      // A remainder of 0 means that the first chunk or an extra one has just filled up. The next
      // header is written only now that more data follows, which matches DataOffset.
      const uint64_t used = (written - kFirstChunkMaxBytes) % kExtraChunkMaxBytes;
      room = used == 0 ? 0 : kExtraChunkMaxBytes - used;
    }
    if (room == 0) {
      // A further chunk begins; its size is filled in at the finish.
      static const uint8_t kChunkHeader[kChunkHeaderBytes] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
      if (!WriteFully(descriptor_, kChunkHeader, sizeof kChunkHeader)) {
        FailWithSystemError();
        return;
      }
      room = kExtraChunkMaxBytes;
    }
    // A block may cross a chunk border, in which case the loop writes it in parts with a header
    // between them.
    const uint64_t take = remaining < room ? remaining : room;
    if (!WriteFully(descriptor_, bytes, take)) {
      FailWithSystemError();
      return;
    }
    bytes += take;
    written += take;
    remaining -= take;
  }
}

void WavFileSink::Truncate(int64_t frames) {
  if (descriptor_ < 0 || frames > framesWritten_)
    return;
  // A negative count empties the sink. If the cut falls on a chunk border, the following header is
  // removed as well, and the next write puts it back.
  framesWritten_ = frames > 0 ? frames : 0;
  const uint64_t end = kHeaderBytes + DataOffset(uint64_t(framesWritten_) * bytesPerFrame_);
  if (lseek(descriptor_, off_t(end), SEEK_SET) < 0 || ftruncate(descriptor_, off_t(end)) != 0)
    FailWithSystemError();
}

bool WavFileSink::Finish() {
  if (descriptor_ < 0)
    return !HasError();
  const uint64_t dataBytes = uint64_t(framesWritten_) * bytesPerFrame_;
  const uint64_t first = dataBytes < kFirstChunkMaxBytes ? dataBytes : kFirstChunkMaxBytes;
  // Each later step is combined as `step && ok`, so an early failure is remembered while the
  // remaining sizes are still written and the descriptor is still closed.
  bool ok = WriteHeader(uint32_t(first + kRiffSizeOverData), uint32_t(first));
  uint64_t offset = kHeaderBytes + first;
  for (uint64_t rest = dataBytes - first; rest > 0;) {
    const uint64_t size = rest < kExtraChunkMaxBytes ? rest : kExtraChunkMaxBytes;
    uint8_t sizeField[4];
    StoreLE32(sizeField, uint32_t(size));
    // The size field follows the four letters of the chunk's name.
    ok = WriteAt(descriptor_, offset + 4, sizeField, 4) && ok;
    offset += kChunkHeaderBytes + size;
    rest -= size;
  }
  if (dataBytes % 2) {
    // RIFF chunks are word-aligned: an odd data length gets a pad byte.
    static const uint8_t kPad = 0;
    ok = WriteAt(descriptor_, offset, &kPad, 1) && ok;
  }
  // After EINTR the descriptor is closed all the same (Linux); only a real error counts.
  ok = (close(descriptor_) == 0 || errno == EINTR) && ok;
  // Makes a second Finish, including the destructor's, return the stored state instead of closing
  // a number that may by then belong to another file.
  descriptor_ = -1;
  if (!ok)
    FailWithSystemError();
  return !HasError();
}
