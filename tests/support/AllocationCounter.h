// Counts heap allocations made by the current thread while a scope is armed.
#pragma once

#include <cstddef>

namespace velvet::testing
{
/** Counts the heap allocations (malloc, calloc, realloc, every operator new)
    made on the current thread while it lives. The audio thread must make none. */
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
