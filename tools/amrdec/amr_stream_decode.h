#pragma once

#include <cstdio>

// What DecodeAmrStream found.
enum class AmrDecodeResult { kDecoded, kNotAmr, kFailed };

// Decodes the AMR-NB file read from `in` (the header "#!AMR\n", then stored frames each led by its
// header byte) into 160 16-bit native-order samples at 8000 Hz mono per frame, written to `out`
// and flushed after each frame. A cut last frame is dropped. kNotAmr when `in` does not begin with
// the header (nothing is written); kFailed on read or write errors.
AmrDecodeResult DecodeAmrStream(FILE* in, FILE* out);
