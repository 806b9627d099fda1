/*
 * Builds one transport-stream packet in member fields and then serialises it. The table builders
 * assemble a section in a vector, patch its length byte last and pass it to SetSection, which
 * appends the CRC and fills the payload; PCR and null packets fill the fields directly. All of
 * these start with Reset, so the unit-start flag or continuity counter has to be set after them,
 * whereas SetPayload works on the packet as it stands. Write adds no padding, so whoever fills the
 * packet must bring adaptation field and payload to 184 bytes together.
 */
#include "export/m2ts/ts_packet.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr uint8_t kSyncByte = 0x47;
constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;
// The low nibble is the top of the 12-bit section length and stays 0 here, so the single length
// byte the builders patch has to hold the whole length.
constexpr uint8_t kSectionSyntaxBits = 0xB0;
constexpr uint8_t kCurrentVersion = 0xC1;
constexpr uint16_t kReservedPidBits = 0xE000;
constexpr uint8_t kReservedLengthBits = 0xF0;
constexpr uint16_t kTransportStreamId = 0x0001;
constexpr uint16_t kProgramNumber = 0x0001;
constexpr uint8_t kPcrFlag = 0x10;
constexpr uint32_t kPcrBaseDivisor = 300;
constexpr uint32_t kCrcBytes = 4;
constexpr uint32_t kArrivalTimeMask = 0x3FFFFFFF;
// The selection information section without its CRC: one partial transport stream descriptor
// (maximum rate all ones) and service 1 in the running state.
constexpr uint8_t kSitSection[] = {0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00,
                                   0xF0, 0x0A, 0x63, 0x08, 0xC1, 0x5A, 0xAE, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x80};

void PutBig16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(uint8_t(value >> 8));
  out->push_back(uint8_t(value));
}

}  // namespace

