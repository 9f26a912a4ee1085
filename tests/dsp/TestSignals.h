#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace velvet::testing
{
/** Deterministic test material: noise, tones, bursts and impulses mixed. */
inline std::vector<float> variedSignal (std::size_t length, std::uint32_t seed, float peak = 1.0f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal (length);

    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = (double) i;
        double v = 0.5 * std::sin (t * 0.031 + seed) + 0.3 * std::sin (t * 1.7);
        if ((i / 1000) % 3 == 1)
            v += 0.6 * noise (random); // bursts
        if (i % 997 == 0)
            v = (i / 997) % 2 == 0 ? 1.0 : -1.0; // isolated impulses
        signal[i] = (float) (v * peak);
    }
    return signal;
}

/** Random block lengths from 1 to maxBlock adding up to total; even lengths only when asked. */
inline std::vector<std::size_t> randomBlocks (std::size_t total, std::size_t maxBlock, std::uint32_t seed, bool evenOnly = false)
{
    std::mt19937 random (seed);
    std::vector<std::size_t> blocks;
    std::size_t done = 0;
    while (done < total)
    {
        std::size_t n = std::uniform_int_distribution<std::size_t> (1, maxBlock) (random);
        if (evenOnly)
            n = std::max<std::size_t> (2, n & ~std::size_t (1));
        n = std::min (n, total - done);
        blocks.push_back (n);
        done += n;
    }
    return blocks;
}

inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** Index of the first differing sample, or a.size() when equal. */
inline std::size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size() == b.size() ? a.size() : std::min (a.size(), b.size());
}
} // namespace velvet::testing
