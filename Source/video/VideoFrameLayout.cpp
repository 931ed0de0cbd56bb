/*
 * Computes where each block of a video frame goes and measures the texts that fill them. Texts are
 * stacked from the top of the safe area, the progress strip is taken from its bottom, and the
 * visual gets what is left. Wrapping depends on font sizes that come out of the layout, so callers
 * compute a layout first, count lines with its sizes and column width, then compute it again with
 * the real counts. The sizes and the column width do not depend on the line counts, which is what
 * makes two passes enough.
 */
#include "video/VideoFrameLayout.h"

#include "video/VideoFonts.h"

#include <cmath>

SafeAreaInsets safeAreaInsets (VideoProject::Ratio ratio)
{
    switch (ratio)
    {
        // The values are in the order top, bottom, left, right.
        case VideoProject::Ratio::portrait9x16: return { 0.11f, 0.24f, 0.05f, 0.14f };
        case VideoProject::Ratio::portrait4x5:
        case VideoProject::Ratio::square: return { 0.05f, 0.10f, 0.05f, 0.05f };
        case VideoProject::Ratio::landscape16x9: return { 0.07f, 0.13f, 0.05f, 0.05f };
    }
    return {};
}

VideoFrameLayout computeVideoLayout (const VideoProject& project, juce::Rectangle<float> frame, bool performerAvailable,
                                     bool scoreAvailable, int titleLineCount, int introLineCount)
{
    VideoFrameLayout l;
    l.frame = frame;
    const float W = frame.getWidth(), H = frame.getHeight(), s = std::min (W, H);
    const auto in = safeAreaInsets (project.ratio);
    // The wider inset is used on both sides so that the column stays in the middle of the frame:
    // 0.14 twice leaves 777.6 of 1080 pixels in portrait 9:16.
    const float side = std::max (in.left, in.right);
    l.safe = { frame.getX() + W * side, frame.getY() + H * in.top, W * (1.0f - 2.0f * side), H * (1.0f - in.top - in.bottom) };
    const auto& safe = l.safe;

    l.centred = project.ratio == VideoProject::Ratio::landscape16x9 && project.spectrum == VideoProject::Visual::ring;
    const float colX = safe.getX(), colW = l.columnWidth();

    l.titleSize = s * (project.serifTitle ? 0.085f : 0.075f) * juce::jlimit (0.55f, 1.3f, project.titleScale);
    l.performerSize = s * 0.034f;
    l.introSize = s * 0.03f;
    l.scoreSize = s * 0.03f;
    l.titleLine = l.titleSize * 1.18f;
    l.introLine = l.introSize * 1.4f;
    const float gap = s * 0.02f;

    const bool brand = project.watermark;
    // A blank title takes no room whatever count is passed, and any other title takes at least one
    // line.
    const int t = project.title.trim().isEmpty() ? 0 : std::max (titleLineCount, 1);
    const bool performer = project.showPerformer && performerAvailable;
    const int i = project.intro.trim().isEmpty() ? 0 : std::max (introLineCount, 1);
    const bool score = project.showScore && scoreAvailable;

    // Must add up the same heights and gaps as the placements below. It is used only to centre the
    // block vertically, which would drift if the two sums differed.
    const float blockHeight = (brand ? gap + s * 0.048f : 0.0f) + (float) t * l.titleLine + (performer ? s * 0.055f : 0.0f)
                              + (i > 0 ? (float) i * l.introLine + s * 0.015f : 0.0f) + (score ? s * 0.055f + gap : 0.0f);

    float y = safe.getY();
    if (l.centred)
        y = safe.getY() + safe.getHeight() * 0.5f - blockHeight * 0.5f;

    if (brand)
    {
        l.brand = { colX, y, colW, s * 0.048f };
        y += s * 0.048f + gap;
    }
    if (t > 0)
    {
        l.title = { colX, y, colW, (float) t * l.titleLine };
        y += l.title.getHeight();
    }
    if (performer)
    {
        l.performer = { colX, y, colW, s * 0.055f };
        y += l.performer.getHeight();
    }
    if (i > 0)
    {
        y += s * 0.015f;
        l.intro = { colX, y, colW, (float) i * l.introLine };
        y += l.intro.getHeight();
    }
    if (score)
    {
        y += gap;
        l.score = { colX, y, colW, s * 0.055f };
        y += l.score.getHeight();
    }

    float bottom = safe.getBottom() - H * 0.02f;
    if (project.showProgress)
    {
        l.progress = { safe.getX(), bottom - s * 0.07f, safe.getWidth(), s * 0.07f };
        bottom = l.progress.getY() - s * 0.025f;
    }

    // What remains between the texts and the progress strip; it is negative when the texts run too
    // far down. The visual is left out unless more than 8 % of the short side is free, 86.4 pixels
    // at 1080.
    const float free = bottom - y;
    if (project.spectrum == VideoProject::Visual::none || ! (free > s * 0.08f))
        return l;

    if (project.spectrum == VideoProject::Visual::bars || project.spectrum == VideoProject::Visual::wave)
    {
        // At most half the free height, so a gap remains, and at most 16 % of the frame: 307.2
        // pixels of 1920.
        const float h = std::min (free * 0.5f, H * 0.16f);
        l.visual = { safe.getX(), project.spectrumMiddle ? y + (free - h) * 0.5f : bottom - h, safe.getWidth(), h };
        return l;
    }
    if (project.spectrum != VideoProject::Visual::ring)
        return l;

    juce::Rectangle<float> area;
    // Here the texts occupy only the left half, so the ring may use the full height of the right
    // half and not just the space below the texts.
    if (l.centred)
        area = { safe.getX() + safe.getWidth() * 0.5f, std::min (bottom, safe.getY()), std::max (safe.getWidth() * 0.5f, 0.0f),
                 std::max (bottom - safe.getY(), 0.0f) };
    else
        area = { safe.getX(), y + gap, safe.getWidth(), free - gap };
    // The ring needs a square: the largest one that fits, in the middle of the area.
    const float squareSide = std::min (area.getWidth(), area.getHeight());
    l.visual = juce::Rectangle<float> (squareSide, squareSide).withCentre (area.getCentre());
    return l;
}

