/*
 * Replaces this binary's global operator new and delete and its pthread_mutex_lock and
 * pthread_mutex_trylock, so that while an AudioThreadWatch is alive each allocation and each lock
 * attempt on the thread that made it bumps a thread-local counter. The watch's constructor zeroes
 * the counters and switches counting on, the accessors read them, and the destructor switches
 * counting off. Deallocation is never counted. The lock hooks count and then forward to the
 * library's own functions, found past this binary with dlsym.
 */
#include "realtime/AudioThreadWatch.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// Thread-local, so allocations and locks made by other threads never reach a watch on this one.
thread_local bool watching = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;

void noteAllocation() noexcept
{
    if (watching)
        ++allocationCount;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // A zero-byte request becomes one byte, so each successful new returns a distinct non-null
    // pointer; failure throws as operator new must.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at 32-byte alignment asks for 64.
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

using LockFunction = int (*) (pthread_mutex_t*);

LockFunction realFunction (const char* name)
{
    // RTLD_NEXT skips this binary's definitions, so the lookup finds the libc function that the
    // hooks below shadow.
    return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
}

// Resolved before main, so that looking them up never happens while watching.
const LockFunction realLock = realFunction ("pthread_mutex_lock");
const LockFunction realTryLock = realFunction ("pthread_mutex_trylock");
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every form of delete goes to free, which matches both malloc and aligned_alloc above.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (watching)
        ++lockCount;
    // Falls back to a fresh lookup if a lock is taken before the static above has been
    // initialised.
    return (realLock != nullptr ? realLock : realFunction ("pthread_mutex_lock")) (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (watching)
        ++lockCount;
    return (realTryLock != nullptr ? realTryLock : realFunction ("pthread_mutex_trylock")) (mutex);
}

namespace nimb::test
{
// Counters are zeroed before counting starts, so a watch reports only what happens during its own
// lifetime; a second watch on the same thread resets them too.
AudioThreadWatch::AudioThreadWatch()
{
    allocationCount = 0;
    lockCount = 0;
    watching = true;
}

AudioThreadWatch::~AudioThreadWatch() { watching = false; }

std::size_t AudioThreadWatch::allocations() const noexcept { return allocationCount; }
std::size_t AudioThreadWatch::locks() const noexcept { return lockCount; }
} // namespace nimb::test
