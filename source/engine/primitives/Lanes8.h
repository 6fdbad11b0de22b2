#pragma once

#include "engine/primitives/VectorClones.h"

#include <cstdint>
#include <cstring>

#if ! (defined(__GNUC__) || defined(__clang__))
    #error "The engine's eight-lane arithmetic uses the GCC/Clang vector extensions"
#endif

namespace nimb::dsp::lanes
{

// Eight floats (or ints) processed as one value: the eight lines of a network
// tank. The compiler maps each operation onto the widest registers the
// target has (one AVX register, or two SSE registers).
typedef float F8 __attribute__ ((vector_size (32)));
typedef std::int32_t I8 __attribute__ ((vector_size (32)));

// A vector of lanes from consecutive values, wherever they are aligned.
template <typename Vector, typename Value>
NIMB_INLINE_IN_CLONES Vector loadLanes (const Value* p) noexcept
{
    Vector v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

NIMB_INLINE_IN_CLONES F8 load (const float* p) noexcept { return loadLanes<F8> (p); }
NIMB_INLINE_IN_CLONES I8 load (const std::int32_t* p) noexcept { return loadLanes<I8> (p); }

NIMB_INLINE_IN_CLONES void store (float* p, F8 v) noexcept { std::memcpy (p, &v, sizeof v); }

NIMB_INLINE_IN_CLONES F8 splat (float x) noexcept { return F8 { x, x, x, x, x, x, x, x }; }

NIMB_INLINE_IN_CLONES F8 minOf (F8 a, F8 b) noexcept { return a < b ? a : b; }
NIMB_INLINE_IN_CLONES F8 maxOf (F8 a, F8 b) noexcept { return a > b ? a : b; }
NIMB_INLINE_IN_CLONES F8 clampOf (F8 x, F8 lo, F8 hi) noexcept { return minOf (maxOf (x, lo), hi); }
NIMB_INLINE_IN_CLONES I8 bitsOf (F8 x) noexcept
{
    I8 bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

NIMB_INLINE_IN_CLONES F8 floatsOf (I8 bits) noexcept
{
    F8 x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// Clearing the sign bits is one logical operation, where a compare and a
// select would be three.
NIMB_INLINE_IN_CLONES F8 absOf (F8 x) noexcept { return floatsOf (bitsOf (x) & 0x7FFFFFFF); }

// Values below 1e-20 in magnitude become exactly zero, so recirculating
// state never sinks into denormals.
NIMB_INLINE_IN_CLONES F8 flushTiny (F8 x) noexcept
{
    // NaN compares false and passes, so the owner's health check still sees it.
    const I8 tiny = absOf (x) < 1.0e-20f; // all ones where flushed
    return floatsOf (bitsOf (x) & ~tiny);
}

// Eight doubles: the loops' low shelves run in double, where float rounding
// in sections tuned a few hundred hertz up at high rates would be amplified
// into a noise floor under the quieter bands.
typedef double D8 __attribute__ ((vector_size (64)));

NIMB_INLINE_IN_CLONES D8 load (const double* p) noexcept { return loadLanes<D8> (p); }

NIMB_INLINE_IN_CLONES void store (double* p, D8 v) noexcept { std::memcpy (p, &v, sizeof v); }

// Four doubles: one register where the target has AVX (the plate's four
// loss cascades).
typedef double D4 __attribute__ ((vector_size (32)));

NIMB_INLINE_IN_CLONES void store (double* p, D4 v) noexcept { std::memcpy (p, &v, sizeof v); }

NIMB_INLINE_IN_CLONES D8 toDouble (F8 x) noexcept { return __builtin_convertvector (x, D8); }
NIMB_INLINE_IN_CLONES F8 toFloat (D8 x) noexcept { return __builtin_convertvector (x, F8); }

// Truncation towards zero, as static_cast<int>.
NIMB_INLINE_IN_CLONES I8 truncateToInt (F8 x) noexcept { return __builtin_convertvector (x, I8); }
NIMB_INLINE_IN_CLONES F8 toFloat (I8 x) noexcept { return __builtin_convertvector (x, F8); }

NIMB_INLINE_IN_CLONES float sum (F8 v) noexcept
{
    const F8 pairs = v + __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    const F8 quads = pairs + __builtin_shufflevector (pairs, pairs, 2, 3, 0, 1, 6, 7, 4, 5);
    const F8 all = quads + __builtin_shufflevector (quads, quads, 1, 0, 3, 2, 5, 4, 7, 6);
    return all[0];
}

// True when any lane of a comparison's mask is set.
NIMB_INLINE_IN_CLONES bool anyLane (I8 mask) noexcept
{
    const I8 halves = mask | __builtin_shufflevector (mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
    const I8 quarters = halves | __builtin_shufflevector (halves, halves, 2, 3, 0, 1, 6, 7, 4, 5);
    const I8 all = quarters | __builtin_shufflevector (quarters, quarters, 1, 0, 3, 2, 5, 4, 7, 6);
    return all[0] != 0;
}

// The sums of the lanes of a and of b, in one reduction.
NIMB_INLINE_IN_CLONES void sumPair (F8 a, F8 b, float& sumA, float& sumB) noexcept
{
    const F8 low = __builtin_shufflevector (a, b, 0, 1, 2, 3, 8, 9, 10, 11);
    const F8 high = __builtin_shufflevector (a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    const F8 fours = low + high;
    const F8 twos = fours + __builtin_shufflevector (fours, fours, 2, 3, 0, 1, 6, 7, 4, 5);
    const F8 ones = twos + __builtin_shufflevector (twos, twos, 1, 0, 3, 2, 5, 4, 7, 6);
    sumA = ones[0];
    sumB = ones[4];
}

// Loads data[index[k]] into lane k.
NIMB_INLINE_IN_CLONES F8 gather (const float* data, I8 index) noexcept
{
    return F8 { data[index[0]], data[index[1]], data[index[2]], data[index[3]],
                data[index[4]], data[index[5]], data[index[6]], data[index[7]] };
}

typedef float F4 __attribute__ ((vector_size (16)));

// Loads the four consecutive floats at data[start[k]] for every lane k and
// returns them lane-wise: first holds data[start[k]], fourth data[start[k] + 3].
NIMB_INLINE_IN_CLONES void loadQuadsTransposed (const float* data, I8 start, F8& first, F8& second, F8& third,
                                                F8& fourth) noexcept
{
    F4 q[8];
    for (int k = 0; k < 8; ++k)
        std::memcpy (&q[k], data + start[k], sizeof (F4));

    const auto transposeHalf = [] (F4 a, F4 b, F4 c, F4 d, F4 (&out)[4])
    {
        const F4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
        const F4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
        const F4 ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        const F4 cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
        out[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
    };
    F4 low[4], high[4];
    transposeHalf (q[0], q[1], q[2], q[3], low);
    transposeHalf (q[4], q[5], q[6], q[7], high);
    first = __builtin_shufflevector (low[0], high[0], 0, 1, 2, 3, 4, 5, 6, 7);
    second = __builtin_shufflevector (low[1], high[1], 0, 1, 2, 3, 4, 5, 6, 7);
    third = __builtin_shufflevector (low[2], high[2], 0, 1, 2, 3, 4, 5, 6, 7);
    fourth = __builtin_shufflevector (low[3], high[3], 0, 1, 2, 3, 4, 5, 6, 7);
}

// Orthogonal mix, natural-order Hadamard: entry (i, j) is -1 to the number
// of bits set in i & j, scaled by 1/sqrt(8) to keep energy. Three butterfly
// stages, each a lane swap and a signed add.
NIMB_INLINE_IN_CLONES F8 hadamard (F8 x) noexcept
{
    const F8 pairSign { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
    const F8 quadSign { 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };
    const F8 halfSign { 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    x = __builtin_shufflevector (x, x, 1, 0, 3, 2, 5, 4, 7, 6) + x * pairSign;
    x = __builtin_shufflevector (x, x, 2, 3, 0, 1, 6, 7, 4, 5) + x * quadSign;
    x = __builtin_shufflevector (x, x, 4, 5, 6, 7, 0, 1, 2, 3) + x * halfSign;
    return x * 0.35355338f;
}

} // namespace nimb::dsp::lanes

