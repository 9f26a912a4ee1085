// Counts heap allocations made by the current thread while a scope is armed.
#pragma once

#include <cstddef>

namespace enginetest
{
/** While alive, every operator new and malloc-family call on this thread is counted. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;
    std::size_t count() const noexcept;
};
} // namespace enginetest
