#pragma once

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86_FP)
    #include <xmmintrin.h>
    #define NIMB_DENORMALS_VIA_MXCSR 1
#endif

namespace nimb::dsp
{

// Treats denormal floats as zero while it lives. Decaying tails and idle
// filters would otherwise sink into denormals, which cost a hundred times a
// normal operation on many processors.
class DenormalGuard
{
public:
    DenormalGuard() noexcept
    {
#if NIMB_DENORMALS_VIA_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (saved | flushToZero | denormalsAreZero);
#elif defined(__aarch64__)
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        asm volatile ("msr fpcr, %0" : : "r"(saved | flushToZeroArm));
#endif
    }

    ~DenormalGuard()
    {
#if NIMB_DENORMALS_VIA_MXCSR
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        asm volatile ("msr fpcr, %0" : : "r"(saved));
#endif
    }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

private:
#if NIMB_DENORMALS_VIA_MXCSR
    static constexpr unsigned int flushToZero = 0x8000u;
    static constexpr unsigned int denormalsAreZero = 0x0040u;
    unsigned int saved = 0;
#elif defined(__aarch64__)
    static constexpr unsigned long long flushToZeroArm = 1ull << 24;
    unsigned long long saved = 0;
#endif
};

} // namespace nimb::dsp
