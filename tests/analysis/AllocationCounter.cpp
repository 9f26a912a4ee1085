// Replaces the C allocator entry points of this test program with thin
// forwarders to glibc's own allocator, counting the calls made on a thread that
// holds a ScopedAllocationCounter. operator new ends in malloc, so it is covered.
// Exported so that the shared libraries (libstdc++) call these too.
#include "AllocationCounter.h"

#include <cstdlib>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
}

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
