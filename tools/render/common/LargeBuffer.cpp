#include "common/LargeBuffer.h"

#if JUCE_LINUX
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace velvet::render
{
juce::AudioBuffer<float> makeLargeBuffer (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);

   #if JUCE_LINUX
    // The channels lie one after the other in one block; only its whole
    // pages are advised. The advice is a hint: a kernel without huge pages
    // ignores it.
    if (channels > 0 && frames > 0)
    {
        const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
        const auto first = (std::uintptr_t) buffer.getWritePointer (0);
        const auto last = (std::uintptr_t) (buffer.getWritePointer (channels - 1) + frames);
        const auto start = (first + page - 1) & ~(page - 1);

        if (last > start + page)
            madvise ((void*) start, (last - start) & ~(page - 1), MADV_HUGEPAGE);
    }
   #endif

    return buffer;
}
} // namespace velvet::render
