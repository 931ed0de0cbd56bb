/*
 * Drives a small tool window for recording. tick compares the recorder with the last tick and
 * moves state from idle to recording to saved and back, then refreshes layout, visibility, input
 * area, opacity and tip, in that order. The mouse handlers set hovered, dragging and hoverArea,
 * which the same refreshes read, and clicks go out through callbacks. Layout areas are in unscaled
 * units; scale turns them into component pixels, unitsToPixels into physical ones. Mode, snapping
 * and opacity are read afresh from the processor's state at each use.
 */
#include "takes/ui/FloatingRecorder.h"

#include "PluginProcessor.h"
#include "Resources.h"
#include "platform/RepaintTimerRest.h"
#include "platform/WindowUtilities.h"
#include "ui/ToolWindow.h"

#include <cmath>

namespace
{
juce::var stateProperty (LarimonAudioProcessor& p, const char* name)
{
    return p.parameters.state.getProperty (name);
}

double finiteOr (const juce::var& v, double fallback)
{
    const double d = v.isVoid() ? fallback : (double) v;
    return std::isfinite (d) ? d : fallback;
}

// A decimal integer with an optional minus sign, read as far as the digits go; 0 without digits.
// Clamped to the int range.
int leadingInteger (const juce::String& token)
{
    auto p = token.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    double value = 0.0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        // The cap keeps a long run of digits finite, and 1e12 is still beyond int, so the clamp
        // below ends at an int limit.
        value = juce::jmin (value * 10.0 + (double) (*p - '0'), 1.0e12);
        ++p;
    }
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}

// A window lying partly off a display matches none and gets the primary one; null when there is no
// display, which callers check.
const juce::Displays::Display* displayFor (juce::Rectangle<int> bounds)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (bounds))
            return &d;
    return displays.getPrimaryDisplay();
}

// The pixels at least half covered by the path, as rows of rectangles.
juce::RectangleList<int> pixelsInside (const juce::Path& path)
{
    struct Rows
    {
        void setEdgeTableYPos (int row) noexcept { y = row; }
        void handleEdgeTablePixel (int x, int alpha) { handleEdgeTableLine (x, 1, alpha); }
        void handleEdgeTablePixelFull (int x) { handleEdgeTableLine (x, 1, 255); }
        void handleEdgeTableLine (int x, int width, int alpha)
        {
            if (alpha >= 128)
                area.add (x, y, width, 1);
        }
        void handleEdgeTableLineFull (int x, int width) { area.add (x, y, width, 1); }
        void handleEdgeTableRectangle (int x, int top, int width, int height, int alpha)
        {
            if (alpha >= 128)
                area.add (x, top, width, height);
        }
        void handleEdgeTableRectangleFull (int x, int top, int width, int height) { area.add (x, top, width, height); }

        int y = 0;
        juce::RectangleList<int> area;
    } rows;
    const auto bounds = path.getBounds().getSmallestIntegerContainer();
    if (! bounds.isEmpty())
        juce::EdgeTable (bounds, path, {}).iterate (rows);
    rows.area.consolidate();
    return rows.area;
}
} // namespace

// 0 shows the window while recording or after a take, 1 also while idle, 2 never; updateVisibility
// applies it.
int readFloatingRecorderMode (LarimonAudioProcessor& p)
{
    return juce::jlimit (0, 2, (int) finiteOr (stateProperty (p, "floatingRecorder"), 0.0));
}

// Indexes the constructor's table of four scales, so it must stay within 0..3; a stored 2.9 counts
// as 2.
int readFloatingRecorderSize (LarimonAudioProcessor& p)
{
    return (int) juce::jlimit (0.0, 3.0, finiteOr (stateProperty (p, "floatingRecorderSize"), 1.0));
}

bool readFloatingRecorderSnap (LarimonAudioProcessor& p)
{
    const auto v = stateProperty (p, "floatingRecorderSnap");
    return ! v.isVoid() && (bool) v;
}

float readFloatingRecorderOpacity (LarimonAudioProcessor& p)
{
    return (float) juce::jlimit (0.2, 1.0, finiteOr (stateProperty (p, "floatingRecorderOpacity"), (double) 0.8f));
}

