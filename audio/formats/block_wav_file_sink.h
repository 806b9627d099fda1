#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// The file side of the WAV writers that store coded blocks (GSM 6.10, IMA ADPCM): creates the file
// (truncated, with a shared lock that tells others it is in use), appends the blocks, and at the
// end adds the RIFF pad byte and rewrites the header with the final sizes. A derived writer writes
// its provisional header in its constructor and calls FinishFile() in its destructor after its
// last block. A file that cannot be created or written sets the error flag; stores are then
// dropped. Written by one thread at a time.
class BlockWavFileSink : public LSoundSinkBase {
 protected:
  BlockWavFileSink(const char* path, int32_t sampleRate);

  // Writes the header at the file's start: provisional sizes while `final` is false.
  virtual void WriteHeader(bool final) = 0;
  // Adds the pad byte when the data is odd, rewrites the header and closes the file.
  void FinishFile();
  // Writes at the file's offset; false (and the error flag set) when that fails, or when nothing
  // can be stored any more.
  [[nodiscard]] bool Store(const void* bytes, uint64_t count);
  // Stores a block of data and counts it.
  void StoreData(const void* bytes, uint64_t count);

  bool IsOpen() const { return fd_ >= 0; }
  int64_t DataBytes() const { return dataBytes_; }

 private:
  int fd_ = -1;
  int64_t dataBytes_ = 0;
};
