/*
 * Shrinks pictures by area averaging in two passes, and finds a picture's mean colour. scaledTo
 * picks the path: the same picture, the framework's interpolation or areaAverage. areaAverage gets
 * a table of weights for each axis from areaTaps, narrows source rows with shrinkLine and adds
 * them, weighted, into each output row. Values stay in float through both passes and are rounded
 * to bytes once, at the end.
 */
#include "editor/ScaledPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velvet::pictures
{
namespace
{
    /** Which source pixels make up each output pixel along an axis, and the
        share of each: output i takes count[i] pixels from first[i], with
        weights from offset[i] in weights. */
    struct Taps
    {
        std::vector<int> first, count;
        std::vector<size_t> offset;
        std::vector<float> weights;
    };

    // Output i covers the source from i * step to (i + 1) * step; a pixel's weight is its overlap
    // with that span divided by step, so one output's weights add up to 1. From 5 to 2 the step is
    // 2.5: output 0 takes pixels 0 to 2 at 0.4, 0.4 and 0.2, output 1 takes pixels 2 to 4 at 0.2,
    // 0.4 and 0.4. Needs to above 0.
    Taps areaTaps (int from, int to)
    {
        Taps taps;
        const auto step = (double) from / (double) to;

        for (int i = 0; i < to; ++i)
        {
            const auto start = (double) i * step, end = (double) (i + 1) * step;
            const auto first = (int) std::floor (start);
            // Rounding could put the last end just past from; the limit keeps the taps inside the
            // source.
            const auto last = std::min (from, (int) std::ceil (end));
            taps.first.push_back (first);
            taps.count.push_back (last - first);
            taps.offset.push_back (taps.weights.size());

            for (int k = first; k < last; ++k)
                taps.weights.push_back ((float) ((std::min (end, (double) k + 1.0) - std::max (start, (double) k)) / step));
        }

        return taps;
    }

    /** One source line shrunk to the output width, for a fixed number of
        byte channels per pixel (so the inner loops unroll). */
    template <int channels>
    void shrinkLine (const juce::uint8* line, float* out, const Taps& across, int width)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto* w = across.weights.data() + across.offset[(size_t) x];
            const auto* pixel = line + (size_t) (across.first[(size_t) x] * channels);
            std::array<float, (size_t) channels> acc {};

            for (int k = 0; k < across.count[(size_t) x]; ++k, pixel += channels)
                for (int c = 0; c < channels; ++c)
                    acc[(size_t) c] += w[k] * (float) pixel[c];

            for (int c = 0; c < channels; ++c)
                out[x * channels + c] = acc[(size_t) c];
        }
    }

    juce::Image areaAverage (const juce::Image& picture, int width, int height)
    {
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        juce::Image result (picture.getFormat(), width, height, false);
        juce::Image::BitmapData target (result, juce::Image::BitmapData::writeOnly);

        // Every byte of a pixel is a channel of its own: premultiplied ARGB,
        // RGB and single-channel pictures all average byte by byte.
        const auto channels = source.pixelStride;
        const auto rowLength = (size_t) (width * channels);
        const auto across = areaTaps (source.width, width);
        const auto down = areaTaps (source.height, height);

        // A source row shrunk to the output width; neighbouring output rows
        // share at most one source row, which is kept.
        std::vector<float> row (rowLength), kept (rowLength), sum (rowLength);
        // No source row has this index, so the first one is always shrunk.
        int keptY = -1;

        const auto shrinkRow = [&] (int y, float* out)
        {
            const auto* line = source.getLinePointer (y);

            switch (channels)
            {
                case 4:  shrinkLine<4> (line, out, across, width); break;
                case 3:  shrinkLine<3> (line, out, across, width); break;
                default: shrinkLine<1> (line, out, across, width); break;
            }
        };

        for (int y = 0; y < height; ++y)
        {
            std::fill (sum.begin(), sum.end(), 0.0f);
            const auto first = down.first[(size_t) y], count = down.count[(size_t) y];
            const auto* w = down.weights.data() + down.offset[(size_t) y];

            for (int k = 0; k < count; ++k)
            {
                const auto sy = first + k;
                const float* shrunk = kept.data();

                if (sy != keptY)
                {
                    shrinkRow (sy, row.data());
                    shrunk = row.data();
                }

                for (size_t i = 0; i < rowLength; ++i)
                    sum[i] += w[k] * shrunk[i];

                // Only the last source row can be needed again. From 5 rows to 2, row 2 ends
                // output 0 and starts output 1, which reads it from kept instead of shrinking it
                // twice. The swap exchanges buffers without copying.
                if (k == count - 1 && sy != keptY)
                {
                    std::swap (row, kept);
                    keptY = sy;
                }
            }

            auto* line = target.getLinePointer (y);

            // sum is packed at channels per pixel, while the target keeps its own stride. The
            // limit stops a sum that rounds past 255 from wrapping to a dark byte.
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    line[x * target.pixelStride + c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (sum[(size_t) (x * channels + c)]));
        }

        return result;
    }
}

juce::Image scaledTo (const juce::Image& picture, int width, int height)
{
    if (! picture.isValid() || width <= 0 || height <= 0)
        return {};

    // Image is a shared handle, so the result has the same pixels as the argument, and drawing
    // into one shows in the other.
    if (width == picture.getWidth() && height == picture.getHeight())
        return picture;

    // Growth along one axis is enough: 100 x 100 to 50 x 120 is interpolated on both, so
    // areaAverage only gets sizes that fit inside the source.
    if (width > picture.getWidth() || height > picture.getHeight())
        return picture.rescaled (width, height, juce::Graphics::highResamplingQuality);

    return areaAverage (picture, width, height);
}
juce::Colour averageColour (const juce::Image& picture)
{
    if (! picture.isValid())
        return juce::Colours::black;

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    // The shorter side sets the step, and sampling starts half a step in: 640 x 128 gives step 2
    // and reads 320 x 64 pixels from (1, 1). With a shorter side below 128 the step is 1 and every
    // pixel is read.
    const auto step = std::max (1, std::min (picture.getWidth(), picture.getHeight()) / 64);
    double red = 0.0, green = 0.0, blue = 0.0, count = 0.0;

    for (int y = step / 2; y < picture.getHeight(); y += step)
        for (int x = step / 2; x < picture.getWidth(); x += step)
        {
            const auto c = pixels.getPixelColour (x, y);
            red += c.getFloatRed();
            green += c.getFloatGreen();
            blue += c.getFloatBlue();
            count += 1.0;
        }

    return count > 0.0 ? juce::Colour::fromFloatRGBA ((float) (red / count), (float) (green / count), (float) (blue / count), 1.0f)
                       : juce::Colours::black;
}
} // namespace velvet::pictures