TipBubble::TipBubble (ModernLookAndFeel& lf) : lookAndFeel (lf)
{
    setInterceptsMouseClicks (false, false);
}

void TipBubble::paint (juce::Graphics& g)
{
    lookAndFeel.drawTooltip (g, text, getWidth(), getHeight());
}

FloatingRecorder::FloatingRecorder (LarimonAudioProcessor& p, ModernLookAndFeel& lf) : processor (p), lookAndFeel (lf)
{
    setName ("Mirel Studio record button");
    setOpaque (false);
    int size = 0;
    if (const char* data = mirel::getNamedResource ("mirel_dial_logo_png", size))
        logo = juce::ImageCache::getFromMemory (data, size);

    scale = std::array<float, 4> { 0.85f, 1.0f, 1.25f, 1.5f }[(size_t) readFloatingRecorderSize (processor)];
    // The size comes first, since restorePosition measures the window with it.
    setSize (juce::roundToInt ((float) (contentWidth() + 34) * scale), juce::roundToInt (58.0f * scale));
    makeToolWindow (*this, true);
    restorePosition();
    // A recording already under way would not look like a start to tick, so its state is taken
    // over here.
    wasRecording = processor.recorder.recording.load();
    if (wasRecording)
        state = recording;
    updateLayout();
    currentAlpha = state != idle ? 1.0f : readFloatingRecorderOpacity (processor);
    applyAlpha();
    repaintTimerWatch = std::make_unique<juce::VBlankAttachment> (this, [this] { ++repaintTicks; });
    // Started before updateVisibility, which changes the interval only of a running timer.
    startTimer (shownTickMs);
    updateVisibility();
}

FloatingRecorder::~FloatingRecorder()
{
    stopTimer();
    repaintTimerWatch.reset();
    tip.reset();
}

bool FloatingRecorder::micMuted() const
{
    return processor.controls.micMuted.load();
}

// silenceSinceMs is negative while no silence is being timed; the warning needs three unbroken
// seconds.
bool FloatingRecorder::isMicSilent (double now) const
{
    return silenceSinceMs >= 0.0 && now - silenceSinceMs >= 3000.0;
}

// 2 for muted, which wins over 1 for silent; 0 outside a recording.
int FloatingRecorder::warningKind() const
{
    if (state != recording)
        return 0;
    return micMuted() ? 2 : isMicSilent (clock()) ? 1 : 0;
}

// Reads the text savePosition writes: "1200 640 1" is x, y and the right-anchor flag. Any other
// count of words puts the window near the bottom right corner of the primary display. Either way
// it ends snapped or clamped, as the screens may have changed since.
void FloatingRecorder::restorePosition()
{
    const auto tokens = juce::StringArray::fromTokens (stateProperty (processor, "floatingRecorderPos").toString(), " ", {});
    if (tokens.size() == 3)
    {
        // Far beyond any screen, yet with room for the window's right and bottom edges.
        constexpr int farthest = 1 << 30;
        rightAnchored = leadingInteger (tokens[2]) != 0;
        setTopLeftPosition (juce::jlimit (-farthest, farthest, leadingInteger (tokens[0])),
                            juce::jlimit (-farthest, farthest, leadingInteger (tokens[1])));
    }
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto area = mirel::platform::userAreaOf (*display);
        rightAnchored = true;
        setTopLeftPosition (area.getRight() - getWidth() - 4, area.getBottom() - getHeight() - 90);
    }
    if (readFloatingRecorderSnap (processor))
        snapToEdge();
    else
        clampToScreen();
}

// Lets the window pass the user area by 8 scaled units on each side. At scale 1, a 200 wide window
// on an area from 0 to 1920 gets x from -8 to 1728.
void FloatingRecorder::clampToScreen()
{
    const auto* display = displayFor (getBounds());
    if (display == nullptr)
        return;
    const auto area = mirel::platform::userAreaOf (*display);
    const int g = juce::roundToInt (8.0f * scale);
    rightAnchored = area.getX() + area.getWidth() / 2 < getX() + getWidth() / 2;
    // A window larger than the area has hi below lo; lo then wins and keeps the left or top edge
    // in place.
    const auto limit = [] (int v, int lo, int hi) { return hi < lo ? lo : juce::jlimit (lo, hi, v); };
    setTopLeftPosition (limit (getX(), area.getX() - g, area.getRight() + g - getWidth()),
                        limit (getY(), area.getY() - g, area.getBottom() + g - getHeight()));
}

