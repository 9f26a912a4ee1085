// Arbitrary bytes as a WAV, AIFF or FLAC input, opened and read through the
// renderer's own input code: a clean refusal (RenderError) or finite audio,
// never a crash, a hang or an unbounded allocation. The first byte picks the
// file name extension, which is how the renderer picks the format.
#include "common/RenderError.h"
#include "input/InputFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    const char* const extensions[] = { ".wav", ".aiff", ".flac" };
    static const auto folder = juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm")
                                                                    : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto file = folder.getChildFile ("velvet-audio-fuzz-" + juce::String (getpid()) + extensions[data[0] % 3]);
    file.replaceWithData (data + 1, size - 1);

    try
    {
        auto reader = velvet::render::openInputFile (file);

        // Read as the renderer does, block by block; a bounded stretch from
        // the start and the stretch at the end keep every input quick.
        const int block = 4096;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, block);
        const auto length = reader->lengthInSamples;
        for (juce::int64 position : { (juce::int64) 0, (juce::int64) block, juce::jmax ((juce::int64) 0, length - block) })
        {
            velvet::render::readInputBlock (*reader, file, buffer, block, position);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                    {
                        std::fprintf (stderr, "audio input: a non-finite sample passed the check\n");
                        std::abort();
                    }
        }
    }
    catch (const velvet::render::RenderError&)
    {
    }

    file.deleteFile();
    return 0;
}
