/*
 * Plays a loaded track or the device's live input through one processor and writes the result to
 * the audio device. The device callback takes one of three routes: a track pulled through the
 * resampler, a track in fixed blocks, or the live input. All of them meet in processWork(), which
 * runs the processor, blends in the delayed original and feeds the meters. configure() rebuilds
 * buffers, rates and positions under configLock, and the callback plays silence whenever it cannot
 * get that lock. Seeks come in and positions go out through atomics.
 */
#include "plugin/desk/DeskPlayer.h"

namespace velvet::desk
{
namespace
{
    /** The track is mastered in velvet-render's blocks of 512 frames from its
        start, whatever the device asks for: the processor's last bits depend
        on where its blocks fall, and the desk plays the renderer's master. */
    constexpr int renderBlock = 512;
    /** The compare crossfade, in seconds. */
    constexpr double crossfadeSeconds = 0.02;
}

DeskPlayer::DeskPlayer (juce::AudioProcessor& p) : processor (p) {}

// Taking the lock waits for a callback in progress to finish. The player must already have been
// removed from the device, because a later callback would reach a destroyed object.
DeskPlayer::~DeskPlayer()
{
    const juce::SpinLock::ScopedLockType lock (configLock);
    prepared = false;
    resampler.release();
}

void DeskPlayer::setDeviceFormat (double sampleRate, int blockSize, int inputChannels, int outputChannels)
{
    const juce::SpinLock::ScopedLockType lock (configLock);
    // A rate of zero or less becomes 48000 and the block size is at least 1, so the divisions by
    // the rate and the loops that step by the block size stay valid.
    device = { sampleRate > 0.0 ? sampleRate : 48000.0, juce::jmax (1, blockSize), inputChannels, outputChannels };
    configure (true);
}

// The old track is handed back instead of freed here, so its memory is released by the caller
// after the lock is gone and the callback is not kept out meanwhile.
std::unique_ptr<LoadedTrack> DeskPlayer::swapTrack (std::unique_ptr<LoadedTrack> track)
{
    const juce::SpinLock::ScopedLockType lock (configLock);
    auto previous = std::move (current);
    current = std::move (track);
    playing.store (false);
    configure (false);
    return previous;
}

void DeskPlayer::configure (bool keepPosition)
{
    // This stays false if anything below throws, and the callback then plays silence until a later
    // configuration succeeds.
    prepared = false;
    processRate = current != nullptr ? current->sampleRate : device.rate;
    channels = current != nullptr ? current->channels() : 2;
    // A 44100 Hz track on a 48000 Hz device is processed at 44100 and converted, in blocks of 512.
    // Without a track the processor follows the device's rate and block size, and nothing is
    // converted.
    const bool convert = current != nullptr && processRate != device.rate;
    maxWork = current != nullptr ? renderBlock : device.blockSize;

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (processRate, maxWork);
    processor.prepareToPlay (processRate, maxWork);
    // The latency is read after prepareToPlay(), since a processor may only settle it there. The
    // delay line below is sized from it.
    latency = juce::jmax (0, processor.getLatencySamples());

    work.setSize (channels, maxWork);
    dry.setSize (channels, maxWork);
    // The line holds exactly `latency` frames, so a slot is read again that many frames after it
    // was written. It keeps one frame at zero latency so that the index stays valid.
    delayLine.setSize (channels, juce::jmax (1, latency));
    delayLine.clear();
    delayIndex = 0;

    if (convert)
    {
        resampler.prepare (processRate, device.rate, channels, renderBlock,
                           [this] (float* out, int frames) { produceInterleaved (out, frames); });
        interleaved.setSize (1, channels * device.blockSize);
    }
    else
    {
        resampler.release();
    }

    tap.setFormat (channels, processRate);
    // A new device format keeps the track where it was; a new track starts at its beginning.
    readPosition = keepPosition && current != nullptr ? juce::jlimit ((juce::int64) 0, current->frames(), readPosition) : 0;
    tailLeft = sinceSeek = 0;
    blockRead = maxWork;   // nothing mastered yet
    // Publishing here keeps heardPosition() from reporting the old track's place until the next
    // callback runs.
    publishedRead.store (readPosition);
    publishedSinceSeek.store (0);
    publishedBacklog.store (0.0);
    // A seek still waiting was meant for the state before this change, so it is dropped.
    seekRequest.store (-1);
    compareMix = comparing.load() ? 1.0f : 0.0f;
    prepared = true;
}

void DeskPlayer::setPlaying (bool shouldPlay) noexcept
{
    playing.store (shouldPlay && current != nullptr);
}

// The request waits for the next callback, and a newer one replaces it. Clamping keeps it at zero
// or above, so it cannot be mistaken for -1, which means no request.
void DeskPlayer::seek (juce::int64 frame) noexcept
{
    if (current != nullptr)
        seekRequest.store (juce::jlimit ((juce::int64) 0, current->frames(), frame));
}

juce::int64 DeskPlayer::heardPosition() const noexcept
{
    if (current == nullptr)
        return 0;

    // Reporting the target at once makes the playhead jump with the click, even before the
    // callback has taken the seek.
    if (const auto pending = seekRequest.load(); pending >= 0)
        return pending;

    // Frames played since the last seek are heard only after the processor,
    // the converter and the device have let them through.
    const auto delay = (double) latency + publishedBacklog.load()
                     + deviceOutputLatency.load() * processRate / device.rate;
    // The delay is capped at the frames played since the seek, so the position does not slip back
    // before the target. With a delay of 741 frames, 512 played frames still report the target,
    // and 1536 report the target plus 795.
    const auto notYetHeard = juce::jmin ((juce::int64) publishedSinceSeek.load(), (juce::int64) std::llround (delay));
    auto position = publishedRead.load() - notYetHeard;

    if (position < 0 && looping.load())
        position += current->frames();   // just wrapped round the loop

    return juce::jlimit ((juce::int64) 0, current->frames(), position);
}

//==============================================================================
void DeskPlayer::audioDeviceAboutToStart (juce::AudioIODevice* d)
{
    setOutputLatency (d->getOutputLatencyInSamples());
    setDeviceFormat (d->getCurrentSampleRate(), d->getCurrentBufferSizeSamples(),
                     d->getActiveInputChannels().countNumberOfSetBits(),
                     d->getActiveOutputChannels().countNumberOfSetBits());
}

void DeskPlayer::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                   float* const* outputs, int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    // Only tried, so the audio thread does not wait while the message thread prepares the
    // processor.
    const juce::SpinLock::ScopedTryLockType lock (configLock);

