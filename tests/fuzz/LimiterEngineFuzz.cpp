// LimiterEngine through its public calls with arbitrary slot values, channel
// counts, rates, block sizes and samples: misuse throws the documented
// exceptions and changes nothing, and every other output stays within the
// ceiling (plus the dither's 2^-16 when dither is on).
#include "dsp/LimiterEngine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
void fail (const std::string& what)
{
    std::fprintf (stderr, "limiter engine: %s\n", what.c_str());
    std::abort();
}

// A documented exception: its type and its fixed text.
template <typename Call>
void callExpectingOnly (Call&& call, std::initializer_list<const char*> allowedTexts)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        for (const auto* text : allowedTexts)
            if (std::strcmp (e.what(), text) == 0)
                return;
        fail (std::string ("undocumented exception: ") + e.what());
    }
}

float sampleFrom (FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange (0, 7))
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return input.ConsumeFloatingPoint<float>();
        default: return input.ConsumeFloatingPointInRange (-4.0f, 4.0f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);
    velvet::LimiterEngine engine;

    const double rates[] = { 0.0, 7999.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 384001.0, -1.0,
                             std::numeric_limits<double>::quiet_NaN(), 1.0e7 };
    const double rate = input.ConsumeBool() ? input.PickValueInArray (rates) : input.ConsumeFloatingPoint<double>();
    const int channels = input.ConsumeIntegralInRange (-1, 3);
    const auto capacity = input.ConsumeIntegralInRange<std::size_t> (0, 2048);

    callExpectingOnly ([&] { engine.prepare (rate, channels, capacity); },
                       { "channels", "maximum frames", "supported reconstruction rates: 8000..384000 Hz" });

    std::vector<float> audio;
    while (input.remaining_bytes() > 0)
    {
        switch (input.ConsumeIntegralInRange (0, 3))
        {
            case 0:
                callExpectingOnly ([&] { engine.setParameter (input.ConsumeIntegralInRange<std::size_t> (0, 11),
                                                              input.ConsumeIntegral<int>()); },
                                   { "parameter ID" });
                break;
            case 1:
                engine.reset();
                break;
            case 2:
                engine.resetMeters();
                break;
            default:
            {
                const auto frames = input.ConsumeIntegralInRange<std::size_t> (0, 2100);
                const auto perFrame = engine.channels();
                audio.assign (frames * perFrame, 0.0f);
                for (auto& x : audio)
                    x = input.remaining_bytes() > 0 ? sampleFrom (input) : 0.25f;
                const auto before = audio;

                bool threw = false;
                callExpectingOnly ([&] { try { engine.process (audio.data(), frames); }
                                         catch (...) { threw = true; throw; } },
                                   { "prepare must be called", "null audio", "audio block exceeds prepared capacity",
                                     "finite audio required" });

                if (threw)
                {
                    if (! audio.empty() && std::memcmp (audio.data(), before.data(), audio.size() * sizeof (float)) != 0)
                        fail ("a failing process() changed the buffer");
                    break;
                }

                const float ditherRoom = engine.getParameter (velvet::LimiterEngine::ditherOff) == 0 ? 1.0f / 65536.0f : 0.0f;
                const float bound = engine.coefficients().ceilingGain + ditherRoom + 1.0e-6f;
                for (auto x : audio)
                    if (! std::isfinite (x) || std::abs (x) > bound)
                        fail ("output " + std::to_string (x) + " outside the ceiling " + std::to_string (bound));

                const auto meter = engine.minGain();
                if (! (meter >= 0.0f && meter <= 1.0f))
                    fail ("minGain() outside 0..1");
            }
        }
    }
    return 0;
}
