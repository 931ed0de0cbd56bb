/*
 * Builds the floating bar's layout, places it on a display and keeps its look in step with the
 * processor. relayout reads the stored settings, computes the cells in unscaled pixels and sets
 * the scaled window size; placeOnScreen needs that size and so comes after it. Once shown, a timer
 * polls the recorder, drag, flyout and button states, repaints when their signature changes and
 * moves the opacity one step. Time, displays and pointer come from replaceable functions.
 */
#include "quick/ui/EdgeBar.h"

#include "PluginProcessor.h"
#include "Resources.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBarDropGuide.h"
#include "quick/ui/EdgeBarFlyout.h"
#include "I18n.h"
#include "ui/ToolWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Image embeddedLogo()
{
    int size = 0;
    const char* data = mirel::getNamedResource ("mirel_dial_logo_png", size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::Font labelFont() { return juce::Font (10.5f, juce::Font::bold); }

int labelWidth (const juce::String& text)
{
    // Rounded up so that a fraction of a pixel does not cut off the text.
    return (int) std::ceil (labelFont().getStringWidthFloat (text));
}

} // namespace

const char* EdgeBar::logoLabel() { return "Mirel"; }

juce::Point<int> edgeBarPosition (const edgebar::Placement& p, int w, int h, juce::Rectangle<int> area)
{
    if (p.edge == edgebar::Free)
    {
        int x = p.freeX, y = p.freeY;
        // Only the pair -1, -1 means that no position is stored; a single -1 is an ordinary
        // coordinate. In an area of 1440 × 900 at 0, 0, a bar of 50 × 300 then starts at 1376,
        // 300.
        if (p.freeX == -1 && p.freeY == -1)
        {
            x = area.getRight() - w - 14;
            y = area.getY() + area.getHeight() / 2 - h / 2;
        }
        const int left = area.getX() + 8, top = area.getY() + 8;
        // The inner jmax calls keep the upper limit from falling below the lower one when the bar
        // is larger than the area; the bar then starts at the left or top limit. For a width of 50
        // in 1440, a stored x of 2000 becomes 1382.
        x = juce::jlimit (left, juce::jmax (left, left + juce::jmax (0, area.getWidth() - 16) - w), x);
        y = juce::jlimit (top, juce::jmax (top, top + juce::jmax (0, area.getHeight() - 16) - h), y);
        return { x, y };
    }

    const bool side = p.edge == edgebar::Left || p.edge == edgebar::Right;
    const int start = side ? area.getY() : area.getX();
    const int span = side ? area.getHeight() - h : area.getWidth() - w;
    // span is the room left along the edge. With 900 px and a bar of 300, span is 600, so Start
    // gives 70, the centre 300 and End 530.
    int along = p.align == edgebar::Start ? start + 70 : p.align == edgebar::End ? start + span - 70 : start + span / 2;
    // Keeps 14 px at both ends where there is room: with a span of 50, Start moves back from 70 to
    // 36. A bar too long for the edge begins 14 px from its start.
    along = juce::jlimit (start + 14, juce::jmax (start + 14, start + span - 14), along);
    switch (p.edge)
    {
        case edgebar::Left: return { area.getX() + 14, along };
        case edgebar::Top: return { along, area.getY() + 14 };
        case edgebar::Bottom: return { along, area.getBottom() - h - 14 };
        default: return { area.getRight() - w - 14, along };
    }
}

juce::Rectangle<int> edgeBarScreenArea (const juce::String& screenText, const juce::Array<juce::Displays::Display>& displays)
{
    const auto tokens = edgebar::splitAtBlanks (screenText);
    if (tokens.size() == 2)
    {
        const juce::Point<int> point (edgebar::leadingInt (tokens[0]), edgebar::leadingInt (tokens[1]));
        for (const auto& d : displays)
            if (d.totalArea.contains (point))
                return d.userArea;
    }
    for (const auto& d : displays)
        if (d.isMain)
            return d.userArea;
    if (! displays.isEmpty())
        return displays.getReference (0).userArea;
    return { 0, 0, 1440, 900 };
}

EdgeBar::EdgeBar (LarimonAudioProcessor& p, ModernLookAndFeel& lf) : processor (p), paletteOwner (lf), logo (embeddedLogo())
{
    // These functions must be set before relayout, which already asks for the displays.
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    listDisplays = []
    {
        juce::Array<juce::Displays::Display> list;
        // A copy of the display, so replacing its user area does not alter the desktop's own list.
        for (auto d : juce::Desktop::getInstance().getDisplays().displays)
        {
            d.userArea = mirel::platform::userAreaOf (d);
            list.add (d);
        }
        return list;
    };
    pointerPosition = [] { return juce::Desktop::getMousePosition(); };
    isMouseButtonDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };
    setLookAndFeel (&paletteOwner);
    setOpaque (false);
    relayout();
    // Hidden until showBar.
    makeToolWindow (*this, true);
}