    if (! lock.isLocked() || ! prepared)
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    // The exchange takes each request once. Clearing the tail as well means that a seek during the
    // last frames carries on playing from the new place.
    if (const auto target = seekRequest.exchange (-1); target >= 0)
    {
        readPosition = target;
        tailLeft = sinceSeek = 0;
        blockRead = maxWork;   // what was mastered ahead belongs to the old place
    }

    if (resampler.isActive())
    {
        // The interleaved buffer holds one device block, so a callback that brings more frames
        // than announced is served in pieces.
        for (int offset = 0; offset < numSamples; offset += device.blockSize)
        {
            const int frames = juce::jmin (device.blockSize, numSamples - offset);
            auto* samples = interleaved.getWritePointer (0);
            resampler.read (samples, frames);

            for (int ch = 0; ch < numOutputs; ++ch)
            {
                if (outputs[ch] == nullptr)
                    continue;

                if (ch >= 2)
                {
                    juce::FloatVectorOperations::clear (outputs[ch] + offset, frames);
                    continue;
                }

                // A mono track has only source channel 0, which goes to both the left and the
                // right output.
                const int source = juce::jmin (ch, channels - 1);
                for (int i = 0; i < frames; ++i)
                    outputs[ch][offset + i] = samples[i * channels + source];
            }
        }
    }
    else if (current != nullptr)
    {
        for (int offset = 0; offset < numSamples;)
        {
            // Whole blocks are mastered and then played out in whatever pieces the device wants.
            // With 200-frame callbacks the first block gives 200, 200 and 112 frames, and the
            // third callback takes its other 88 from a new block.
            if (blockRead == maxWork)
            {
                produceTrack (maxWork);
                blockRead = 0;
            }

            const int frames = juce::jmin (maxWork - blockRead, numSamples - offset);
            writeOutputs (outputs, numOutputs, offset, blockRead, frames);
            blockRead += frames;
            offset += frames;
        }
    }
    else
    {
        for (int offset = 0; offset < numSamples; offset += maxWork)
        {
            const int frames = juce::jmin (maxWork, numSamples - offset);
            produceLive (inputs, numInputs, offset, frames);
            writeOutputs (outputs, numOutputs, offset, 0, frames);
        }
    }

    publishedRead.store (readPosition);
    publishedSinceSeek.store (sinceSeek);
    // On the fixed-block path this is the part of the block mastered but not yet played: 312
    // frames after the first 200 of 512.
    publishedBacklog.store (resampler.isActive() ? resampler.sourceBacklog() : (double) (maxWork - blockRead));
}

void DeskPlayer::produceInterleaved (float* out, int frames) noexcept
{
    produceTrack (frames);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* source = work.getReadPointer (ch);
        for (int i = 0; i < frames; ++i)
            out[i * channels + ch] = source[i];
    }
}

