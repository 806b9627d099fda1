#pragma once

// Marks a decoder loop to be compiled twice: for any x86-64 processor and for AVX2 without FMA. The
// loader picks the copy the processor can run. Without FMA both copies do the same multiplications
// and additions in the same order, so they give the same bits: only the vectors are wider. (The
// x86-64-v3 copies of core/system/vector_clones.h would fuse multiply-adds and change the last
// bits.) Elsewhere, and under ThreadSanitizer (see vector_clones.h), it marks nothing.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TARVEL_MP3_AVX2_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define TARVEL_MP3_AVX2_CLONES
#endif
