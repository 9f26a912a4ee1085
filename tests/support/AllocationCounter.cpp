// Counts the allocations made on a thread that holds a
// ScopedAllocationCounter.
//
// In a plain build the C allocator entry points and the global operator new
// and delete of the test program are replaced with thin forwarders to glibc's
// own allocator. Exported so that the shared libraries (libstdc++) call these
// too. An operator new goes straight to glibc, so it counts once.
//
// Under AddressSanitizer the allocator belongs to the sanitizer, which calls
// a hook on every allocation (malloc, calloc, realloc, every operator new):
// the counter listens there instead.
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VELVET_ALLOCATOR_IS_SANITIZERS 1
 #endif
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

#if VELVET_ALLOCATOR_IS_SANITIZERS
#include <sanitizer/allocator_interface.h>

namespace
{
void onAllocation (const volatile void*, std::size_t) { noteAllocation(); }
void onRelease (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
void* allocate (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#define VELVET_EXPORTED __attribute__ ((visibility ("default")))

extern "C"
{
VELVET_EXPORTED void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

VELVET_EXPORTED void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

VELVET_EXPORTED void* realloc (void* pointer, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

VELVET_EXPORTED void free (void* pointer)
{
    __libc_free (pointer);
}
}

VELVET_EXPORTED void* operator new (std::size_t size) { return allocate (size); }
VELVET_EXPORTED void* operator new[] (std::size_t size) { return allocate (size); }
VELVET_EXPORTED void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
VELVET_EXPORTED void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
VELVET_EXPORTED void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
VELVET_EXPORTED void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
VELVET_EXPORTED void operator delete (void* p) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete[] (void* p) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
VELVET_EXPORTED void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif

namespace velvet::testing
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return allocations;
}
} // namespace velvet::testing