void DeskPlayer::produceTrack (int frames) noexcept
{
    // While paused the processor is not run and the meters get nothing, so the position and the
    // processor's state stay as they were.
    if (! playing.load())
    {
        work.clear (0, frames);
        return;
    }

    const auto length = current->frames();
    int done = 0;
    bool stopped = false;

    while (done < frames)
    {
        // A track shorter than the block can wrap several times in one call. The check on tailLeft
        // keeps a loop switched on during the tail from cutting it off.
        if (readPosition >= length && looping.load() && tailLeft == 0)
            readPosition = 0;

        if (readPosition < length)
        {
            const int take = (int) juce::jmin ((juce::int64) (frames - done), length - readPosition);

            for (int ch = 0; ch < channels; ++ch)
                work.copyFrom (ch, done, current->audio, ch, (int) readPosition, take);

            readPosition += take;
            done += take;

            // Without a loop the processor's delay still holds the last
            // frames: let them out before stopping.
            if (readPosition >= length && ! looping.load())
                tailLeft = latency;

            continue;
        }

        // Feeds silence to push out what the processor still holds. With 1000 frames and a latency
        // of 100, the second block takes 488 frames and 24 of tail, and the third takes the other
        // 76 and stops.
        const int take = (int) juce::jmin ((juce::int64) (frames - done), tailLeft);
        // Clears the whole rest of the block, not just `take`, because the loop may stop here and
        // processWork() still runs over all of it.
        work.clear (done, frames - done);
        readPosition += take;
        tailLeft -= take;
        done += take;

        if (tailLeft <= 0)
        {
            playing.store (false);
            readPosition = tailLeft = 0;
            stopped = true;
            break;
        }
    }

    // After a stop the count is zero, so heardPosition() shows the start at once instead of
    // subtracting the delay from it.
    sinceSeek = stopped ? 0 : sinceSeek + done;
    processWork (frames);
}

void DeskPlayer::produceLive (const float* const* inputs, int numInputs, int offset, int frames) noexcept
{
    const bool muted = inputMuted.load();

    for (int ch = 0; ch < channels; ++ch)
    {
        // With fewer inputs than channels the last input is repeated, so a single microphone feeds
        // both sides.
        const auto* source = numInputs > 0 ? inputs[juce::jmin (ch, numInputs - 1)] : nullptr;

        if (muted || source == nullptr)
            work.clear (ch, 0, frames);
        else
            work.copyFrom (ch, 0, source + offset, frames);
    }

    processWork (frames);
}

void DeskPlayer::processWork (int frames) noexcept
{
    // The processor works in place, so the original has to be copied before the call.
    for (int ch = 0; ch < channels; ++ch)
        dry.copyFrom (ch, 0, work, ch, 0, frames);

    // Wraps the existing channel pointers without allocating, and shows the processor exactly
    // `frames` samples even when the buffer is longer.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, frames);
    processor.processBlock (block, noMidi);
    noMidi.clear();

    // The original, delayed as much as the master, so that Compare does not
    // move the music in time; the switch crossfades.
    const float target = comparing.load() ? 1.0f : 0.0f;
    const float gain = compareGain.load();
    // At 48000 Hz the step is 1/960, so a full switch takes 960 frames. The clamp at the target
    // keeps the mix from overshooting.
    const auto step = (float) (1.0 / (crossfadeSeconds * processRate));
    const int length = delayLine.getNumSamples();

    for (int i = 0; i < frames; ++i)
    {
        compareMix = target > compareMix ? juce::jmin (target, compareMix + step) : juce::jmax (target, compareMix - step);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* line = delayLine.getWritePointer (ch);
            const float in = dry.getSample (ch, i);
            // The slot is read before it is overwritten, which gives the delay. At zero latency it
            // would hold the previous frame, so the input is used directly. The line is filled
            // even when not comparing, so the original is ready when the switch comes.
            const float original = latency > 0 ? line[delayIndex] : in;
            line[delayIndex] = in;

            if (compareMix > 0.0f)
            {
                auto* out = work.getWritePointer (ch);
                out[i] += compareMix * (original * gain - out[i]);
            }
        }

        delayIndex = delayIndex + 1 < length ? delayIndex + 1 : 0;
    }

    // Pushed after the blend, so the meters show the original while comparing.
    tap.push (work, frames);
}

void DeskPlayer::writeOutputs (float* const* outputs, int numOutputs, int offset, int from, int frames) noexcept
{
    for (int ch = 0; ch < numOutputs; ++ch)
    {
        if (outputs[ch] == nullptr)
            continue;

        if (ch < 2)
            juce::FloatVectorOperations::copy (outputs[ch] + offset, work.getReadPointer (juce::jmin (ch, channels - 1), from), frames);
        else
            juce::FloatVectorOperations::clear (outputs[ch] + offset, frames);
    }
}
} // namespace velvet::desk
