#pragma once

#include <cstdint>
#include <vector>

// One MPEG-2 transport-stream packet being built, and its wire form: 188 bytes, or 192 as a
// source packet with the 4-byte arrival-time header first. Besides payload packets it makes the
// program tables (PAT, PMT with the streams added, SIT), PCR packets and null packets. Plain value;
// one thread.
class TsPacket {
 public:
  static constexpr uint32_t kPacketBytes = 188;
  static constexpr uint32_t kSourcePacketBytes = 192;
  static constexpr uint32_t kPayloadRoom = 184;
  static constexpr uint32_t kLargestAdaptationBytes = 183;
  static constexpr uint16_t kPatPid = 0x0000;
  static constexpr uint16_t kSitPid = 0x001F;
  static constexpr uint16_t kPmtPid = 0x0100;
  static constexpr uint16_t kNullPid = 0x1FFF;

  struct PmtStream {
    uint8_t streamType;
    uint16_t pid;
    std::vector<uint8_t> descriptors;
  };

  explicit TsPacket(bool sourcePacket = false) : sourcePacket_(sourcePacket) {}

  // Empties the packet for new content (the source-packet flag and arrival time stay).
  void Reset();

  // The program association table: program 0 on the SIT's PID, program 1 on the PMT's.
  void InitPat();
  // Adds a stream to the program map table that InitPmt builds.
  void AddPmtStream(uint8_t streamType, uint16_t pid, std::vector<uint8_t> descriptors);
  // The program map table with `programDescriptors` and the streams added, its PCR on `pcrPid`.
  void InitPmt(const uint8_t* programDescriptors, uint32_t length, uint16_t pcrPid);
  // The fixed selection information table.
  void InitSit();
  // An adaptation-field-only packet on `pid` carrying the 27 MHz clock `pcr`.
  void InitPcr(uint16_t pid, uint64_t pcr);
  void InitNull();

  // Takes as much of `bytes` as the packet has room for onto `pid` with `continuityCounter`;
  // a payload shorter than the room is stuffed through the adaptation field. Returns the bytes
  // taken.
  uint32_t SetPayload(const uint8_t* bytes,
                      uint32_t length,
                      uint16_t pid,
                      uint8_t continuityCounter);

  void SetPayloadUnitStart(bool start) { payloadUnitStart_ = start; }
  void SetContinuityCounter(uint8_t counter) { continuityCounter_ = counter & 0x0F; }
  void SetArrivalTime(uint32_t time) { arrivalTime_ = time; }
  bool IsSourcePacket() const { return sourcePacket_; }

  // Writes the wire form to `out` (room for 192 bytes); returns 188 or 192.
  uint32_t Write(uint8_t* out) const;

 private:
  // A table section (from table_id on) as the payload, after a zero pointer field, with its CRC
  // appended and the rest of the packet filled with 0xFF.
  void SetSection(uint16_t pid, std::vector<uint8_t> section);

  bool sourcePacket_;
  uint32_t arrivalTime_ = 0;
  bool transportError_ = false;
  bool payloadUnitStart_ = false;
  bool priority_ = false;
  uint16_t pid_ = 0;
  uint8_t scrambling_ = 0;
  bool payloadPresent_ = false;
  bool adaptationPresent_ = false;
  uint8_t continuityCounter_ = 0;
  uint8_t adaptationLength_ = 0;
  uint8_t adaptation_[kLargestAdaptationBytes] = {};
  uint8_t payload_[kPayloadRoom] = {};
  uint32_t payloadLength_ = 0;
  std::vector<PmtStream> pmtStreams_;
};

// The CRC-32 of MPEG-2 table sections.
uint32_t MpegCrc32(const uint8_t* bytes, uint64_t length);
