#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing of the parts of the panel that are not controls: the brand badge,
    the clip lamp, the limiter panel and its labels, the section veils and
    names, and the gain-reduction meter. Each takes what it draws; none keeps
    state or creates an image. Message thread (paint). */
namespace velvet::panel
{
/** Where the badge's parts lie, in window pixels. */
struct BadgeLayout
{
    juce::Rectangle<float> box, glyph, lamp;
    juce::Rectangle<int> text;
};

/** The brand badge; glow and blink are 0..1. */
void drawBadge (juce::Graphics&, const BadgeLayout&, float glow, float blink,
                const juce::Image& lampUnlit, const juce::Image& lampRed);

/** The clip lamp: lit amber, with the red frame over it at brightness 0..1. */
void drawClipLamp (juce::Graphics&, juce::Rectangle<float> lamp, float brightness,
                   const juce::Image& lampLit, const juce::Image& lampRed);

/** The veil over the limiter panel while the limiter is off (onAmount 0..1). */
void drawLimiterVeil (juce::Graphics&, juce::Rectangle<float> panel, float onAmount);

/** "THRESHOLD" and "RELEASE" in their areas, darker while the limiter is on. */
void drawLimiterLabels (juce::Graphics&, juce::Rectangle<int> threshold, juce::Rectangle<int> release,
                        float windowHeight, float onAmount);

/** The grey veil over a section's column while it is (partly) off. */
void drawSectionVeil (juce::Graphics&, juce::Rectangle<float> column, float enableAmount);

/** A section's name in its area, dimmed while the section is off. */
void drawSectionName (juce::Graphics&, const juce::String& name, juce::Rectangle<int> area,
                      float windowHeight, float enableAmount);

/** The meter LEDs at the size they were scaled to in resized. */
struct MeterLeds
{
    const juce::Image& unlit;
    const juce::Image& lit;
    const juce::Image& red;
};

/** The 14-segment gain-reduction meter; reduction is the smoothed gain
    reduction (all lit from 1/2.1), onAmount the limiter's switch. */
void drawMeter (juce::Graphics&, juce::Rectangle<int> meter, float reduction, float onAmount, const MeterLeds&);
} // namespace velvet::panel
