// velvet-tanh-check: checks the engine's float tanh against its contract for
// every one of the 2^32 float bit patterns (see README.md).
#include "TanhContract.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed
    // to check anything.
    unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    if (argc > 1)
        threads = (unsigned) std::max (1, std::atoi (argv[1]));

    // Slices of 2^32 / 64 patterns, taken by the workers in turn.
    constexpr int numSlices = 64;
    // 2^26 patterns, a multiple of the four lanes checked at a time; slice 63 starts at
    // 0xFC000000, so every start fits 32 bits.
    constexpr std::uint64_t sliceSize = (std::uint64_t { 1 } << 32) / numSlices;
    // One slot per slice, sized before the workers start: each writes only its own slots, so no
    // lock is needed.
    std::vector<velvet::TanhContractReport> reports (numSlices);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&reports, t, threads]
        {
            // With 8 threads, worker 1 takes slices 1, 9, 17 up to 57; workers numbered 64 or
            // above get none.
            for (unsigned s = t; s < numSlices; s += threads)
                reports[s] = velvet::checkTanhContract ((std::uint32_t) (s * sliceSize), sliceSize);
        });
    for (auto& w : workers)
        w.join();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    velvet::TanhContractReport all;
    // Merging in slice order keeps the lowest failing pattern as the first, whatever the thread
    // count.
    for (const auto& r : reports)
        all.merge (r);

    std::printf ("checked %" PRIu64 " float bit patterns in %.0f s on %u threads\n", all.checked, seconds, threads);
    std::printf ("largest distance from the correctly rounded tanh: %d ulp (at 0x%08" PRIx32 ")\n", all.worstUlps, all.worstBits);

    // Decided by failures, not worstUlps: a failing input returns -1 from check and leaves no
    // distance.
    if (all.failures > 0)
    {
        std::printf ("FAILED: %" PRIu64 " inputs break the contract, the first 0x%08" PRIx32 "\n", all.failures, all.firstFailureBits);
        return 1;
    }
    std::printf ("passed: within 2 ulp, odd, +-1, +-0, NaN and infinities as specified, the same in every lane\n");
    return 0;
}