EdgeBar::~EdgeBar()
{
    // Stopped first so that no tick reaches a flyout that is being destroyed.
    stopTimer();
    flyout.reset();
    dropGuide.reset();
    setLookAndFeel (nullptr);
}

double EdgeBar::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
}

// An override of 0 or 1 beats the stored placement; other values, such as the initial -1, leave
// the choice to the edge. A free bar uses its own stored direction.
bool EdgeBar::isVertical() const
{
    if (orientationOverride == 0 || orientationOverride == 1)
        return orientationOverride == 1;
    switch (placement.edge)
    {
        case edgebar::Left:
        case edgebar::Right: return true;
        case edgebar::Top:
        case edgebar::Bottom: return false;
        default: return placement.freeVertical;
    }
}

void EdgeBar::relayout()
{
    placement = edgebar::readEdgeBarPlacement (processor);
    buttons = edgebar::readEdgeBarButtons (processor);
    labels = edgebar::readEdgeBarLabels (processor);
    const bool vertical = isVertical();

    int cellWidth = 40;
    const int cellHeight = labels ? 52 : 40;
    if (labels)
    {
        // The cells share one width, so the widest label decides: 38.2 px rounds up to 39 and
        // gives a cell of 50.
        cellWidth = juce::jmax (cellWidth, labelWidth (logoLabel()) + 11);
        for (int kind : buttons)
            cellWidth = juce::jmax (cellWidth, labelWidth (TRANS (edgebar::edgeBarLabel (kind))) + 11);
    }
    const int length = vertical ? cellHeight : cellWidth;
    const int thickness = vertical ? cellWidth : cellHeight;

    items.clear();
    // position and size run along the bar and are mapped to y when it is vertical, to x otherwise.
    // The 5 px are the margin across it.
    auto add = [&] (ItemType type, int kind, int position, int size)
    {
        Item item;
        item.type = type;
        item.kind = kind;
        item.x = vertical ? 5 : position;
        item.y = vertical ? position : 5;
        item.width = vertical ? thickness : size;
        item.height = vertical ? size : thickness;
        items.push_back (item);
    };
    add (Grip, -1, 5, 16);
    add (Logo, -1, 23, length);
    // The logo starts at 23 and a gap of 2 follows it. With a length of 40, the separator is at
    // 65, the first button at 74 and the next at 116.
    int p = length + 25;
    bool first = true;
    for (int kind : buttons)
    {
        // Rec is placed after the loop, so it ends the bar behind its own separator wherever it
        // stands in the stored list.
        if (kind == edgebar::Rec)
            continue;
        if (first)
        {
            add (Separator, -1, p, 7);
            p += 9;
            first = false;
        }
        add (Button, kind, p, length);
        p += length + 2;
    }
    if (std::find (buttons.begin(), buttons.end(), (int) edgebar::Rec) != buttons.end())
    {
        add (Separator, -1, p, 7);
        add (Button, edgebar::Rec, p + 9, length);
        p += length + 11;
    }
    // The last cell already left a gap of 2; 3 more make the end margin equal the 5 px at the
    // start.
    p += 3;

    naturalWidth = vertical ? thickness + 10 : p;
    naturalHeight = vertical ? p : thickness + 10;

    const auto area = screenArea();
    // 28 px leaves the docking distance of 14 at both ends.
    const float avail = (float) ((vertical ? area.getHeight() : area.getWidth()) - 28);
    scale = edgebar::edgeBarSizeScale (0);
    // Goes down from the chosen size to the first step that fits.
    for (int step = edgebar::readEdgeBarSize (processor); step >= 0; --step)
        if (edgebar::edgeBarSizeScale (step) * (float) p <= avail)
        {
            scale = edgebar::edgeBarSizeScale (step);
            break;
        }
    // If even the smallest step is too long, the scale is computed from the room: 872 px for a
    // length of 1000 gives 0.872. It stops at 0.5, even if the bar is then longer than the room.
    if (scale * (float) p > avail)
        scale = juce::jmax (avail / (float) p, 0.5f);

    // Only the window is scaled; items stay unscaled, so a point from the window must be divided
    // by scale before itemAt.
    setSize (juce::roundToInt ((float) naturalWidth * scale), juce::roundToInt ((float) naturalHeight * scale));
    repaint();
}

