#pragma once

#include <cstdint>

#include "export/output/encoded_packet.h"

class OutputFileHandle;

// The interface of the program's own container writers (AVI, M2TS, VOB, MP4, MOV and the FFmpeg
// muxer writer). A writer is owned by its VideoOutputFile and writes through that output's handle;
// its destructor completes the file. Writers that are used by more than one thread lock
// themselves.
class ContainerWriter {
 public:
  explicit ContainerWriter(OutputFileHandle* handle) : handle_(handle) {}
  ContainerWriter(const ContainerWriter&) = delete;
  ContainerWriter& operator=(const ContainerWriter&) = delete;
  virtual ~ContainerWriter() = default;

  // Writes what must precede the data; false when the writer cannot start.
  [[nodiscard]] virtual bool Begin() = 0;

  // Writes one packet of stream `streamIndex`. False on a write failure, for a stream the writer
  // does not have, and for every packet once any write to the output has failed: a file with a
  // hole is never carried on as if it were whole.
  [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int32_t streamIndex);

  // The codecs' configuration bytes, for writers that keep them in their headers.
  virtual void SetVideoCodecData(const uint8_t* bytes, uint64_t length);
  virtual void SetAudioCodecData(const uint8_t* bytes, uint64_t length);

  // Stores a value that the MP4 and MOV writers take as the movie's duration in milliseconds;
  // the others ignore it.
  void SetValue(int64_t value) {
    value_ = value;
    valueGiven_ = true;
  }

  // Tells that the first `leadingSamples` of stream `streamIndex` (in its packets' time base) only
  // prime the decoder and that `playedSamples` follow them that play; writers whose container
  // can say so show just that part, the others ignore it.
  virtual void SetPlayedRange(int32_t streamIndex, int64_t leadingSamples, int64_t playedSamples);

  // Completes the file, for writers that can do so before their destruction.
  [[nodiscard]] virtual bool Finish() = 0;

 protected:
  // WritePacket's work, called only while the output has no error.
  [[nodiscard]] virtual bool WriteStreamPacket(const EncodedPacket& packet,
                                               int32_t streamIndex) = 0;

  OutputFileHandle* handle_;
  int64_t value_ = 0;
  bool valueGiven_ = false;
};
