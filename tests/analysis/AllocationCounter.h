#pragma once

#include <cstddef>

namespace velvet::testing
{
/** Counts the heap allocations (malloc, calloc, realloc, operator new) made on
    the current thread while it lives. The analysis must make none. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace velvet::testing