juce::Rectangle<int> EdgeBar::screenArea() const
{
    const auto text = processor.parameters.state.getProperty (edgebar::screenProperty).toString();
    return edgeBarScreenArea (text, listDisplays != nullptr ? listDisplays() : juce::Array<juce::Displays::Display>());
}

void EdgeBar::placeOnScreen()
{
    setTopLeftPosition (edgeBarPosition (placement, getWidth(), getHeight(), screenArea()));
}

void EdgeBar::reloadAndPlace()
{
    // Closed before the layout changes, because the flyout stands beside an item that may move or
    // disappear.
    closeFlyout();
    relayout();
    placeOnScreen();
    repaint();
}

void EdgeBar::showBar()
{
    relayout();
    placeOnScreen();
    opacity = 1.0f;
    setAlpha (1.0f);
    // Opacity is kept in the component and in the native window, and both must be set together, as
    // in updateOpacity.
    mirel::platform::setWindowOpacity (getWindowHandle(), 1.0f);
    showToolWindow (*this);
    startTimer (33);
}

int EdgeBar::itemAt (juce::Point<int> pt) const
{
    // Separators and gaps give -1. The grip and logo codes share one number range with the button
    // kinds and must not collide with them.
    for (const auto& item : items)
        if (juce::Rectangle<int> (item.x, item.y, item.width, item.height).contains (pt))
            return item.type == Grip ? gripCode : item.type == Logo ? logoCode : item.type == Button ? item.kind : -1;
    return -1;
}

juce::Rectangle<int> EdgeBar::itemScreenBounds (int code) const
{
    for (const auto& item : items)
    {
        const int itemCode = item.type == Grip ? gripCode : item.type == Logo ? logoCode : item.type == Button ? item.kind : -1;
        // Separators have the code -1 and are skipped, so a request for -1 or an absent button
        // returns the bounds of the whole bar.
        if (itemCode >= 0 && itemCode == code)
            return juce::Rectangle<float> ((float) item.x, (float) item.y, (float) item.width, (float) item.height)
                .transformedBy (juce::AffineTransform::scale (scale))
                .toNearestInt()
                + getScreenPosition();
    }
    return getScreenBounds();
}

void EdgeBar::updateOpacity()
{
    const bool flyoutShown = flyout != nullptr && flyout->isVisible();
    const bool full = hovered || dragging || recording || now() < highlightUntil || flyoutShown;
    const float target = full ? 1.0f : edgebar::readEdgeBarOpacity (processor);
    if (std::abs (target - opacity) < 0.005f)
        return;
    // Fades in faster than out: from 0.4 to 1 takes 3 ticks, the way back 8. The limits make the
    // last step land on the target, after which the test above ends the updates.
    opacity = target > opacity ? juce::jmin (opacity + 0.2f, target) : juce::jmax (opacity - 0.08f, target);
    setAlpha (opacity);
    mirel::platform::setWindowOpacity (getWindowHandle(), opacity);
}

bool EdgeBar::isTakeJustSaved() const
{
    return ! recording && now() < takeSavedUntil;
}