juce::TextLayout makeVideoTextLayout (const juce::String& text, const juce::Font& font, juce::Colour colour, float width,
                                      bool leftAligned, float linePitch)
{
    const VideoTextLock lock (videoTextMutex());
    juce::AttributedString string;
    string.setText (text.trim());
    string.setFont (font);
    string.setColour (colour);
    string.setJustification (leftAligned ? juce::Justification::topLeft : juce::Justification::centredTop);
    string.setWordWrap (juce::AttributedString::byWord);
    // JUCE adds the line spacing to the font's own height, so only the difference is passed; a
    // pitch smaller than the font height adds nothing.
    string.setLineSpacing (std::max (linePitch - font.getHeight(), 0.0f));
    juce::TextLayout layout;
    layout.createLayout (string, width);
    return layout;
}

int video::countTextLines (const juce::String& text, const juce::Font& font, float width)
{
    if (text.trim().isEmpty())
        return 0;
    const VideoTextLock lock (videoTextMutex());
    // Colour, alignment and pitch do not affect where lines break, so any values serve here. The
    // font and width must be those used for drawing, or the room reserved will not match the text.
    return std::max (makeVideoTextLayout (text, font, juce::Colours::white, width, false, font.getHeight()).getNumLines(), 1);
}

float fitTitleScale (const VideoProject& project, float frameWidth, float frameHeight)
{
    auto copy = project;
    // Measured at scale 1, so that the ratio found below is itself the scale, as text width grows
    // in proportion to font size.
    copy.titleScale = 1.0f;
    const auto layout = computeVideoLayout (copy, { 0.0f, 0.0f, frameWidth, frameHeight }, false, false, 1,
                                            copy.intro.trim().isEmpty() ? 0 : 1);
    const auto font = titleFont (copy, layout.titleSize);
    const VideoTextLock lock (videoTextMutex());
    float widest = 0.0f;
    // Only the line breaks typed in the title count here; the aim is a size at which those lines
    // need no further wrapping.
    for (const auto& line : juce::StringArray::fromLines (copy.title))
        widest = std::max (widest, font.getStringWidthFloat (line.trim()));
    // Also keeps the division below from dividing by zero.
    if (! (widest > 0.0f))
        return 1.0f;
    // Rounded down so that the rounding cannot widen the text: a 777.6 pixel column and a 900
    // pixel line give 0.8467, stored as 0.84. The limits can still override the fit.
    const float scale = std::floor (layout.columnWidth() * 0.98f / widest * 100.0f) / 100.0f;
    return juce::jlimit (0.55f, 1.3f, scale);
}
