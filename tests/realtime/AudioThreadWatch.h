#pragma once

#include <cstddef>

namespace nimb::test
{

// Counts heap allocations and mutex locks made by the current thread while a
// watch is active. The global allocator and pthread_mutex_lock of this test
// binary are replaced to do the counting.
class AudioThreadWatch
{
public:
    AudioThreadWatch();
    ~AudioThreadWatch();

    std::size_t allocations() const noexcept;
    std::size_t locks() const noexcept;
};

} // namespace nimb::test