// Moves to the left or right edge and keeps y inside the area. At scale 1, a 200 wide window on an
// area from 0 to 1920 lands at x 4 or 1716.
void FloatingRecorder::snapToEdge()
{
    const auto* display = displayFor (getBounds());
    if (display == nullptr)
        return;
    const auto area = mirel::platform::userAreaOf (*display);
    const int g = juce::roundToInt (8.0f * scale);
    // During a drag the side stays as it was; mouseUp clears dragging first, so the drop chooses
    // anew.
    if (! dragging)
        rightAnchored = area.getX() + area.getWidth() / 2 < getX() + getWidth() / 2;
    const int x = rightAnchored ? area.getRight() + g - getWidth() - 12 : area.getX() - g + 12;
    const int lowest = area.getBottom() - getHeight();
    setTopLeftPosition (x, lowest < area.getY() ? area.getY() : juce::jlimit (area.getY(), lowest, getY()));
}

void FloatingRecorder::savePosition()
{
    const auto text = juce::String (getX()) + " " + juce::String (getY()) + " " + (rightAnchored ? "1" : "0");
    processor.parameters.state.setProperty ("floatingRecorderPos", text, nullptr);
}

void FloatingRecorder::tick()
{
    const double now = clock();
    auto& recorder = processor.recorder;
    const bool running = recorder.recording.load();
    bool changed = false;

    // A start is seen once, as wasRecording is brought up to date below. It also brings back a
    // window the user has hidden.
    if (running && ! wasRecording)
    {
        state = recording;
        hiddenByUser = false;
        silenceSinceMs = -1.0;
        warned = false;
        changed = true;
    }
    if (! running && wasRecording && state == recording)
    {
        state = saved;
        elapsedSeconds = recorder.getLastTake().seconds;
        // Saved lasts five seconds, longer while the pointer is over the window: a stop at 10000
        // goes idle at the first tick from 15000 without hover.
        savedUntilMs = now + 5000.0;
        changed = true;
    }
    wasRecording = running;

    if (state == saved && now >= savedUntilMs && ! hovered)
    {
        state = idle;
        changed = true;
    }

    if (state == recording)
    {
        const double rate = recorder.sampleRate.load();
        elapsedSeconds = rate > 0.0 ? (double) recorder.samplesWritten.load() / rate : 0.0;
        // The warning against the last tick's, so that the mute switch alone also lays it out again.
        const bool muted = micMuted();
        // Muting restarts the count too, so silence is timed afresh once the microphone is back
        // on.
        if (processor.blockStatus.voiceSignalPresent.load() || muted)
            silenceSinceMs = -1.0;
        else if (silenceSinceMs < 0.0)
            silenceSinceMs = now;
        const bool warning = isMicSilent (now) || muted;
        if (warning != warned || (muted ? 2 : warning ? 1 : 0) != layout.warning)
            changed = true;
        warned = warning;

        // The oldest level drops off the front and the new one goes to the back. The square root
        // lifts quiet input: 0.25 gives 0.575, and about 0.76 already reaches 1.
        std::rotate (levels.begin(), levels.begin() + 1, levels.end());
        const float level = processor.meters.micMeter.load();
        levels.back() = juce::jlimit (0.0f, 1.0f, 1.15f * std::sqrt (juce::jmax (0.0f, std::isfinite (level) ? level : 0.0f)));
        if (isVisible())
            repaint();
    }

    if (changed)
    {
        hideTip();
        updateLayout();
    }
    // Comes before updateShape, because showing clears inputAreaFramed and the shape is then set
    // in this same tick.
    updateVisibility();
    if (isVisible() && ! inputAreaFramed) // until the window manager has framed the window
        updateShape();
    if (isVisible() && isBehindAnotherWindow (*this))
        raiseToolWindow (*this);
    updateOpacity();
    updateTip (now);
}

