#pragma once

// Marks a hot loop function to be compiled twice: for any x86-64 processor and for x86-64-v3
// (AVX2 and FMA). The program loader picks the copy the processor can run, so one binary runs
// everywhere and uses the wider vectors where they exist. Elsewhere it marks nothing, and so under
// ThreadSanitizer: the loader runs the copy-picking resolvers before the sanitizer can take calls,
// so that build keeps the portable copy only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TARVEL_VECTOR_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define TARVEL_VECTOR_CLONES
#endif

// The same for loops whose results must not depend on the processor: the wider copy uses AVX2
// without FMA, so that no multiply and add are fused into one rounding.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TARVEL_EXACT_VECTOR_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define TARVEL_EXACT_VECTOR_CLONES
#endif
