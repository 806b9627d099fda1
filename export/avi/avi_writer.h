#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "export/output/container_writer.h"

class OutputFileHandle;
class RiffBuffer;

// The program's own AVI writer: one H.264 video stream ('00dc' chunks, stream 0) and optionally
// one sound stream ('01wb' chunks, stream 1). Up to about 1 GB the file is a plain RIFF AVI with
// an 'idx1' index; past that it goes on in 'AVIX' RIFF pieces with standard ('ix00', 'ix01') and
// super ('indx') indexes. The header area is reserved with zeros by Begin and written with every
// count and size when the file is completed (Finish or the destructor). Owned by its
// VideoOutputFile and writing through that output's handle; with a sound stream the video and
// sound sinks call it from their own threads and it locks itself.
class AviWriter : public ContainerWriter {
 public:
  // Sizes of the header structures the stream set-ups take.
  static constexpr uint32_t kBitmapInfoHeaderBytes = 40;
  static constexpr uint32_t kWaveFormatBytes = 18;
  static constexpr uint16_t kFormatTagMp3 = 0x55;
  // A RIFF piece is closed once it reaches these sizes (the first one with its 'idx1').
  static constexpr uint64_t kFirstPieceLimit = 1000000001;
  static constexpr uint64_t kLaterPieceLimit = 2000000001;

  AviWriter(OutputFileHandle* handle, bool lock);
  ~AviWriter() override;

  // The BITMAPINFOHEADER of H.264 frames of `width` x `height`.
  static std::vector<uint8_t> H264BitmapInfoHeader(int32_t width, int32_t height);
  // The MPEGLAYER3WAVEFORMAT of constant-rate MP3 at `kbps`.
  static std::vector<uint8_t> Mp3WaveFormat(int channels, int32_t rateHz, int32_t kbps);

  // Sets up the video stream with a BITMAPINFOHEADER (40 bytes) at `framesPerSecond`: stream
  // index 0, or -1 when the rate is below 0.01, the video is set up already, or a frame lasts
  // less than 100 ns.
  [[nodiscard]] int32_t SetVideoFormat(const uint8_t* bitmapInfoHeader, double framesPerSecond);
  // Sets up the sound stream with a WAVEFORMATEX and its extra bytes: stream index 1, or -1 when
  // the sound is set up already or the format is short. MP3 is cut into chunks of its block size.
  [[nodiscard]] int32_t SetSoundFormat(const uint8_t* waveFormat, uint32_t length);
  // The sound's decoded stream has `leadingSamples` (at `rateHz`) before its first played one,
  // which AVI cannot mark. The picture starts that much later instead, in whole frames: the
  // answer is the silence (in samples) to put before the sound so that it fills the rest of
  // those frames. 0, and no change, without a video stream. Before Begin.
  [[nodiscard]] int64_t DelayVideoForSoundLead(int64_t leadingSamples, int32_t rateHz);

  [[nodiscard]] bool Begin() override;
  // Codec bytes after the BITMAPINFOHEADER.
  void SetVideoCodecData(const uint8_t* bytes, uint64_t length) override;
  // Completes the file (once; later calls answer the first's result). False when the writer did
  // not begin or a write failed.
  [[nodiscard]] bool Finish() override;

  // Lowers the sizes at which RIFF pieces close, so tests reach the OpenDML form without writing
  // gigabytes. Before Begin.
  void SetPieceLimitsForTesting(uint64_t firstPiece, uint64_t laterPieces);

 protected:
  [[nodiscard]] bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override;

 private:
  struct StandardIndexEntry {
    uint32_t offset;
    uint32_t length;  // bit 31 set for a video frame that is not a key frame
  };
  struct SuperIndexEntry {
    uint64_t position;
    uint32_t size;
    uint32_t duration;
  };
  struct StreamIndex {
    std::vector<StandardIndexEntry> entries;
    std::vector<SuperIndexEntry> superEntries;
    uint64_t baseOffset = 0;
    uint32_t largestChunk = 0;
    int64_t chunks = 0;
  };
  struct Idx1Entry {
    uint32_t chunkId;
    uint32_t flags;
    uint32_t position;
    uint32_t length;
  };
  struct RiffPiece {
    uint64_t sizePosition;
    uint64_t size;
  };

  bool WriteVideoPacket(const EncodedPacket& packet);
  bool WriteSoundPacket(const EncodedPacket& packet);
  // Writes one chunk of stream `stream` with its index entries.
  bool WriteChunk(int stream, const uint8_t* data, uint32_t length, bool keyFrame);
  void AddIndexEntry(int stream, uint32_t length, bool keyFrame);
  void FlushStandardIndexes();
  void FlushStandardIndex(int stream);
  bool WriteIdx1();
  void StartPiece();
  bool ChangePieceIfDue();
  bool CompleteFile();
  void WriteHeaderArea();
  void PutSuperIndex(int stream, bool named, RiffBuffer* area) const;
  uint64_t HeaderAreaLength() const;
  bool Write(const void* bytes, uint64_t size);
  void WriteAt(uint64_t position, const void* bytes, uint64_t size);

  std::recursive_mutex lock_;
  bool lockEnabled_;
  std::vector<uint8_t> videoFormat_;
  std::vector<uint8_t> soundFormat_;
  uint32_t soundExtraBytes_ = 0;
  uint32_t soundRateHz_ = 0;
  uint32_t soundBlockAlign_ = 0;
  uint32_t soundBytesPerSecond_ = 0;
  bool begun_ = false;
  bool videoConfigured_ = false;
  bool soundConfigured_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool finishResult_ = false;
  uint64_t position_ = 0;
  uint64_t pieceStart_ = 0;
  uint64_t firstPieceSize_ = 0;
  uint64_t moviBytes_ = 0;
  std::vector<RiffPiece> laterPieces_;
  uint32_t scale_ = 1;
  uint32_t rate_ = 1;
  uint32_t videoStartFrames_ = 0;
  int64_t frameDuration100ns_ = 0;
  StreamIndex streams_[2];
  uint64_t soundBytesIndexed_ = 0;
  int64_t samplePosition_ = 0;
  uint32_t fixedChunkBytes_ = 0;
  std::vector<uint8_t> carry_;
  std::vector<Idx1Entry> idx1_;
  bool inFirstPiece_ = true;
  std::vector<uint64_t> standardIndexPositions_;
  uint64_t firstPieceLimit_ = kFirstPieceLimit;
  uint64_t laterPieceLimit_ = kLaterPieceLimit;
};
