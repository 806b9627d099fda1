#pragma once

#include <cstdint>

class LWaitInterface;

// Converting a DS2 file into headerless samples for the raw reader: the whole file is decoded at
// once, under a wait interface that shows progress and may cancel. Any thread (the wait interface
// is the caller's).

inline constexpr char kDs2DecodeCaption[] = "Decoding DSS File";

struct Ds2DecodeRequest {
  const char* input = "";
  // The ".raw" file to write. A copy of the input is made beside it (mode 0600) and decoded, so
  // the folder should be private to the caller; the copy is deleted afterwards.
  const char* output = "";
  int32_t rateHz = 0;  // out: 12000 when the last block decoded was in mode 0, else 16000
};

// Decodes `request.input` into `request.output` as signed 16-bit little-endian mono samples,
// showing "Decoding DSS File" and the input's name. 0 when at least one audio block was decoded
// (also when cancelled after it), 2 otherwise; an encrypted file shows "This file is encrypted".
[[nodiscard]] int DecodeDs2ToRawFile(LWaitInterface* wait, Ds2DecodeRequest& request);

// DecodeDs2ToRawFile in the shape of OpenSoundFile's DS2 hook (Ds2DecodeFunction).
int DecodeDs2File(LWaitInterface* wait,
                  const char* input,
                  const char* rawOutput,
                  int32_t* rateHzOut);
