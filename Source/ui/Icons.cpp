#include "ui/Icons.h"
#include "ui/IconTable.h"

#include <array>
#include <atomic>
#include <map>

namespace StudioIcons
{
namespace
{
struct Cache
{
    juce::SpinLock lock; // enter(): 20 quick tries, then yields between tries
    std::map<int, juce::Path> outlines;
    std::array<std::atomic<int>, numIcons> builds {};
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
} // namespace

juce::Path buildIconPath (int number)
{
    juce::Path path;
    if (number < 0 || number >= table::numRows)
        return path;

    const auto& row = table::rows[number];
    for (int i = 0; i < row.numPieces; ++i)
    {
        const auto& p = row.pieces[i];
        switch (p.kind)
        {
            case table::Piece::Kind::svg:
                path.addPath (juce::Drawable::parseSVGPath (p.svg));
                break;
            case table::Piece::Kind::ellipse:
                path.addEllipse (p.x, p.y, p.w, p.h);
                break;
            case table::Piece::Kind::roundedRect:
                path.addRoundedRectangle (p.x, p.y, p.w, p.h, p.corner);
                break;
        }
    }
    path.setUsingNonZeroWinding (true);
    return path;
}

juce::Path getIcon (int number)
{
    auto& c = cache();
    const juce::SpinLock::ScopedLockType sl (c.lock);

    auto it = c.outlines.find (number);
    if (it == c.outlines.end())
    {
        if (number >= 0 && number < numIcons)
            c.builds[(size_t) number].fetch_add (1);
        it = c.outlines.emplace (number, buildIconPath (number)).first;
    }
    return it->second;
}

int timesBuilt (int number)
{
    if (number < 0 || number >= numIcons)
        return 0;
    return cache().builds[(size_t) number].load();
}

void drawIcon (juce::Graphics& g, int number, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    auto path = getIcon (number);
    if (path.isEmpty() || g.isClipEmpty())
        return;

    const float s = juce::jmin (area.getWidth(), area.getHeight()) / 24.0f;
    path.applyTransform (juce::AffineTransform::scale (s).translated (area.getX() + (area.getWidth() - 24.0f * s) * 0.5f,
                                                                      area.getY() + (area.getHeight() - 24.0f * s) * 0.5f));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace StudioIcons
