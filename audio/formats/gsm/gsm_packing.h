#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_frame.h"

// The two file layouts of GSM 06.10 frames. A ".gsm" frame is 33 bytes: a 4-bit signature, then
// the 76 parameters most significant bit first. A WAV-GSM block is 65 bytes holding two frames,
// each parameter least significant bit first: frame 1 in bits 0-259, frame 2 from the upper
// nibble of byte 32 on. Stateless; any thread.

inline constexpr int32_t kGsmFileFrameBytes = 33;
inline constexpr int32_t kGsmWavBlockBytes = 65;
inline constexpr int32_t kGsmWavBlockSamples = 2 * kGsmFrameSamples;
// Signature nibble of ".gsm" frames.
inline constexpr uint8_t kGsmSignature = 0xD;

// Unpacks a ".gsm" frame; the signature nibble is not checked.
void GsmUnpackFileFrame(const uint8_t bytes[kGsmFileFrameBytes], GsmFrame* frame);
// Packs a ".gsm" frame with the signature nibble.
void GsmPackFileFrame(const GsmFrame& frame, uint8_t bytes[kGsmFileFrameBytes]);

// Unpacks both frames of a WAV-GSM block.
void GsmUnpackWavBlock(const uint8_t bytes[kGsmWavBlockBytes], GsmFrame* first, GsmFrame* second);
// Packs two frames into a WAV-GSM block.
void GsmPackWavBlock(const GsmFrame& first,
                     const GsmFrame& second,
                     uint8_t bytes[kGsmWavBlockBytes]);
