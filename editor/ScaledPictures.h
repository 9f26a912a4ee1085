#pragma once

#include <juce_graphics/juce_graphics.h>

/** Scaling of the panel's pictures to the size they are drawn at, done once
    per window size (in resized), never while painting. Message thread. */
namespace velvet::pictures
{
/** The picture at width x height. Where it shrinks, every output pixel is
    the average of the source pixels under it, each weighted by the share of
    its area that the output pixel covers (a box filter over premultiplied
    colour, so thin lines and fine print keep their weight instead of breaking
    into dots). Where it grows, the framework's high-quality interpolation.
    The same size gives the picture itself; an invalid picture or an empty
    size gives an invalid image. The format is kept. */
juce::Image scaledTo (const juce::Image& picture, int width, int height);

inline juce::Image scaledTo (const juce::Image& picture, juce::Rectangle<int> size)
{
    return scaledTo (picture, size.getWidth(), size.getHeight());
}
/** The mean colour of a picture (opaque), from a sparse grid of its pixels. */
juce::Colour averageColour (const juce::Image& picture);
} // namespace velvet::pictures
