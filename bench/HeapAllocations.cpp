/*
 * Replaces malloc, calloc, realloc and every global operator new so that, between
 * beginCountingAllocations and endCountingAllocations, each allocation made on the calling thread
 * adds to per-thread counts of news, mallocs and requested bytes. The replacements hand the real
 * work to glibc's __libc_ functions or to aligned_alloc, and every operator delete returns memory
 * with std::free. Because all the state is thread_local, work on other threads never shows in a
 * count.
 */
#include "HeapAllocations.h"

#include <cstdlib>
#include <new>

namespace
{
// Off outside a begin/end pair, so allocations made by the harness itself are not counted.
thread_local bool counting = false;
thread_local std::size_t newCount = 0;
thread_local std::size_t mallocCount = 0;
// Bytes asked for, not what the allocator reserves: calloc adds n * size, and realloc adds its
// whole new size, so growing a block from 100 to 150 bytes adds 150.
thread_local std::size_t byteCount = 0;

void* allocate (std::size_t size);
void* allocateAligned (std::size_t size, std::align_val_t alignment);
} // namespace

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size) noexcept
{
    if (counting)
    {
        ++mallocCount;
        byteCount += size;
    }
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size) noexcept
{
    if (counting)
    {
        ++mallocCount;
        byteCount += n * size;
    }
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    if (counting)
    {
        ++mallocCount;
        byteCount += size;
    }
    return __libc_realloc (p, size);
}

namespace
{
void* allocate (std::size_t size)
{
    if (counting)
    {
        ++newCount;
        byteCount += size;
    }
    // A zero-size new must still return a usable pointer, so it asks for 1 byte while 0 is what
    // gets counted.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
    {
        ++newCount;
        byteCount += size;
    }
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at alignment 32 becomes (40 + 31) / 32 * 32 = 64.
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc thrown by allocate into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Size and alignment hints are ignored; std::free takes blocks from both __libc_malloc and
// aligned_alloc.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace nimb::bench
{
void beginCountingAllocations() noexcept
{
    // Counts restart at zero, so a count begun inside another replaces the outer one, and its end
    // also stops counting for the outer one.
    newCount = mallocCount = byteCount = 0;
    counting = true;
}

Allocations endCountingAllocations() noexcept
{
    counting = false;
    return { newCount, mallocCount, byteCount };
}
} // namespace nimb::bench
