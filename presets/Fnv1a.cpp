/*
 * Folds each byte into the 64-bit hash by xor first and multiply second, the FNV-1a order.
 */
#include "presets/Fnv1a.h"

namespace kalder::presets
{

std::uint64_t fnv1a64 (const char* data, std::size_t size) noexcept
{
    std::uint64_t hash = kFnvOffsetBasis;
    for (std::size_t i = 0; i < size; ++i)
    {
        hash ^= static_cast<unsigned char> (data[i]);
        hash *= kFnvPrime;
    }
    return hash;
}

} // namespace kalder::presets
