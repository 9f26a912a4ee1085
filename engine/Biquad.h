#pragma once

#include "engine/Lanes.h"

#include <juce_dsp/juce_dsp.h>

namespace velvet
{
/** A second-order section designed by juce::dsp::IIR::Coefficients and run
    inline with exactly the transposed direct form II arithmetic of
    juce::dsp::IIR::Filter<float>::processSample, so its output matches that
    filter's bit for bit. The framework's filter is compiled out of line and
    loops over a generic order; inlined here, the tone sections' per-sample
    loops cost a fraction. Audio thread; no latency, no allocation. */
class Biquad
{
public:
    /** Message thread: takes a second-order design and clears the state. */
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        jassert (design.getFilterOrder() == 2);
        const float* c = design.getRawCoefficients();
        b0 = c[0]; b1 = c[1]; b2 = c[2]; a1 = c[3]; a2 = c[4];
        reset();
    }

    void reset() noexcept { s0 = s1 = 0.0f; }

    float processSample (float x) noexcept
    {
        const float out = (b0 * x) + s0;
        s0 = (b1 * x) - (a1 * out) + s1;
        s1 = (b2 * x) - (a2 * out);
        return out;
    }

private:
    friend class BiquadLanes;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s0 = 0.0f, s1 = 0.0f;
};

/** Four Biquads run side by side, one per SSE lane, each lane with exactly
    the arithmetic of Biquad::processSample, so with its bits. Takes the
    filters' coefficients and states on construction and gives the states
    back with storeInto. Audio thread. */
class BiquadLanes
{
public:
    BiquadLanes (const Biquad& f0, const Biquad& f1, const Biquad& f2, const Biquad& f3) noexcept
        : b0 { f0.b0, f1.b0, f2.b0, f3.b0 }, b1 { f0.b1, f1.b1, f2.b1, f3.b1 }, b2 { f0.b2, f1.b2, f2.b2, f3.b2 },
          a1 { f0.a1, f1.a1, f2.a1, f3.a1 }, a2 { f0.a2, f1.a2, f2.a2, f3.a2 },
          s0 { f0.s0, f1.s0, f2.s0, f3.s0 }, s1 { f0.s1, f1.s1, f2.s1, f3.s1 }
    {
    }

    void storeInto (Biquad& f0, Biquad& f1, Biquad& f2, Biquad& f3) const noexcept
    {
        Biquad* f[] = { &f0, &f1, &f2, &f3 };
        for (int k = 0; k < 4; ++k)
        {
            f[k]->s0 = s0[k];
            f[k]->s1 = s1[k];
        }
    }

    Lanes processSample (Lanes x) noexcept
    {
        const Lanes out = (b0 * x) + s0;
        s0 = (b1 * x) - (a1 * out) + s1;
        s1 = (b2 * x) - (a2 * out);
        return out;
    }

private:
    Lanes b0, b1, b2, a1, a2;
    Lanes s0, s1;
};
} // namespace velvet