void FloatingRecorder::moved()
{
    // The move wakes the window's repaint timer once the server confirms it.
    if (! isVisible())
    {
        // Starts the hidden count over, so updateVisibility rests the timer again; while shown, it
        // clears both itself.
        repaintTimerResting = false;
        hiddenTicks = 0;
    }
}

void FloatingRecorder::applyAlpha()
{
    const float alpha = (float) juce::jlimit (0, 255, juce::roundToInt (255.0f * currentAlpha)) / 255.0f;
    setAlpha (alpha);
    if (auto* peer = getPeer())
        mirel::platform::setWindowOpacity (peer->getNativeHandle(), alpha);
}

void FloatingRecorder::updateOpacity()
{
    const float target = state != idle || hovered || dragging ? 1.0f : readFloatingRecorderOpacity (processor);
    if (std::abs (target - currentAlpha) < 0.005f)
        return;
    // Rises faster than it falls, without overshooting: 0.8 to 1.0 takes one call, the way back
    // three (0.92, 0.84, 0.8).
    currentAlpha = target > currentAlpha ? juce::jmin (target, currentAlpha + 0.2f) : juce::jmax (target, currentAlpha - 0.08f);
    applyAlpha();
}

void FloatingRecorder::updateVisibility()
{
    const int mode = readFloatingRecorderMode (processor);
    // hiddenByUser lasts until the next recording starts, even in mode 1.
    const bool show = ! suppressed && mode != 2 && ! hiddenByUser && (mode == 1 || state != idle);
    // While hidden this timer looks less often, and the window's own repaint timer rests from
    // the third hidden update on. The server's answer to the hide or a move, handled later, wakes
    // it again: it is rested again at the next update that finds it awake (resting, it ticks about
    // once an update), and every tenth hidden update.
    if (const int wanted = show ? shownTickMs : hiddenTickMs; isTimerRunning() && getTimerInterval() != wanted)
        startTimer (wanted);
    const bool awake = repaintTicks > 3;
    repaintTicks = 0;
    if (auto* peer = getPeer(); show)
    {
        if (peer != nullptr && repaintTimerResting)
            mirel::platform::restRepaintTimer (*peer, false);
        repaintTimerResting = false;
        hiddenTicks = 0;
    }
    else if (peer != nullptr && ++hiddenTicks >= restAfterTicks
             && (! repaintTimerResting || awake || hiddenTicks >= restAfterTicks + restAgainTicks))
    {
        mirel::platform::restRepaintTimer (*peer, true);
        repaintTimerResting = true;
        // Back to the threshold, not to 0, so that a timer found awake is rested at the very next
        // update.
        hiddenTicks = restAfterTicks;
    }
    if (show == isVisible())
        return;
    setVisible (show);
    if (show)
    {
        inputAreaFramed = false; // a new frame comes with the new mapping
        applyToolWindowStyle (*this);
        raiseToolWindow (*this);
        applyAlpha();
    }
    else
    {
        hideTip();
    }
}

void FloatingRecorder::hideTip()
{
    if (tip != nullptr)
        tip->setVisible (false);
    tipArea = Area::none;
    tipText.clear();
}

void FloatingRecorder::setCursorFor (Area area)
{
    if (area == Area::card)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (area == Area::none)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FloatingRecorder::mouseMove (const juce::MouseEvent& e)
{
    // Mouse positions are component pixels, layout areas unscaled units: 100 at scale 1.25 is 80.
    const auto area = areaAt (e.position / scale);
    if (area == hoverArea)
        return;
    const double now = clock();
    hoverArea = area;
    pressed = false;
    // With a tip showing, the new area counts as hovered for 450 ms already, so its own tip has
    // less time to wait.
    hoverSinceMs = tip != nullptr && tip->isVisible() ? now - 450.0 : now;
    updateTip (now);
    setCursorFor (area);
    repaint();
}

void FloatingRecorder::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    // hovered has to be set first: it adds the hide button to the input area.
    updateShape();
    mouseMove (e);
    updateOpacity();
    repaint();
}

void FloatingRecorder::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    hoverArea = Area::none;
    pressed = false;
    hideTip();
    if (! dragging)
        updateShape();
    repaint();
}

