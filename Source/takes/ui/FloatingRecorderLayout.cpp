// The floating recorder's geometry, areas, drawing and tips.
#include "takes/ui/FloatingRecorder.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "takes/FormatDuration.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/TextMeasure.h"
#include "ui/ToolWindow.h"

#include <cmath>

namespace
{
const juce::Colour recordRed { 0xffc62828 }, pulseRed { 0xffa61f1f }, alarmRed { 0xffe53935 }, hoverRed { 0xffcc3f3f },
    logoGround { 0xff111827 }, warningCream { 0xffffe7b3 };

int textWidth (const juce::String& text, float height)
{
    return textmeasure::width (text, juce::Font (height, juce::Font::bold));
}

// The hour part is asked for from 3600 s on; contentWidth and updateLayout test the same limit, so
// the measured room and the drawn text change form together.
juce::String durationText (double seconds)
{
    return formatDuration (seconds, seconds >= 3600.0);
}

juce::String warningText (int warning)
{
    return warning == 2 ? TRANS ("Mic is off") : TRANS ("Mic is silent");
}

// Negative sizes become 0, so a layout too narrow for its parts gives empty boxes instead of
// inverted ones.
juce::Rectangle<int> box (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

juce::String tracksPerTakeText (int stemMask)
{
    // Bit 1 is forced on and bits above 8 are dropped before the lookup: 10 becomes 11 and gives
    // "3", 0 becomes 1 and gives "1", while 4 becomes 5, which is not in the table, and gives "0".
    const int mask = (stemMask & 14) | 1;
    static constexpr int masks[] { 1, 3, 11, 15 };
    for (int n = 0; n < 4; ++n)
        if (masks[n] == mask)
            return juce::String (n + 1);
    return "0";
}

// Width in design units of what the card holds in the current state, without the grip. The
// constants are the fixed parts that updateLayout and the paint methods take off again, so a
// change to a gap or button there needs the same change here.
int FloatingRecorder::contentWidth() const
{
    // Below one hour the time is measured as if it were 3599 s, so the bar keeps its width while
    // the seconds count up. updateLayout must measure the same string.
    const int t = textWidth (formatDuration (juce::jmax (elapsedSeconds, 3599.0), elapsedSeconds >= 3600.0), 14.0f);
    switch (state)
    {
        case recording:
            if (const int warning = warningKind(); warning != 0)
                return textWidth (warningText (warning), 12.0f) + t + 121;
            // The 133 leaves room for the level bars: r is t + 83, the time takes t + 1, v is 44
            // and the status box 34 wide, which is five bars of 4 at a pitch of 7.5.
            return t + 133;
        case saved:
            return textWidth (TRANS ("Saved") + textmeasure::separator() + durationText (elapsedSeconds), 13.0f)
                 + textWidth (TRANS ("Open take"), 12.5f) + 127;
        case idle: break;
    }
    return textWidth (TRANS ("Record audio"), 13.0f) + 112;
}

// Resizes the window for the current state and places each part in design units; paint, areaAt and
// updateTip read the result. It has to run again after a change of state, warning, size step or
// measured text, or clicks and drawing would use old boxes.
void FloatingRecorder::updateLayout()
{
    // The size step indexes the table directly, so it has to be within 0..3.
    scale = std::array<float, 4> { 0.85f, 1.0f, 1.25f, 1.5f }[(size_t) readFloatingRecorderSize (processor)];
    const int c = contentWidth(), r = c - 50;
    const int w = juce::roundToInt ((float) (c + 34) * scale), h = juce::roundToInt (58.0f * scale);
    if (w != getWidth() || h != getHeight())
    {
        // A right-anchored bar keeps its right edge when the width changes: at x 1000, growing
        // from 200 to 250 moves it to x 950.
        const int x = rightAnchored ? getX() + getWidth() - w : getX();
        setBounds (x, getY(), w, h);
    }

    layout = {};
    layout.warning = warningKind();
    // The card is 8 units from each window edge: it ends at c + 26 in a window c + 34 wide, and 8
    // + 42 + 8 makes the height of 58. The hide button reaches into that margin, up to c + 33.
    layout.card = box (8, 8, c + 18, 42);
    layout.content = box (26, 8, c, 42);
    layout.grip = box (12, 8, 14, 42);
    layout.logoButton = box (32, 14, 30, 30);
    layout.hideButton = box (c + 13, 1, 20, 20);
    updateShape();
    if (state == idle)
    {
        layout.recordPill = box (70, 14, r, 30);
        // The chip lies inside the right end of the record pill, 5 units from its edge, which is
        // why areaAt has to test it before the pill.
        layout.tracksChip = box (70 + r - 25, 19, 20, 20);
    }
    else if (state == recording)
    {
        const int t = textWidth (formatDuration (juce::jmax (elapsedSeconds, 3599.0), elapsedSeconds >= 3600.0), 14.0f);
        // The time is placed from the right, ending 8 units before the stop button, and the status
        // box gets what is left. When room is short the time is cut to r - 38 and the status
        // shrinks to nothing.
        const int tw = juce::jmax (0, juce::jmin (r - 38, t + 1)), v = juce::jmax (0, r - 38 - tw);
        layout.stopButton = box (70 + r - 30, 14, 30, 30);
        layout.time = box (70 + v, 8, tw, 42);
        layout.status = box (70, 8, v - 10, 42);
    }
    else
    {
        // Normally b equals e and the button ends at the content's right edge minus 6. If r is
        // smaller than e, the button keeps its full width and is centred on the room there is.
        const int e = textWidth (TRANS ("Open take"), 12.5f) + 44, b = juce::jmax (0, juce::jmin (r, e));
        layout.openTakeButton = box (70 + r - b + (b - e) / 2, 15, e, 28);
        layout.status = box (70, 8, r - b - 10, 42);
    }
    repaint();
}

juce::Rectangle<int> FloatingRecorder::cardShape() const
{
    return hovered || dragging ? layout.card : layout.content;
}

// Takes a point in design units and returns the topmost part under it. The order matters, since
// the parts overlap.
FloatingRecorder::Area FloatingRecorder::areaAt (juce::Point<float> p) const
{
    const auto in = [&p] (juce::Rectangle<int> r, int grow) { return r.expanded (grow).toFloat().contains (p); };
    // Tested before the card because part of the button lies outside it, and only while hovered,
    // because paint draws it only then. The 2 extra units make it easier to hit.
    if (hovered && in (layout.hideButton, 2))
        return Area::hide;
    if (! in (cardShape(), 0))
        return Area::none;
    if (in (layout.logoButton, 0))
        return Area::logo;
    if (state == recording)
        return in (layout.stopButton, 3) ? Area::stop : Area::card;
    if (state == saved)
        return in (layout.openTakeButton, 0) ? Area::openTake : Area::card;
    if (in (layout.tracksChip, 3))
        return Area::tracks;
    return in (layout.recordPill, 0) ? Area::record : Area::card;
}

void FloatingRecorder::paint (juce::Graphics& g)
{
    const auto& palette = lookAndFeel.palette;
    const double now = clock();
    // From here on all drawing is in design units, the same ones updateLayout uses.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto shape = cardShape().toFloat();
    const float radius = shape.getHeight() / 2.0f;
    const bool warning = layout.warning != 0;
    // The recording card breathes between the two reds with a period of 2000 ms: at 500 ms the
    // sine is 1 and the blend 0.6, at 1500 ms it is -1 and the blend 0.
    if (state == recording)
        g.setColour (recordRed.interpolatedWith (pulseRed, (float) (0.6 * (0.5 + 0.5 * std::sin (juce::MathConstants<double>::pi * now / 1000.0)))));
    else
        g.setColour (palette.popupBg.withAlpha (1.0f));
    g.fillRoundedRectangle (shape, radius);
    // A microphone warning wins over the state's own border colour and doubles the line width.
    g.setColour (warning ? palette.accentAmber
                         : state == recording ? alarmRed : state == saved ? palette.accentGreen.withAlpha (0.8f) : palette.popupBorder);
    g.drawRoundedRectangle (shape.reduced (0.5f), radius, warning ? 2.0f : 1.0f);

    if (hovered || dragging)
    {
        const auto ink = state == recording ? juce::Colours::white : palette.textPrimary;
        g.setColour (ink.withAlpha (hoverArea == Area::card || dragging ? 0.85f : 0.55f));
        // Two columns of three dots centred in the grip box: x runs from 15 to 23 around 19, y
        // from 22 to 36 around 29.
        for (float x : { 15.0f, 20.0f })
            for (float y : { 22.0f, 27.5f, 33.0f })
                g.fillEllipse (x, y, 3.0f, 3.0f);
    }

    const auto logoArea = layout.logoButton.toFloat();
    g.setColour (logoGround);
    g.fillEllipse (logoArea);
    drawImageInCircle (g, logo, logoArea);
    g.setColour (state == recording ? juce::Colours::white.withAlpha (0.9f) : palette.popupBorder.brighter (0.2f));
    g.drawEllipse (logoArea.reduced (0.75f), 1.5f);

    if (state == recording)
    {
        g.setColour (recordRed);
        g.fillEllipse (logoArea.getRight() - 10.5f, logoArea.getBottom() - 10.5f, 13.0f, 13.0f);
        // The dot is bright for one half second and dim for the next. Both alphas are juce::uint8
        // so that the 0-255 overload of withAlpha is chosen; 89 is about 35 %.
        const bool evenHalf = ((juce::int64) std::floor (now / 500.0)) % 2 == 0;
        g.setColour (juce::Colours::white.withAlpha (evenHalf ? (juce::uint8) 255 : (juce::uint8) 89));
        g.fillEllipse (logoArea.getRight() - 9.0f, logoArea.getBottom() - 9.0f, 10.0f, 10.0f);
        paintRecording (g);
    }
    else if (state == saved)
    {
        paintSaved (g);
    }
    else
    {
        paintIdle (g);
    }

    if (hovered && ! dragging)
    {
        const auto b = layout.hideButton.toFloat();
        g.setColour (palette.popupBg.withAlpha (1.0f));
        g.fillEllipse (b);
        g.setColour (hoverArea == Area::hide ? palette.textPrimary : palette.popupBorder.brighter (0.3f));
        g.drawEllipse (b.reduced (0.5f), 1.0f);
        StudioIcons::drawIcon (g, 7, b.withSizeKeepingCentre (10.0f, 10.0f), palette.textPrimary, 2.0f);
    }
}

void FloatingRecorder::paintIdle (juce::Graphics& g)
{
    const auto pill = layout.recordPill.toFloat();
    g.setColour (hoverArea == Area::record ? hoverRed : recordRed);
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (pill.getX() + 12.0f, pill.getCentreY() - 5.0f, 10.0f, 10.0f);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // The text starts 29 units into the pill and stops 32 before its end, 7 short of the chip.
    // With contentWidth's 112 that leaves the measured text width plus 1.
    g.drawText (TRANS ("Record audio"), juce::Rectangle<float> (pill.getX() + 29.0f, pill.getY(), juce::jmax (0.0f, pill.getWidth() - 61.0f), pill.getHeight()),
                juce::Justification::centredLeft, true);

    const auto chip = layout.tracksChip.toFloat();
    g.setColour (juce::Colours::white.withAlpha (hoverArea == Area::tracks ? 0.42f : 0.25f));
    g.fillEllipse (chip);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (tracksPerTakeText (processor.getRecordStems()), chip, juce::Justification::centred, false);
}

void FloatingRecorder::paintRecording (juce::Graphics& g)
{
    const auto status = layout.status.toFloat();
    if (layout.warning != 0)
    {
        // contentWidth's 121 makes the status box the text width plus 22; the icon takes 16 and
        // the gap 5, so the text has 1 unit to spare before it would be shortened.
        const float lead = juce::jmin (status.getWidth(), 16.0f);
        const auto iconBox = juce::Rectangle<float> (status.getX(), status.getY(), lead, status.getHeight());
        StudioIcons::drawIcon (g, layout.warning == 2 ? 13 : 56, iconBox.withSizeKeepingCentre (15.0f, 15.0f), warningCream, 1.9f);
        g.setColour (warningCream);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (warningText (layout.warning),
                    status.withTrimmedLeft (juce::jmin (status.getWidth(), lead + 5.0f)), juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (juce::Colours::white);
        for (int i = 0; i < 5; ++i)
        {
            // A bar is never lower than 3 units, so silence still shows five stubs: a level of 0.5
            // gives 11, a level of 0.1 would give 2.2 and is raised to 3.
            const float height = juce::jmax (3.0f, 22.0f * levels[(size_t) i]);
            const float x = status.getX() + (status.getWidth() - 34.0f) / 2.0f + 7.5f * (float) i;
            const float centre = status.getY() + (status.getHeight() - 22.0f) / 2.0f + 11.0f;
            g.fillRoundedRectangle (x, centre - height / 2.0f, 4.0f, height, 1.5f);
        }
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (durationText (elapsedSeconds), layout.time, juce::Justification::centredLeft, false);

    // Hovering grows the drawn button from 30 to 33 units, which stays inside the 3 units that
    // areaAt adds on each side.
    const auto button = layout.stopButton.toFloat().expanded (hoverArea == Area::stop ? 1.5f : 0.0f);
    g.fillEllipse (button);
    g.setColour (recordRed);
    g.fillRoundedRectangle (button.withSizeKeepingCentre (11.0f, 11.0f), 2.0f);
}

void FloatingRecorder::paintSaved (juce::Graphics& g)
{
    const auto& palette = lookAndFeel.palette;
    const auto status = layout.status.toFloat();
    const float lead = juce::jmin (status.getWidth(), 16.0f);
    StudioIcons::drawIcon (g, 63, juce::Rectangle<float> (status.getX(), status.getY(), lead, status.getHeight()).withSizeKeepingCentre (16.0f, 16.0f),
                           palette.okText, 2.0f);
    // Icon and gap take 22 units together, and contentWidth's 127 leaves the text its measured
    // width plus 1. In a narrower box the gap gives way first.
    const float gap = juce::jmin (status.getWidth() - lead, 6.0f);
    g.setColour (palette.textPrimary);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (TRANS ("Saved") + textmeasure::separator() + durationText (elapsedSeconds), status.withTrimmedLeft (lead + juce::jmax (0.0f, gap)),
                juce::Justification::centredLeft, true);

    const auto button = layout.openTakeButton.toFloat();
    g.setColour (hoverArea == Area::openTake ? palette.controlHover : palette.raisedTop);
    g.fillRoundedRectangle (button, button.getHeight() / 2.0f);
    g.setColour (palette.cardBorder);
    g.drawRoundedRectangle (button.reduced (0.5f), button.getHeight() / 2.0f, 1.0f);
    StudioIcons::drawIcon (g, 2, { button.getX() + 12.0f, button.getCentreY() - 7.0f, 14.0f, 14.0f }, palette.textPrimary, 1.9f);
    g.setColour (palette.textPrimary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (TRANS ("Open take"), button.withTrimmedLeft (31.0f), juce::Justification::centredLeft, false);
}

juce::String FloatingRecorder::tipTextFor (Area area) const
{
    juce::String shortcut;
    // Without a key set, or without quickActions, the tip has no shortcut part.
    if (processor.quickActions != nullptr && processor.quickActions->recordKey.getKeyCode() != 0)
        shortcut = "  (" + hotkeyDisplayText (processor.quickActions->recordKey) + ")";
    switch (area)
    {
        case Area::card: return TRANS ("Drag to move");
        case Area::logo: return TRANS ("Show Mirel Studio");
        case Area::record: return TRANS ("Start recording") + shortcut;
        case Area::tracks: return TRANS ("Tracks per take: click for the next one (1-4)");
        case Area::stop: return TRANS ("Stop and save the take") + shortcut;
        case Area::openTake: return TRANS ("Open the take in Mirel Studio");
        case Area::hide: return TRANS ("Hide this button (a take keeps recording)");
        case Area::none: break;
    }
    return {};
}

// Brings the tip in line with the hovered area; it has to be called repeatedly, because the delay
// is only checked here against the time passed in.
void FloatingRecorder::updateTip (double now)
{
    juce::String text;
    // No tip during a drag or a press, so it can't get in the way of the gesture.
    if (hovered && isVisible() && ! dragging && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! pressed)
        text = tipTextFor (hoverArea);
    if (text.isEmpty())
    {
        hideTip();
        return;
    }
    const bool showing = tip != nullptr && tip->isVisible();
    // The text is compared as well as the area, because it can change under a resting mouse, for
    // example when the record key is changed.
    if (showing && tipArea == hoverArea && tipText == text)
        return;
    // Only the first tip waits 450 ms from hoverSinceMs. While one is showing, moving to another
    // area switches it at once.
    if (! showing && now - hoverSinceMs < 450.0)
        return;

    if (tip == nullptr)
    {
        tip = std::make_unique<TipBubble> (lookAndFeel);
        tip->setAlwaysOnTop (true);
        tip->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                           | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowHasDropShadow);
        applyToolWindowStyle (*tip);
        // The native window exists only after addToDesktop, so mouse pass-through can't be set
        // earlier.
        if (auto* peer = tip->getPeer())
            mirel::platform::passMouseThrough (peer->getNativeHandle());
    }
    tip->text = text;
    // Only the size is used from this rectangle; the position is worked out below from the card
    // and the hovered part.
    const auto size = lookAndFeel.getTooltipBounds (text, {}, { 0, 0, 4000, 4000 });
    int w = size.getWidth(), h = size.getHeight();

    const auto toScreen = [this] (juce::Rectangle<int> units) {
        return localAreaToGlobal (units.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
    };
    const auto cardOnScreen = toScreen (cardShape());
    const std::pair<Area, juce::Rectangle<int>> rects[] {
        { Area::logo, layout.logoButton }, { Area::record, layout.recordPill }, { Area::tracks, layout.tracksChip }, { Area::stop, layout.stopButton },
        { Area::openTake, layout.openTakeButton }, { Area::hide, layout.hideButton },
    };
    // The card area has no entry in the table, so its tip is centred on the whole card.
    auto areaOnScreen = cardOnScreen;
    for (const auto& [a, r] : rects)
        if (a == hoverArea)
            areaOnScreen = toScreen (r);

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (cardOnScreen);
    const auto work = display != nullptr ? mirel::platform::userAreaOf (*display) : cardOnScreen.expanded (1000);
    w = juce::jmin (w, work.getWidth());
    h = juce::jmin (h, work.getHeight());
    int x = areaOnScreen.getCentreX() - w / 2;
    // The tip sits 6 pixels above the card, or below it when there is no room: with the card's top
    // at 20, a height of 24 and a work area from 0, y would be -10 and becomes the card's bottom +
    // 6.
    int y = cardOnScreen.getY() - h - 6;
    if (y < work.getY())
        y = cardOnScreen.getBottom() + 6;
    const auto limit = [] (int v, int lo, int hi) { return hi < lo ? lo : juce::jlimit (lo, hi, v); };
    x = limit (x, work.getX(), work.getRight() - w);
    y = limit (y, work.getY(), work.getBottom() - h);

    tip->setBounds (x, y, w, h);
    showToolWindow (*tip);
    tipArea = hoverArea;
    tipText = text;
}
