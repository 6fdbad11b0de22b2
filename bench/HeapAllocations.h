#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread, the way the audio-thread checks count them:
// the binary that links HeapAllocations.cpp replaces the global operator new and malloc, calloc and
// realloc (which JUCE's own containers call directly).
namespace nimb::bench
{
struct Allocations
{
    std::size_t news = 0, mallocs = 0;
    std::size_t bytes = 0; // asked for by all of them together

    std::size_t total() const noexcept { return news + mallocs; }
};

void beginCountingAllocations() noexcept;
Allocations endCountingAllocations() noexcept;

template <typename Work>
Allocations countAllocations (Work&& work)
{
    beginCountingAllocations();
    work();
    return endCountingAllocations();
}
} // namespace nimb::bench