void FloatingRecorder::mouseDown (const juce::MouseEvent& e)
{
    pressArea = areaAt (e.position / scale);
    dragging = false;
    pressed = true;
    hideTip();
    if (pressArea == Area::card)
        dragger.startDraggingComponent (this, e);
}

void FloatingRecorder::mouseDrag (const juce::MouseEvent& e)
{
    if (pressArea != Area::card)
        return;
    // Below 3 rounded pixels it is still a click: an offset of (1, 2) rounds to 2, (2, 2) to 3.
    // Once begun, the drag goes on even back near the start.
    if (dragging || juce::roundToInt (e.getOffsetFromDragStart().toFloat().getDistanceFromOrigin()) >= 3)
    {
        if (! dragging)
        {
            dragging = true;
            updateShape(); // the hide button goes while dragging
        }
        dragger.dragComponent (this, e, nullptr);
    }
}

void FloatingRecorder::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;
        if (readFloatingRecorderSnap (processor))
            snapToEdge();
        else
            clampToScreen();
        // Saved after the snap or clamp, so the stored position is the final one; the return keeps
        // a drag from acting as a click.
        savePosition();
        updateShape();
        repaint();
        return;
    }
    const auto area = areaAt (e.position / scale);
    // A click counts only when released on the area it was pressed on.
    if (area != pressArea)
        return;
    const auto call = [] (const std::function<void()>& f) {
        if (f != nullptr)
            f();
    };
    const juce::Component::SafePointer<FloatingRecorder> self (this); // a callback may delete the window
    switch (area)
    {
        case Area::logo: call (onShowApp); break;
        case Area::record:
        case Area::stop: call (onRecord); break;
        case Area::tracks:
            call (onTracks);
            if (self != nullptr)
                repaint();
            break;
        case Area::openTake:
            call (onOpenTake);
            if (self != nullptr)
            {
                state = idle;
                updateLayout();
                updateVisibility();
            }
            break;
        case Area::hide:
            hiddenByUser = true;
            updateVisibility();
            break;
        case Area::card:
        case Area::none: break;
    }
}

// Tells the window system which physical pixels take the mouse, matching hitTest: the card, plus
// the hide button with 2 units around it while hovered or dragging. Without a native window it
// does nothing.
void FloatingRecorder::updateShape()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    const auto toPhysical = juce::AffineTransform::scale (unitsToPixels());
    const auto physical = [&toPhysical] (juce::Rectangle<int> units) {
        // Rounds outwards so no edge pixel is lost: at factor 1.25, units 10 to 21 become 12.5 to
        // 26.25, then pixels 12 to 27.
        return units.toFloat().transformedBy (toPhysical).getSmallestIntegerContainer();
    };
    juce::RectangleList<int> area (physical (cardShape()));
    if (hovered || dragging)
        area.add (physical (layout.hideButton.expanded (2)));
    if (! mirel::platform::hasCompositingManager())
    {
        // Nothing blends the transparent margin with what lies below: only the card shows.
        auto outline = visibleOutline();
        outline.applyTransform (toPhysical);
        mirel::platform::setVisibleArea (peer->getNativeHandle(), pixelsInside (outline));
    }
    inputAreaFramed = mirel::platform::setInputArea (peer->getNativeHandle(), area);
}

juce::Path FloatingRecorder::visibleOutline() const
{
    const auto shape = cardShape().toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (shape, shape.getHeight() / 2.0f);
    if (hovered && ! dragging)
        outline.addEllipse (layout.hideButton.toFloat());
    return outline;
}

// Window size, desktop and platform factors multiplied: 1.25, 1 and 2 give 2.5.
float FloatingRecorder::unitsToPixels() const
{
    const auto* peer = getPeer();
    return scale * getDesktopScaleFactor() * (peer != nullptr ? (float) peer->getPlatformScaleFactor() : 1.0f);
}

// The card counts as its full rectangle, rounded corners included, as in updateShape.
bool FloatingRecorder::hitTest (int x, int y)
{
    const auto p = juce::Point<float> ((float) x, (float) y) / scale;
    if (cardShape().toFloat().contains (p))
        return true;
    return (hovered || dragging) && layout.hideButton.expanded (2).toFloat().contains (p);
}
