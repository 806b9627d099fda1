/*
 * Translates raw input reports into button masks by moving each model's report bits to the
 * button's index. The fixed decoders are pure functions of the report; the SpeechMike one first
 * sorts by byte 0 and then works from a button table and a layout. The resulting indices must
 * agree with the model's button names and default map.
 */
#include "controllers/device/report_decoders.h"

namespace {

// Bit `from` of `byte` as bit `to` of a mask.
uint64_t Bit(uint8_t byte, int from, int to) {
  // Widened before the shift, so a target above bit 31 would work too. Byte 0x40 with `from` 6 and
  // `to` 2 gives 4.
  return static_cast<uint64_t>((byte >> from) & 1) << to;
}

}  // namespace

uint64_t DecodeDr1000Report(const uint8_t* report) {
  const uint8_t b0 = report[0], b1 = report[1];
  return Bit(b1, 2, 0) | Bit(b0, 1, 1) | Bit(b1, 6, 2) | Bit(b0, 2, 3) | Bit(b0, 4, 4) |
         Bit(b0, 3, 5) | Bit(b1, 7, 6);
}

uint64_t DecodeRs27Report(const uint8_t* report) {
  return Bit(report[2], 2, 0) | Bit(report[2], 1, 1) | Bit(report[2], 0, 2);
}

uint64_t DecodeFootControl2320Report(const uint8_t* report) {
  return Bit(report[0], 2, 0) | Bit(report[0], 1, 1) | Bit(report[0], 0, 2);
}

uint64_t DecodeVDictateMkIReport(const uint8_t* report) {
  return report[4] & 0x0F;
}

uint64_t DecodeVDictateMkIIReport(const uint8_t* report) {
  // The high four bits in reverse order: 0x80 gives 1 and 0x10 gives 8.
  return Bit(report[0], 7, 0) | Bit(report[0], 6, 1) | Bit(report[0], 5, 2) | Bit(report[0], 4, 3);
}

uint64_t DecodeVp1Report(const uint8_t* report) {
  const uint8_t b4 = report[4];
  // Must be tested first, or both contacts together would be taken for the first pedal alone.
  if ((b4 & 3) == 3)
    return 2;  // both contacts: the middle pedal
  if (b4 & 1)
    return 1;
  return (b4 & 2) ? 4 : 0;
}

uint64_t DecodeVis200Report(const uint8_t* report) {
  uint64_t mask = 0;
  // Bits 7 to 1 of byte 0 become buttons 0 to 6 and bit 0 is dropped; 0x20 gives button 2. Byte 2
  // then fills buttons 7 to 14.
  for (int bit = 0; bit < 7; ++bit)
    mask |= Bit(report[0], 7 - bit, bit);
  return mask | (static_cast<uint64_t>(report[2]) << 7);
}

SpeechMikeReport DecodeSpeechMikeReport(const uint8_t* report,
                                        const SpeechMikeButton* table,
                                        const SpeechMikeLayout& layout,
                                        uint64_t buttonCount,
                                        uint64_t* mask) {
  if (report[0] == kSpeechMikeModelByte)
    return SpeechMikeReport::kModelReply;
  if (report[0] != kSpeechMikeButtonsByte)
    return SpeechMikeReport::kIgnored;
  uint64_t result = 0;
  for (uint64_t i = 0; i < buttonCount && i < kSpeechMikeEntryCount; ++i) {
    const int entry = layout.entries[i];
    // An entry outside the table marks a button that this model never reports; its bit stays 0 and
    // the later indices don't shift.
    if (entry < 0 || entry >= static_cast<int>(kSpeechMikeEntryCount))
      continue;
    const SpeechMikeButton& button = table[entry];
    // A table mask may have several bits, and all of them must be set.
    if ((report[button.byte] & button.mask) == button.mask)
      result |= uint64_t{1} << i;
  }
  *mask = result;
  return SpeechMikeReport::kButtons;
}
