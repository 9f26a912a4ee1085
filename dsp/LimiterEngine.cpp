#include "dsp/LimiterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace velvet
{
namespace
{
struct SlotRange
{
    int minimum, maximum, defaultValue;
};

constexpr std::array<SlotRange, LimiterEngine::numSlots> slotRanges { {
    { -3000, 0, -200 },  // threshold
    { -3000, 0, -200 },  // reserved1
    { 1, 100000, 100 },  // release
    { -3000, 0, 0 },     // trimLeft
    { -3000, 0, 0 },     // trimRight
    { 0, 1, 1 },         // reserved5
    { -3000, 0, 0 },     // ceiling
    { 0, 1, 0 },         // reconstruction
    { 0, 1, 1 },         // ditherOff
    { 0, 11, 0 },        // reserved9
} };

// The envelope falls by this factor per frame whatever the rate or the slots
// (a time constant of about 5429 frames).
constexpr double envelopeFall = 0.9998158235439828;

/** One step of the peak envelope: rises towards a higher level at the rise
    coefficient, otherwise falls by envelopeFall. */
inline double followEnvelope (double env, double level, double riseCoeff) noexcept
{
    return level > env ? env + (level - env) * riseCoeff : env * envelopeFall;
}

/** The 50:1 gain for an envelope above the threshold, 1 below it. */
inline double limitGain (double env, const LimiterEngine::Coefficients& c) noexcept
{
    return env > c.thresholdSquared ? std::pow (env, -0.98) * c.limitScale : 1.0;
}

bool isFinite (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

/** Double to float, holding values beyond the float range at +-FLT_MAX.
    Only used in the oversampled path: an infinity there would become NaN in
    the next gain stage and in the resamplers' history. */
float toFloatSaturated (double v) noexcept
{
    constexpr double largest = std::numeric_limits<float>::max();
    return (float) std::clamp (v, -largest, largest);
}

void saturateInfinities (float* samples, std::size_t count) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = std::clamp (samples[i], -largest, largest);
}
} // namespace

LimiterEngine::LimiterEngine()
{
    for (std::size_t s = 0; s < numSlots; ++s)
        slots[s] = slotRanges[s].defaultValue;
}

void LimiterEngine::prepare (double sampleRate, int newChannels, std::size_t newMaxFrames)
{
    if (newChannels != 1 && newChannels != 2)
        throw std::invalid_argument ("channels");

    if (newMaxFrames < 1 || newMaxFrames > maxFramesLimit)
        throw std::invalid_argument ("maximum frames");

    const double fs = validatedRate (sampleRate);

    // Everything that can fail (allocation) is built aside first, so that a
    // failing prepare leaves a previous preparation intact.
    const std::size_t working = 2 * newMaxFrames;
    std::array<std::vector<float>, 2> newChannelBuffers { std::vector<float> (working, 0.0f), std::vector<float> (working, 0.0f) };
    std::array<std::vector<float>, 2> newUpsampled { std::vector<float> (working, 0.0f), std::vector<float> (working, 0.0f) };
    std::vector<float> newTrace (2 * working, 1.0f);

    std::array<ReconstructionResampler, 2> newUp, newDown;
    for (std::size_t p = 0; p < 2; ++p)
    {
        newUp[p].prepare (fs, true);
        newDown[p].prepare (fs, false);
    }

    ShapedDither newDither;
    newDither.prepare (fs, newMaxFrames);

    rate = fs;
    numChannels = (unsigned) newChannels;
    frameCapacity = newMaxFrames;
    channelBuffers.swap (newChannelBuffers);
    upsampledBuffers.swap (newUpsampled);
    gainTrace.swap (newTrace);
    upsamplers.swap (newUp);
    downsamplers.swap (newDown);
    std::swap (dither, newDither);

    coefficientsDirty = true;
    prepared = true;
    recomputeCoefficients();
    clearEnvelopes();
    minimumGain = 1.0f;
}

void LimiterEngine::setParameter (std::size_t slot, int value)
{
    if (slot >= numSlots)
        throw std::out_of_range ("parameter ID");

    const int clamped = std::clamp (value, slotRanges[slot].minimum, slotRanges[slot].maximum);

    // Switching between the plain and the oversampled detector changes what
    // the envelopes measure, so that is a restart. Any other write (a host
    // riding the threshold, say) keeps the detector's history: restarting it
    // every chunk would leave the hard ceiling to do the limiting.
    if (slot == reconstruction && clamped != slots[slot])
        clearEnvelopes();

    slots[slot] = clamped;
    coefficientsDirty = true;
}

int LimiterEngine::getParameter (std::size_t slot) const
{
    if (slot >= numSlots)
        throw std::out_of_range ("parameter ID");

    return slots[slot];
}

void LimiterEngine::reset()
{
    if (coefficientsDirty)
        recomputeCoefficients();

    clearEnvelopes();
    minimumGain = 1.0f;
}

void LimiterEngine::clearEnvelopes() noexcept
{
    envelopePlain = 0.0;
    envelopeOversampled = 0.0;
}

void LimiterEngine::resetMeters() noexcept
{
    minimumGain = 1.0f;
}

void LimiterEngine::recomputeCoefficients()
{
    const double fs = validatedRate (rate);
    const double p0 = slots[threshold];
    const double p2 = slots[release];
    const double p3 = slots[trimLeft];
    const double p4 = slots[trimRight];
    const double p6 = slots[ceiling];

    Coefficients c;
    c.trimGain[0] = std::pow (10.0, p3 * 0.0005);
    c.trimGain[1] = std::pow (10.0, p4 * 0.0005);
    c.thresholdSquared = std::pow (10.0, (double) (2 * slots[threshold]) * 0.0005);
    c.thresholdCubed = std::pow (10.0, (double) (3 * slots[threshold]) * 0.0005);
    c.riseCoeffOversampled = (1.0 - std::pow (10.0, -301.0301 / (std::pow (1000.0, p2 * 4.0 * 0.00482143) * 0.5 * fs))) * 0.025;
    c.riseCoeff = (1.0 - std::pow (10.0, -301.0301 / (std::pow (1000.0, p2 * 0.00482143) * 0.5 * fs))) * 0.025;
    c.limitScale = std::pow (c.thresholdSquared, 0.98);
    const double cubedDb = std::log10 (c.thresholdCubed) * 20.0;
    c.kneeLow = std::pow (10.0, (cubedDb - 5.0) * 0.05);
    c.kneeHigh = std::pow (10.0, (cubedDb + 5.0) * 0.05);
    c.makeup = std::pow (10.0, (p6 * 0.01 - p0 * 0.01) * 0.025);
    c.ceilingGain = (float) std::pow (10.0, p6 * 0.0005);

    coeffs = c;
    coefficientsDirty = false;
}

void LimiterEngine::process (float* x, std::size_t frames)
{
    if (! prepared)
        throw std::logic_error ("prepare must be called");

    if (frames == 0)
        return;

    if (x == nullptr)
        throw std::invalid_argument ("null audio");

    if (frames > frameCapacity)
        throw std::length_error ("audio block exceeds prepared capacity");

    const std::size_t samples = frames * numChannels;
    for (std::size_t i = 0; i < samples; ++i)
        if (! isFinite (x[i]))
            throw std::invalid_argument ("finite audio required");

    if (coefficientsDirty)
        recomputeCoefficients();

    if (slots[reconstruction] == 1)
        processOversampled (x, frames);
    else if (numChannels == 2)
        processPlain<2> (x, frames);
    else
        processPlain<1> (x, frames);

    if (slots[ditherOff] == 0)
        dither.process (x, frames, numChannels);
}

/*  The plain mode in one pass per frame: trims, envelope, gain, make-up twice,
    ceiling and meter. Each sample goes through the same operations in the same
    order as the staged oversampled path, so the results are the same bits. */
template <unsigned numCh>
void LimiterEngine::processPlain (float* x, std::size_t frames) noexcept
{
    const Coefficients c = coeffs;
    double env = envelopePlain;
    float lowest = minimumGain;

    for (std::size_t i = 0; i < frames; ++i)
    {
        float* frame = x + i * numCh;
        double d[numCh];
        double level = 0.0;

        for (unsigned ch = 0; ch < numCh; ++ch)
        {
            d[ch] = (double) frame[ch] * c.trimGain[ch];
            level = std::max (level, std::abs (d[ch]));
        }

        env = followEnvelope (env, level, c.riseCoeff);

        const double g = limitGain (env, c);
        const float traceGain = (float) g;

        for (unsigned ch = 0; ch < numCh; ++ch)
        {
            const float staged = (float) (g * d[ch] * c.makeup);
            float v = (float) ((double) staged * c.makeup);
            float trace = traceGain;

            if (std::abs (v) > c.ceilingGain)
            {
                trace = (float) ((double) trace * ((double) c.ceilingGain / (double) std::abs (v)));
                v = std::copysign (c.ceilingGain, v);
            }

            frame[ch] = v;
            lowest = std::min (lowest, trace);
        }
    }

    envelopePlain = env;
    minimumGain = lowest;
}

void LimiterEngine::processOversampled (float* x, std::size_t frames)
{
    const Coefficients c = coeffs;
    const unsigned nch = numChannels;
    const std::size_t m = 2 * frames;

    for (unsigned ch = 0; ch < nch; ++ch)
    {
        float* buffer = channelBuffers[ch].data();
        for (std::size_t i = 0; i < frames; ++i)
            buffer[i] = x[i * nch + ch];

        upsamplers[ch].process (buffer, frames, upsampledBuffers[ch].data(), upsampledBuffers[ch].size());
        saturateInfinities (upsampledBuffers[ch].data(), m);
    }

    float* w[2] = { upsampledBuffers[0].data(), upsampledBuffers[1].data() };
    float* trace = gainTrace.data();
    std::fill (trace, trace + 2 * m, 1.0f);

    // Soft-knee stage; the trims are applied here.
    double env = envelopeOversampled;
    for (std::size_t i = 0; i < m; ++i)
    {
        double d[2] = { 0.0, 0.0 };
        double level = 0.0;
        for (unsigned ch = 0; ch < nch; ++ch)
        {
            d[ch] = (double) w[ch][i] * c.trimGain[ch];
            level = std::max (level, std::abs (d[ch]));
        }

        env = followEnvelope (env, level, c.riseCoeffOversampled);

        double g;
        if (c.kneeLow >= env)
            g = 1.0;
        else if (env >= c.kneeHigh)
            g = std::pow (env, -0.98) * c.limitScale;
        else
        {
            const double r = std::pow (10.0, (env - c.kneeLow) / (c.kneeHigh - c.kneeLow)) * 49.0 / 9.0 - 4.444444444444445;
            g = std::pow (c.thresholdCubed, (r - 1.0) / r) * std::pow (env, 1.0 / r - 1.0);
        }

        for (unsigned ch = 0; ch < nch; ++ch)
            w[ch][i] = toFloatSaturated (g * d[ch] * c.makeup);

        trace[2 * i] = trace[2 * i + 1] = (float) g;
    }
    envelopeOversampled = env;

    // The plain stage at twice the rate, without trims; its make-up is the second one.
    env = envelopePlain;
    for (std::size_t i = 0; i < m; ++i)
    {
        double d[2] = { 0.0, 0.0 };
        double level = 0.0;
        for (unsigned ch = 0; ch < nch; ++ch)
        {
            d[ch] = (double) w[ch][i];
            level = std::max (level, std::abs (d[ch]));
        }

        env = followEnvelope (env, level, c.riseCoeff);

        const double g = limitGain (env, c);

        for (unsigned ch = 0; ch < nch; ++ch)
        {
            w[ch][i] = toFloatSaturated (g * d[ch] * c.makeup);
            trace[2 * i + ch] = (float) ((double) trace[2 * i + ch] * g);
        }
    }
    envelopePlain = env;

    for (unsigned ch = 0; ch < nch; ++ch)
        if (downsamplers[ch].process (w[ch], m, channelBuffers[ch].data(), channelBuffers[ch].size()) != frames)
            throw std::logic_error ("unexpected resampler frame count");

    // Each host-rate frame keeps the gains of the even oversampled frame it came from.
    for (std::size_t i = 0; i < frames; ++i)
    {
        trace[2 * i] = trace[4 * i];
        trace[2 * i + 1] = trace[4 * i + 1];
    }

    float lowest = minimumGain;
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned ch = 0; ch < nch; ++ch)
        {
            float v = channelBuffers[ch][i];
            float& t = trace[2 * i + ch];

            if (std::abs (v) > c.ceilingGain)
            {
                t = (float) ((double) t * ((double) c.ceilingGain / (double) std::abs (v)));
                v = std::copysign (c.ceilingGain, v);
            }

            x[i * nch + ch] = v;
            lowest = std::min (lowest, t);
        }

    minimumGain = lowest;
}
} // namespace velvet
