#pragma once

// Marks a hot loop to be compiled twice, for the baseline instruction set and
// for AVX2 with FMA; the loader picks the version the processor runs. Only
// where the toolchain and the binary format support it (GCC on x86-64 ELF;
// Clang 14 leaves the clones of a member function unresolved across files);
// elsewhere the baseline build is used as it is.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(NIMB_NO_VECTOR_CLONES)
    #define NIMB_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
    #define NIMB_VECTOR_CLONES
#endif

// The per-sample stages of a cloned loop must be inlined into it, or the
// clone would call their baseline versions.
#if defined(__GNUC__) || defined(__clang__)
    #define NIMB_INLINE_IN_CLONES inline __attribute__ ((always_inline))
#else
    #define NIMB_INLINE_IN_CLONES inline
#endif
