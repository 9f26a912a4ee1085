#pragma once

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
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s0 = 0.0f, s1 = 0.0f;
};
} // namespace velvet
