#pragma once

#include <cstddef>
#include <cstdint>

#include "controllers/models/speech_mike_buttons.h"

// The button masks of the controllers' input reports (bit i: button i down). Each decoder reads a
// report buffer of at least 16 bytes (the device's 1024-byte buffer, zeros past the report).
uint64_t DecodeDr1000Report(const uint8_t* report);
uint64_t DecodeRs27Report(const uint8_t* report);
uint64_t DecodeFootControl2320Report(const uint8_t* report);
uint64_t DecodeVDictateMkIReport(const uint8_t* report);
uint64_t DecodeVDictateMkIIReport(const uint8_t* report);
uint64_t DecodeVp1Report(const uint8_t* report);
uint64_t DecodeVis200Report(const uint8_t* report);

enum class SpeechMikeReport {
  kModelReply,  // byte 0 = 0x87: the answer to the model request
  kButtons,     // byte 0 = 0x80: the mask was decoded
  kIgnored,
};
// A SpeechMike report over its table and the model's button entries, for `buttonCount` buttons;
// the mask is set only for kButtons.
SpeechMikeReport DecodeSpeechMikeReport(const uint8_t* report,
                                        const SpeechMikeButton* table,
                                        const SpeechMikeLayout& layout,
                                        uint64_t buttonCount,
                                        uint64_t* mask);
