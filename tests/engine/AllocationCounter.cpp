// Replaces the global allocation functions of this test program so that a
// test can count the heap allocations of one thread. Everything forwards to
// glibc's allocator; counting costs one thread-local check.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counts the allocating calls a thread makes while it is armed. Each replacement runs note() and
// then asks glibc for the memory; freeing is not counted. Constructing a ScopedAllocationCount
// clears the counter and arms the thread, destroying it disarms. Flag and counter belong to the
// thread, not to the object, so scopes on one thread must not overlap: an inner one would restart
// the outer count, and its end would stop it.
extern "C"
{
// glibc's own entry points. Plain malloc would lead back into the replacement below: endless
// recursion from malloc itself, a second count from operator new.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool armed = false;
thread_local std::size_t allocations = 0;

inline void note() noexcept
{
    if (armed)
        ++allocations;
}

void* allocate (std::size_t size)
{
    note();
    // Size 0 asks for 1 byte, since the C standard lets malloc (0) return null, which would be
    // taken here for exhausted memory and throw.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace enginetest
{
ScopedAllocationCount::ScopedAllocationCount() noexcept { allocations = 0; armed = true; }
ScopedAllocationCount::~ScopedAllocationCount() noexcept { armed = false; }
std::size_t ScopedAllocationCount::count() const noexcept { return allocations; }
} // namespace enginetest

extern "C"
{
void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { note(); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Size and alignment can be ignored in all these forms: __libc_free also takes blocks from
// __libc_memalign.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
