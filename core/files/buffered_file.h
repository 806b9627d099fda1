#pragma once

#include <cstddef>
#include <cstdint>

// An 8 KB read buffer over a file descriptor, for readers that ask for many small fields: one
// read() serves many requests, and large requests skip the buffer. The owner opens the file
// (read-only, close-on-exec), attaches the descriptor and closes it when done; this object never
// closes it. The buffer holds the bytes just before the descriptor's offset, so the logical
// position is that offset minus the unread bytes (end - position). One thread at a time.
class BufferedFile {
 public:
  static constexpr size_t kBufferSize = 8192;
  // Requests of at least this many bytes go straight to read() when the buffer is empty.
  static constexpr size_t kBypassBytes = 257;

  int fd = -1;
  uint8_t buffer[kBufferSize];
  uint64_t position = 0;
  uint64_t end = 0;

  // Takes `descriptor` (or -1) and empties the buffer.
  void Attach(int descriptor) {
    fd = descriptor;
    EmptyBuffer();
  }
  // Drops the buffered bytes; for owners that move the descriptor themselves.
  void EmptyBuffer() { position = end = 0; }

  // Reads one line into `line` (`size` bytes, always NUL-terminated; longer lines are cut and the
  // rest skipped). CR, LF and CR LF each end a line, also when the LF comes with the next refill.
  // True when a line end was met or anything was read before the end of the file.
  [[nodiscard]] bool ReadLine(char* line, size_t size);
  // Copies up to `count` bytes; fewer only at the end of the file or on an error.
  uint64_t Read(void* destination, uint64_t count);
  // The logical position: the descriptor's offset (0 when unknown) minus the unread bytes.
  int64_t Tell() const;
  // Moves by `offset` from the logical position and empties the buffer.
  void Seek(int64_t offset);

 private:
  // One read() of up to kBufferSize bytes into the emptied buffer; false when it yields nothing.
  [[nodiscard]] bool Refill();
};
