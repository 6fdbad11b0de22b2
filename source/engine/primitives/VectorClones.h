#pragma once

// Marks a hot loop to be compiled three times, for the baseline instruction
// set, for AVX2 with FMA and for AVX-512; the loader picks the version the
// processor runs. The loss cascades keep eight lines in double precision:
// one AVX-512 register where AVX2 needs two, and the cascade's states and
// coefficients fit the 32 registers without spilling. Their eight sections
// cost the network spaces 12 % of the engine's time on AVX2 and about 1 %
// on AVX-512. Only
// where the toolchain and the binary format support it (GCC on x86-64 ELF;
// Clang 14 leaves the clones of a member function unresolved across files);
// elsewhere the baseline build is used as it is.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(NIMB_NO_VECTOR_CLONES)
    #define NIMB_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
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