// Works from the most significant bit down, starting from all ones and with no final inversion.
// Running it over a section followed by its own big-endian CRC therefore gives 0, and empty input
// gives 0xFFFFFFFF.
uint32_t MpegCrc32(const uint8_t* bytes, uint64_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < length; ++i) {
    crc ^= uint32_t(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void TsPacket::Reset() {
  transportError_ = false;
  payloadUnitStart_ = false;
  priority_ = false;
  pid_ = 0;
  scrambling_ = 0;
  payloadPresent_ = false;
  adaptationPresent_ = false;
  continuityCounter_ = 0;
  adaptationLength_ = 0;
  payloadLength_ = 0;
}

void TsPacket::SetSection(uint16_t pid, std::vector<uint8_t> section) {
  // The CRC covers the length byte too, so that byte must be final, and already count the 4 CRC
  // bytes, before the section arrives here.
  const uint32_t crc = MpegCrc32(section.data(), section.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    section.push_back(uint8_t(crc >> shift));
  Reset();
  pid_ = pid;
  payloadUnitStart_ = true;
  payloadPresent_ = true;
  memset(payload_, 0xFF, sizeof payload_);
  payload_[0] = 0;  // pointer field
  // The pointer field takes one of the 184 payload bytes, so section and CRC together may take at
  // most 183.
  memcpy(payload_ + 1, section.data(), section.size());
  payloadLength_ = kPayloadRoom;
}

void TsPacket::InitPat() {
  std::vector<uint8_t> section = {kPatTableId, kSectionSyntaxBits, 0};
  PutBig16(&section, kTransportStreamId);
  section.insert(section.end(), {kCurrentVersion, 0, 0});
  PutBig16(&section, 0);
  PutBig16(&section, kReservedPidBits | kSitPid);
  PutBig16(&section, kProgramNumber);
  PutBig16(&section, kReservedPidBits | kPmtPid);
  // The length counts what follows this byte, CRC included: the 16 bytes built here give 16 - 3 +
  // 4 = 17.
  section[2] = uint8_t(section.size() - 3 + kCrcBytes);
  SetSection(kPatPid, std::move(section));
}

// Reset leaves this list alone, so each InitPmt call writes the same streams again, and a stream
// added twice is listed twice.
void TsPacket::AddPmtStream(uint8_t streamType, uint16_t pid, std::vector<uint8_t> descriptors) {
  pmtStreams_.push_back({streamType, pid, std::move(descriptors)});
}

void TsPacket::InitPmt(const uint8_t* programDescriptors, uint32_t length, uint16_t pcrPid) {
  std::vector<uint8_t> section = {kPmtTableId, kSectionSyntaxBits, 0};
  PutBig16(&section, kProgramNumber);
  section.insert(section.end(), {kCurrentVersion, 0, 0});
  PutBig16(&section, kReservedPidBits | pcrPid);
  section.insert(section.end(), {uint8_t(kReservedLengthBits | (length >> 8)), uint8_t(length)});
  if (length > 0)
    section.insert(section.end(), programDescriptors, programDescriptors + length);
  for (const PmtStream& stream : pmtStreams_) {
    section.push_back(stream.streamType);
    PutBig16(&section, kReservedPidBits | stream.pid);
    // Only one byte of the descriptor length is written, so the descriptors of one stream must
    // stay under 256 bytes.
    section.insert(section.end(), {kReservedLengthBits, uint8_t(stream.descriptors.size())});
    section.insert(section.end(), stream.descriptors.begin(), stream.descriptors.end());
  }
  section[2] = uint8_t(section.size() - 3 + kCrcBytes);
  SetSection(kPmtPid, std::move(section));
}

void TsPacket::InitSit() {
  SetSection(kSitPid, std::vector<uint8_t>(std::begin(kSitSection), std::end(kSitSection)));
}

void TsPacket::InitPcr(uint16_t pid, uint64_t pcr) {
  Reset();
  pid_ = pid;
  adaptationPresent_ = true;
  // One length byte plus 183 field bytes fill the packet after its 4-byte header, leaving no
  // payload.
  adaptationLength_ = kLargestAdaptationBytes;
  memset(adaptation_, 0xFF, sizeof adaptation_);
  // The clock splits into a 33-bit base in 90 kHz units and a 9-bit remainder. For pcr 1000 the
  // base is 3 and the remainder 100, so bytes 4 to 6 become 0x01, 0xFE, 0x64.
  const uint64_t base = pcr / kPcrBaseDivisor;
  const uint32_t extension = uint32_t(pcr % kPcrBaseDivisor);
  adaptation_[0] = kPcrFlag;
  adaptation_[1] = uint8_t(base >> 25);
  adaptation_[2] = uint8_t(base >> 17);
  adaptation_[3] = uint8_t(base >> 9);
  adaptation_[4] = uint8_t(base >> 1);
  adaptation_[5] = uint8_t(((base & 1) << 7) | 0x7E | (extension >> 8));
  adaptation_[6] = uint8_t(extension);
}

void TsPacket::InitNull() {
  Reset();
  pid_ = kNullPid;
  payloadPresent_ = true;
  memset(payload_, 0xFF, sizeof payload_);
  payloadLength_ = kPayloadRoom;
}

uint32_t TsPacket::SetPayload(const uint8_t* bytes,
                              uint32_t length,
                              uint16_t pid,
                              uint8_t continuityCounter) {
  pid_ = pid;
  continuityCounter_ = continuityCounter & 0x0F;
  payloadPresent_ = true;
  // An adaptation field already in the packet, with its length byte, reduces the room. Stuffing
  // from an earlier payload counts as well, so Reset has to come between packets.
  const uint32_t used = adaptationPresent_ ? 1u + adaptationLength_ : 0u;
  const uint32_t room = kPayloadRoom - used;
  const uint32_t taken = length < room ? length : room;
  if (taken > 0)
    memcpy(payload_, bytes, taken);
  payloadLength_ = taken;
  uint32_t shortfall = room - taken;
  if (shortfall > 0 && adaptationPresent_) {
    while (shortfall > 0 && adaptationLength_ < kLargestAdaptationBytes) {
      adaptation_[adaptationLength_++] = 0xFF;
      --shortfall;
    }
  } else if (shortfall == 1) {
    // A single spare byte is taken up by the length byte alone, with a field length of 0.
    adaptationPresent_ = true;
    adaptationLength_ = 0;
  } else if (shortfall >= 2) {
    adaptationPresent_ = true;
    // The length byte and the flags byte use two of the spare bytes and 0xFF fills the rest. With
    // 100 payload bytes the shortfall is 84: length 83, one flags byte and 82 stuffing bytes.
    adaptationLength_ = uint8_t(shortfall - 1);
    adaptation_[0] = 0;  // no flags
    memset(adaptation_ + 1, 0xFF, shortfall - 2);
  }
  return taken;
}

uint32_t TsPacket::Write(uint8_t* out) const {
  uint8_t* at = out;
  if (sourcePacket_) {
    const uint32_t time = arrivalTime_ & kArrivalTimeMask;
    *at++ = uint8_t(time >> 24);
    *at++ = uint8_t(time >> 16);
    *at++ = uint8_t(time >> 8);
    *at++ = uint8_t(time);
  }
  *at++ = kSyncByte;
  const uint32_t flags = (transportError_ ? 0x8000u : 0) | (payloadUnitStart_ ? 0x4000u : 0) |
                         (priority_ ? 0x2000u : 0) | (pid_ & 0x1FFFu);
  *at++ = uint8_t(flags >> 8);
  *at++ = uint8_t(flags);
  // SetPayload with no bytes grows the field to 183, which leaves nothing for a payload, so the
  // payload bit must be clear even though payloadPresent_ is set.
  const bool payload = payloadPresent_ && adaptationLength_ < kLargestAdaptationBytes;
  *at++ = uint8_t((scrambling_ << 6) | (adaptationPresent_ ? 0x20 : 0) | (payload ? 0x10 : 0) |
                  continuityCounter_);
  if (adaptationPresent_) {
    *at++ = adaptationLength_;
    memcpy(at, adaptation_, adaptationLength_);
    at += adaptationLength_;
  }
  if (payload) {
    memcpy(at, payload_, payloadLength_);
    at += payloadLength_;
  }
  return uint32_t(at - out);
}
