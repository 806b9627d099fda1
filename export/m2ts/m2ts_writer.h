#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "export/m2ts/ts_packet.h"
#include "export/output/container_writer.h"
#include "export/settings/export_settings.h"

class Mp4BoxBuffer;
class OutputFileHandle;

// The program's own Blu-ray transport-stream writer. With the settings' HD flag it writes H.264
// video (stream 1) and 24-bit LPCM sound (stream 2) in 192-byte source packets with PAT, PMT, SIT
// and PCR packets, pads the file with null packets to a whole number of 32-packet units, and
// writes the clip information (".clpi") that goes with the stream; without it, MPEG-2 video and
// AC-3 sound in plain 188-byte packets and no clip information. Owned by its VideoOutputFile and
// writing through that output's handle (the clip information as the output's companion file, put
// in place with it); the video and sound sinks call it from their own threads, so it locks itself.
// The destructor completes the file.
class M2tsWriter : public ContainerWriter {
 public:
  static constexpr int32_t kVideoStream = 1;
  static constexpr int32_t kSoundStream = 2;
  static constexpr uint16_t kVideoPid = 0x1011;
  static constexpr uint16_t kSoundPid = 0x1100;
  static constexpr uint16_t kPcrPid = 0x1001;
  // 90 kHz ticks after the last tables at which they are written again.
  static constexpr int64_t kTableRepeatTicks = 45001;

  M2tsWriter(OutputFileHandle* handle, const ExportSettings& settings);
  ~M2tsWriter() override;

  // The video's frame rate, which the clip information declares.
  void SetVideoFrameRate(double framesPerSecond);

  [[nodiscard]] bool Begin() override;
  // The H.264 decoder configuration (an avcC record or start-code parameter sets).
  void SetVideoCodecData(const uint8_t* bytes, uint64_t length) override;
  void SetAudioCodecData(const uint8_t* bytes, uint64_t length) override;
  // Writes the queued sound, the padding and the clip information (once; later calls answer the
  // first's result). False when a write of the stream failed.
  [[nodiscard]] bool Finish() override;

  // The path of the clip information that goes with `streamPath`: its extension replaced by
  // ".clpi" (added when it has none).
  static std::string ClipInformationPath(const char* streamPath);

 protected:
  [[nodiscard]] bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override;

 private:
  struct QueuedPes {
    int64_t presentationTime;
    std::vector<uint8_t> bytes;
  };
  struct EntryPoint {
    int64_t presentationTime;
    uint32_t sourcePacket;
  };

  void WriteTables(int64_t decodingTime);
  void WritePcrPacket();
  // Writes the queued sound PES packets presented before `before` (all with `before` < 0).
  void WriteQueuedSound(int64_t before);
  void MakePes(uint8_t streamId,
               const uint8_t* data,
               uint64_t size,
               int64_t presentationTime,
               int64_t decodingTime,
               std::vector<uint8_t>* out) const;
  // Cuts a PES packet into transport packets on `pid`.
  void WritePes(const std::vector<uint8_t>& pes, uint16_t pid, uint8_t* continuityCounter);
  // Gives the packet the arrival clock's time; the clock then moves on by one packet's time.
  void StampArrival(TsPacket* packet);
  void WriteTsPacket(TsPacket* packet);
  void WriteClipInformation();
  void BuildClipInformation(Mp4BoxBuffer* out) const;
  int64_t ToTicks(int64_t time, int32_t num, int32_t den) const;

  std::mutex lock_;
  ExportSettings settings_;
  bool hd_;
  double frameRate_ = 0;
  uint64_t sourcePackets_ = 0;
  int64_t clockStart_;
  // 27 MHz ticks that one source packet takes to arrive at the stream's rate.
  uint64_t arrivalStep_;
  int64_t startOffset_ = 0;
  int64_t lastWrittenTime_ = 0;
  int64_t lastTablesTime_ = 0;
  bool tablesWritten_ = false;
  int64_t nextPcrTime_ = 0;
  int64_t largestPts_ = 0;
  // 27 MHz: the arrival time of the next source packet, which every PCR packet carries as its
  // clock reference.
  uint64_t arrivalClock_ = 0;
  bool firstPacketSeen_ = false;
  uint8_t psiCounter_ = 0;
  uint8_t videoCounter_ = 0;
  uint8_t soundCounter_ = 0;
  TsPacket pat_;
  TsPacket pmt_;
  TsPacket sit_;
  std::deque<QueuedPes> soundQueue_;
  std::vector<EntryPoint> entryPoints_;
  int nalLengthSize_ = 0;
  std::vector<uint8_t> parameterSets_;
  std::vector<uint8_t> audioCodecData_;
  std::vector<uint8_t> annexB_;
  std::vector<uint8_t> pes_;
  bool finished_ = false;
  bool finishResult_ = false;
};
