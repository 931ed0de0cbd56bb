/*
 * Takes a drawing's calls in place of a renderer and keeps them as two lists, fills and glyphs, in
 * drawing order. Transform, clip, fill and opacity live in a stack of states: setters change the
 * top one, saving pushes a copy and restoring drops it. Shapes become paths that record() moves
 * through the current transform and stores with the current fill. The clip is tracked for the
 * drawing's own queries, but recorded shapes are not cut to it.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mireltest
{
// One fill a drawing made: what was filled (bounds in the context's coordinates, after the
// transforms), with what, and the shape's path for a path fill.
struct RecordedFill
{
    enum class Kind { rect, path, line, image };
    Kind kind = Kind::rect;
    juce::Rectangle<float> bounds;
    juce::FillType fill;
    // The value last given to setOpacity(), kept apart from the fill: alpha() does not include it.
    float opacity = 1.0f;
    juce::Path path; // transformed; empty for rectangles

    // Ask this before reading colour() or rgb(), which describe solid fills and not a gradient's
    // or an image's colours.
    bool isColour() const { return fill.isColour(); }
    juce::Colour colour() const { return fill.colour; }
    // The colour's red, green and blue as 0xRRGGBB.
    juce::uint32 rgb() const { return fill.colour.getARGB() & 0xffffffu; }
    juce::uint8 alpha() const { return fill.colour.getAlpha(); }
};

// One glyph a drawing placed: its number in the font, where (the glyph's transform after the
// context's), in what fill and font.
struct RecordedGlyph
{
    int glyph = 0;
    juce::AffineTransform transform;
    juce::FillType fill;
    float opacity = 1.0f;
    juce::Font font;

    juce::uint8 alpha() const { return fill.colour.getAlpha(); }
    juce::uint32 rgb() const { return fill.colour.getARGB() & 0xffffffu; }
};

// A graphics context that draws nothing and records every fill and stroke (strokes reach it as
// filled paths), so that tests can read a drawing's primitives: their bounds, colours and gradients.
class RecordingGraphics : public juce::LowLevelGraphicsContext
{
public:
    // The bottom state has no transform, full opacity and the given clip. It is never popped, so
    // state() has one to return.
    explicit RecordingGraphics (juce::Rectangle<int> clip) { states.push_back ({ {}, {}, 1.0f, clip }); }

    std::vector<RecordedFill> fills;
    std::vector<RecordedGlyph> glyphs;

    bool isVectorDevice() const override { return true; }
    void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation ((float) o.x, (float) o.y)); }
    // The new transform applies first, then those set before it. After a translation by 10, adding
    // a scale of 2 takes x = 5 to 5 * 2 + 10 = 20.
    void addTransform (const juce::AffineTransform& t) override { state().transform = t.followedBy (state().transform); }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }

    // The clip is held in the outermost coordinates, so the rectangle is transformed before
    // intersecting. Under a rotation its bounding box counts, rounded outwards to whole pixels.
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        state().clip = state().clip.getIntersection (r.toFloat().transformedBy (state().transform).getSmallestIntegerContainer());
        return ! state().clip.isEmpty();
    }
    // The clip is a single rectangle, so a list counts as its bounds, and gaps between its parts
    // stay inside.
    bool clipToRectangleList (const juce::RectangleList<int>& list) override { return clipToRectangle (list.getBounds()); }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        state().clip = state().clip.getIntersection (p.getBoundsTransformed (t.followedBy (state().transform)).getSmallestIntegerContainer());
    }
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return state().clip.intersects (r); }
    juce::Rectangle<int> getClipBounds() const override
    {
        // Goes back through the inverse transform, because the drawing expects the clip in its own
        // current coordinates.
        return states.back().clip.toFloat().transformedBy (states.back().transform.inverted()).getSmallestIntegerContainer();
    }
    bool isClipEmpty() const override { return states.back().clip.isEmpty(); }

    void saveState() override { states.push_back (states.back()); }
    void restoreState() override
    {
        // An unmatched restore leaves the bottom state in place.
        if (states.size() > 1)
            states.pop_back();
    }
    // A layer is just a saved state here; its opacity is not passed on to the fills inside it.
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }

    void setFill (const juce::FillType& f) override { state().fill = f; }
    void setOpacity (float o) override { state().opacity = o; }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>& r, bool) override { fillRect (r.toFloat()); }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        juce::Path p;
        p.addRectangle (r);
        record (RecordedFill::Kind::rect, p, {});
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            fillRect (r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { record (RecordedFill::Kind::path, p, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        juce::Path p;
        p.addRectangle (image.getBounds().toFloat());
        // Only the image's outline is recorded, with whatever fill is current, not the pixels.
        record (RecordedFill::Kind::image, p, t);
    }
    void drawLine (const juce::Line<float>& line) override
    {
        juce::Path p;
        p.startNewSubPath (line.getStart());
        p.lineTo (line.getEnd());
        record (RecordedFill::Kind::line, p, {});
    }

    void setFont (const juce::Font& f) override { font = f; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyph, t.followedBy (state().transform), state().fill, state().opacity, font });
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        float opacity;
        juce::Rectangle<int> clip;
    };

    State& state() { return states.back(); }

    // The path is stored for each kind, rectangles and images included. The bounds are taken after
    // the transform, so a rotated rectangle reports the upright box around it.
    void record (RecordedFill::Kind kind, const juce::Path& p, const juce::AffineTransform& t)
    {
        RecordedFill f;
        f.kind = kind;
        f.path = p;
        f.path.applyTransform (t.followedBy (state().transform));
        f.bounds = f.path.getBounds();
        f.fill = state().fill;
        // A gradient's points in the same coordinates as the bounds.
        if (f.fill.isGradient())
            f.fill.transform = f.fill.transform.followedBy (state().transform);
        f.opacity = state().opacity;
        fills.push_back (std::move (f));
    }

    std::vector<State> states;
    juce::Font font;
};
} // namespace mireltest
