#pragma once

#include <cstdint>

class LWaitInterface;

// The loader of Dart (".dart") dictation files: their TrueSpeech payload, which starts at byte
// 1024, is copied behind a WAV header (format tag 34, 8000 Hz mono) so that a decoder that knows
// TrueSpeech can read it. Any thread (the wait interface is the caller's).

inline constexpr char kDartLoadCaption[] = "Loading Dart File";
inline constexpr int64_t kDartPayloadOffset = 1024;
inline constexpr uint32_t kDartWavHeaderBytes = 78;
inline constexpr uint16_t kTrueSpeechFormatTag = 34;

struct DartLoadRequest {
  const char* input = "";
  const char* outputWav = "";  // created or truncated, mode 0600
};

// Writes the WAV: 0 written, 1 cancelled (the partial WAV stays), 2 failed (the input cannot be
// opened or locked, or the WAV cannot be written).
[[nodiscard]] int LoadDartFile(LWaitInterface* wait, const DartLoadRequest& request);

// The 78-byte WAV header for an input of `inputBytes` bytes: the data size is what follows byte
// 1024 (0 for a shorter input) and the RIFF size counts the rest of the header and that data.
void BuildDartWavHeader(int64_t inputBytes, uint8_t* header);