// Preset, Pad and Rec have no off state here. A missing callback or missing quick actions count as
// off, and Monitor is judged by its level instead of a switch.
bool EdgeBar::isButtonOn (int kind) const
{
    auto* quick = processor.quickActions.get();
    switch (kind)
    {
        case edgebar::Talk: return quick != nullptr && quick->isTalking();
        case edgebar::Preset:
        case edgebar::Pad:
        case edgebar::Rec: return true;
        case edgebar::Karaoke: return isKaraokeOpen != nullptr && isKaraokeOpen();
        case edgebar::Score: return isScoringOn != nullptr && isScoringOn();
        case edgebar::Monitor: return levelOf (kind) > 0.5f;
        case edgebar::Speaker: return isSpeakersOn != nullptr && isSpeakersOn();
        default:
        {
            const int toggle = edgebar::edgeBarToggleOf (kind);
            return toggle != edgebar::noToggle && quick != nullptr && quick->isToggleOn (toggle);
        }
    }
}

// In the parameter's own units, not 0 to 1; a kind without a level parameter gives 0.
float EdgeBar::levelOf (int kind) const
{
    const juce::String id (edgebar::edgeBarLevelParameter (kind));
    auto* value = id.isNotEmpty() ? processor.parameters.getRawParameterValue (id) : nullptr;
    return value != nullptr ? value->load() : 0.0f;
}

float EdgeBar::levelMaxOf (int kind) const
{
    const juce::String id (edgebar::edgeBarLevelParameter (kind));
    auto* parameter = id.isNotEmpty() ? processor.parameters.getParameter (id) : nullptr;
    return parameter != nullptr ? parameter->getNormalisableRange().end : 100.0f;
}

int EdgeBar::buttonIcon (int kind) const
{
    return kind == edgebar::Mic && ! isButtonOn (kind) ? 13 : edgebar::edgeBarIcon (kind);
}

juce::Colour EdgeBar::buttonColour (int kind) const
{
    const auto& p = paletteOwner.palette;
    switch (kind)
    {
        case edgebar::Music: return p.catMusic;
        case edgebar::Mic: return p.catVoice;
        case edgebar::Tune: return p.catTune;
        case edgebar::Reverb: return p.catSpace;
        case edgebar::Echo: return p.catEcho;
        case edgebar::Harmony: return p.catHarmony;
        case edgebar::Pad:
        case edgebar::Karaoke:
        case edgebar::Score: return p.accentAmber;
        case edgebar::Monitor: return p.accentGreen;
        case edgebar::Speaker: return p.caution;
        // Fixed, while the other colours follow the palette.
        case edgebar::Rec: return juce::Colour (0xFFE53935);
        default: return p.accentCyan;
    }
}

void EdgeBar::followRecorder (double t)
{
    const bool was = recording;
    recording = processor.recorder.recording.load();
    // Acts only on the change from recording to stopped, and only if the last take has a folder on
    // disk. The notice then lasts 5 seconds.
    if (was && ! recording && processor.recorder.getLastTake().folder.isDirectory())
        takeSavedUntil = t + 5000.0;
}

// Text of the polled state that the drawing depends on; state left out of it will not cause a
// repaint. Two buttons, one on at 80.3 and one off at 0, give "1:80,0:0,-" when idle.
juce::String EdgeBar::makePaintSignature() const
{
    juce::String s;
    for (int kind : buttons)
        s << (isButtonOn (kind) ? "1" : "0") << ":" << juce::roundToInt (levelOf (kind)) << ",";
    if (recording)
    {
        const double rate = processor.recorder.sampleRate.load();
        // Whole seconds, so recording repaints once a second: 96000 samples at 48000 give 2. A
        // rate of 0 would otherwise divide by zero.
        s << (rate > 0.0 ? (juce::int64) ((double) processor.recorder.samplesWritten.load() / rate) : (juce::int64) 0);
    }
    else
        s << "-";
    if (isTakeJustSaved())
        s << "t";
    return s;
}

void EdgeBar::timerCallback()
{
    const double t = now();
    // Comes first because the signature and the opacity below both use the recording state.
    followRecorder (t);
    finishReleasedDrag (t);
    openHoverFlyout (t);
    closeLeftFlyout (t);
    endIdleLevelChange (t);
    auto signature = makePaintSignature();
    // The pulse needs a repaint on each tick; the extra 100 ms cover a last one without it.
    if (signature != paintSignature || t < highlightUntil + 100.0)
    {
        paintSignature = std::move (signature);
        repaint();
    }
    // Last, so that a flyout opened or closed in this tick already counts.
    updateOpacity();
}
