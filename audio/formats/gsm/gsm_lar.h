#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_frame.h"

// The log-area-ratio steps that the GSM 06.10 encoder and decoder share: decoding the coded
// ratios, interpolating them between the previous and the current frame over the four segments of
// a frame, and turning them into reflection coefficients. Stateless; any thread.

// The frame's segments over which the ratios are interpolated: samples 0-12, 13-26, 27-39 and
// 40-159.
inline constexpr int32_t kGsmLarSegments = 4;
inline constexpr int32_t kGsmLarSegmentSamples[kGsmLarSegments] = {13, 14, 13, 120};

// Decodes the coded ratios `larc` into `larpp`.
void GsmDecodeLars(const uint8_t larc[kGsmLarCount], int16_t larpp[kGsmLarCount]);

// The reflection coefficients of `segment` (0..3): the ratios interpolated between `previous` and
// `current`, then converted.
void GsmSegmentCoefficients(int32_t segment,
                            const int16_t previous[kGsmLarCount],
                            const int16_t current[kGsmLarCount],
                            int16_t rp[kGsmLarCount]);
