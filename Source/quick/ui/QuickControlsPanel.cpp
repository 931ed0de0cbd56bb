/*
 * Lays out the strip, turns pointer input into switch and level changes, and animates the level
 * bars. Clicks, hover and wheel find their target through hitAt, whose geometry must agree with
 * the paint code. Changes go to quickActions or the processor's parameters, and the result is read
 * back from there. The timer drives updateMeters, then compares stateHash with the last drawn
 * state and repaints only on a difference. The first updateMeters call fills the meter arrays
 * directly; later calls move them step by step.
 */
#include "quick/ui/QuickControlsPanel.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/ui/QuickControlsPanelCards.h"
#include "I18n.h"
#include "ui/ShortcutCapture.h"
#include "ui/ShownOnScreen.h"
#include "ui/StudioModal.h"
#include "ui/TextMeasure.h"

namespace quickcards
{
const CardInfo& cardInfo (int kind)
{
    // Rows are indexed by quick switch number, while the second field is the place on screen. The
    // two differ at the end: row 4, Harmony, sits at position 5 and row 5, Echo, at position 4.
    static const CardInfo cards[6] = {
        { NEEDS_TRANS ("Music"), 0, ParamIDs::MUSIC_VOLUME, &ThemePalette::catMusic, 11, 11 },
        { NEEDS_TRANS ("Mic"), 1, ParamIDs::MIC_VOLUME, &ThemePalette::catVoice, 12, 13 },
        { NEEDS_TRANS ("Tune"), 2, ParamIDs::AUTOTUNE_AMOUNT, &ThemePalette::catTune, 14, 14 },
        { NEEDS_TRANS ("Reverb"), 3, ParamIDs::REVERB_MIX, &ThemePalette::catSpace, 15, 15 },
        { NEEDS_TRANS ("Harmony"), 5, ParamIDs::HARMONY_MIX, &ThemePalette::catHarmony, 16, 16 },
        { NEEDS_TRANS ("Echo"), 4, ParamIDs::ECHO_MIX, &ThemePalette::catEcho, 88, 88 },
    };
    // An out-of-range kind gets the nearest end row, so the returned reference is valid for any
    // int.
    return cards[juce::jlimit (0, 5, kind)];
}

const char* switchParameter (int kind)
{
    switch (kind)
    {
        case QuickActions::Tune: return ParamIDs::TUNE_ON;
        case QuickActions::Reverb: return ParamIDs::REVERB_ON;
        case QuickActions::Harmony: return ParamIDs::HARMONY_ON;
        case QuickActions::Echo: return ParamIDs::ECHO_ON;
        // Callers must not hand this null on as a parameter id; updateMeters asks only for the
        // four effects.
        default: return nullptr;
    }
}
} // namespace quickcards

namespace
{
float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

juce::Font switchFont() { return juce::Font (11.5f, juce::Font::bold); }
} // namespace

QuickControlsPanel::QuickControlsPanel (LarimonAudioProcessor& p, ModernLookAndFeel& lf, StudioModal& m)
    : processor (p), quickActions (*p.quickActions), lookAndFeel (lf), modal (m)
{
    // Menus go through this member, so a replacement set later also serves openCardMenu and
    // openTalkMenu.
    showMenu = [this] (const ChoiceMenu& menu, std::function<void (int)> callback) {
        ChoiceMenu::show (menu, this, {}, std::move (callback));
    };
    quickActions.addChangeListener (this);
    startTimer (33);
}

QuickControlsPanel::~QuickControlsPanel()
{
    // quickActions is only a reference here and is not destroyed with the panel, so it must drop
    // its pointer to this listener.
    quickActions.removeChangeListener (this);
}

void QuickControlsPanel::setExpanded (bool on)
{
    // An unchanged flag returns early, so onChanged fires only on a real change.
    if (on == expanded)
        return;
    expanded = on;
    if (onChanged)
        onChanged();
    repaint();
}

int QuickControlsPanel::positionOf (int kind)
{
    return quickcards::cardInfo (kind).position;
}

void QuickControlsPanel::resized()
{
    const int w = getWidth();
    cardsArea = { 0, 10, w, 72 };
    cardHeight = 46;
    // The 56 is two 8 px margins plus five 8 px gaps. For a width of 803, (803 - 56) / 6 gives
    // 124.
    cardWidth = (w - 56) / 6;
    const auto font = switchFont();
    // Both halves get the width of the longer translated label, so the switch fits either word in
    // any language.
    const int s = 2 * juce::jmax (textmeasure::width (TRANS ("Talk"), font), textmeasure::width (TRANS ("Sing"), font)) + 84;
    switchBounds = { w / 2 - s / 2, 0, s, 20 };
}

juce::Rectangle<int> QuickControlsPanel::getCardBounds (int kind) const
{
    const int j = positionOf (kind);
    const int x = 8 + j * (cardWidth + 8);
    // The last position takes the pixels lost by the integer division. At width 803 it starts at
    // 668 and is 803 - 660 - 16 = 127 wide, ending 8 px before the edge.
    const int w = j == 5 ? getWidth() - 5 * (cardWidth + 8) - 16 : cardWidth;
    return { x, 28, w, cardHeight };
}

QuickControlsPanel::Hit QuickControlsPanel::hitAt (juce::Point<int> point) const
{
    if (switchBounds.contains (point))
    {
        // Splits the switch where paintSwitch does: inside a 2 px inset, at half of what remains.
        // A 150 px switch splits 73 + 2 = 75 px from its left edge.
        const int middle = switchBounds.getX() + juce::jmax (switchBounds.getWidth() - 4, 0) / 2 + 2;
        return { HitKind::Switch, point.x >= middle ? 1 : 0 };
    }
    for (int kind = 0; kind < 6; ++kind)
    {
        const auto card = getCardBounds (kind);
        if (! card.contains (point))
            continue;
        // The same rectangle as the three-dot corner in paintCard: cards start at y 28 and the
        // corner 4 px lower, 14 px high, so rows 32 to 45.
        const bool inCorner = point.x >= card.getRight() - 20 && point.x < card.getRight() - 4 && point.y >= 32 && point.y <= 45;
        return { inCorner ? HitKind::CardMenu : HitKind::Card, kind };
    }
    return {};
}

bool QuickControlsPanel::hitTest (int x, int y)
{
    // In the top 10 rows only the switch takes the mouse; beside it, clicks reach whatever lies
    // beneath. The pass-through areas are not consulted there.
    if (y < 10)
        return switchBounds.contains (x, y);
    for (const auto& area : passThroughAreas)
        if (area.contains (x, y))
            return false;
    return juce::Component::hitTest (x, y);
}

void QuickControlsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.getPosition());
    // Moves within one target change nothing on screen, so they cost no repaint.
    if (hit == hover)
        return;
    hover = hit;
    setMouseCursor (hit.kind == HitKind::None ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void QuickControlsPanel::mouseExit (const juce::MouseEvent&)
{
    hover = {};
    repaint();
}

void QuickControlsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.getPosition());
    const bool right = e.mods.isRightButtonDown();
    // Set anew on every press, so a drag that began on a card or with the right button is never
    // forwarded as a background drag.
    backgroundDrag = hit.kind == HitKind::None && ! right;
    switch (hit.kind)
    {
        case HitKind::None:
            if (backgroundDrag && onBackgroundMouseDown)
                onBackgroundMouseDown (e);
            break;
        case HitKind::Card:
            // Left switches the card. Right on Music or Mic opens the routing menu if a handler is
            // set; holding Shift, or any other card, gives the card's own menu.
            if (! right)
            {
                quickActions.setToggle (hit.index, ! quickActions.isToggleOn (hit.index));
                if (onChanged)
                    onChanged();
            }
            else if ((hit.index == QuickActions::Music || hit.index == QuickActions::Mic) && onRoutingMenu != nullptr
                     && ! e.mods.isShiftDown())
            {
                onRoutingMenu ((QuickActions::Toggle) hit.index);
            }
            else
            {
                openCardMenu (hit.index);
            }
            break;
        case HitKind::CardMenu:
            openCardMenu (hit.index);
            break;
        case HitKind::Switch:
            if (right)
            {
                openTalkMenu();
            }
            else
            {
                quickActions.setTalking (hit.index == 1);
                // Drops the hover look and the Talk preview until the pointer moves again.
                hover = {};
                if (onChanged)
                    onChanged();
            }
            break;
    }
    repaint();
}

void QuickControlsPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (backgroundDrag && onBackgroundMouseDrag)
        onBackgroundMouseDrag (e);
}

void QuickControlsPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto hit = hitAt (e.getPosition());
    if (hit.kind != HitKind::Card && hit.kind != HitKind::CardMenu)
        return;
    // The axis with the larger movement wins, so sideways scrolling works too.
    const float delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    if (std::abs (delta) <= 0.0001f)
        return;
    const float steps = QuickActions::wheelSteps (delta, e.mods.isShiftDown());
    if (steps == 0.0f)
        return;
    // Turning up an off card switches it on first; turning down leaves it off and still lowers its
    // stored level.
    if (steps > 0.0f && ! quickActions.isToggleOn (hit.index))
        quickActions.setToggle (hit.index, true);
    QuickActions::stepParameter (processor.parameters, quickcards::cardInfo (hit.index).levelParameter, steps);
    updateMeters();
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

float QuickControlsPanel::parameterValue (const char* id) const
{
    // Gives the plain value, such as 0 to 100 for a percentage, not the normalised one. An unknown
    // id reads as 0.
    auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

void QuickControlsPanel::updateMeters()
{
    const auto& meters = processor.meters;
    const auto& status = processor.blockStatus;
    const auto& controls = processor.controls;

    const float musicVolume = clamp01 (parameterValue (ParamIDs::MUSIC_VOLUME) / 100.0f);
    const float micVolume = clamp01 (parameterValue (ParamIDs::MIC_VOLUME) / 100.0f);

    std::array<float, 6> target {};
    {
        const float m = 0.5f * (meters.musicMeterLeft.load() + meters.musicMeterRight.load());
        // Muted shows 0. With a signal the bar follows its loudness, scaled by the volume: m = 0.2
        // at volume 80 gives sqrt (0.28) * 0.8, about 0.42. Without one it rests at the volume
        // itself, 0.8, so the setting stays visible.
        target[QuickActions::Music] = controls.musicMuted.load() ? 0.0f
                                      : (status.musicPresent.load() || m > 0.005f) ? std::sqrt (clamp01 (1.4f * m)) * musicVolume
                                                                                   : musicVolume;
    }
    {
        const float m = 0.5f * (meters.micMeter.load() + meters.micMeterSoft.load());
        target[QuickActions::Mic] = controls.micMuted.load() ? 0.0f
                                    : (status.voiceSignalPresent.load() || m > 0.006f) ? std::sqrt (clamp01 (1.5f * m)) * micVolume
                                                                                       : micVolume;
    }
    // Effects have no signal meter here: the bar shows the set amount, or 0 while the effect is
    // off.
    for (int kind : { (int) QuickActions::Tune, (int) QuickActions::Reverb, (int) QuickActions::Harmony, (int) QuickActions::Echo })
        target[(size_t) kind] = parameterValue (quickcards::switchParameter (kind)) > 0.5f
                                    ? clamp01 (parameterValue (quickcards::cardInfo (kind).levelParameter) / 100.0f)
                                    : 0.0f;

    // The negative start value marks the first call, where bars jump to their targets instead of
    // growing from zero.
    if (lastMusicVolume < 0.0f)
    {
        level = target;
        peak = target;
        peakDecay = {};
        peakHold = {};
    }
    else
    {
        for (size_t i = 0; i < 6; ++i)
        {
            const float t = target[i];
            // Rises faster than it falls, one step per call. From 0 towards 1 it goes 0.36, 0.59;
            // from 1 towards 0 it goes 0.85, 0.72.
            level[i] += (t - level[i]) * (t >= level[i] ? 0.36f : 0.15f);
            // Without this snap the level would only creep towards its target and never land on
            // it.
            if (std::abs (t - level[i]) < 0.002f)
                level[i] = t;
            if (level[i] >= peak[i])
            {
                // A new peak stays put for 8 calls. After that it drops by 0.0058, then 0.0076,
                // speeding up to 0.026 per call, and never below the level.
                peak[i] = level[i];
                peakHold[i] = 8;
                peakDecay[i] = 0.004f;
            }
            else if (peakHold[i] < 1)
            {
                peakDecay[i] = juce::jmin (peakDecay[i] + 0.0018f, 0.026f);
                peak[i] = juce::jmax (peak[i] - peakDecay[i], level[i]);
            }
            else
            {
                --peakHold[i];
            }
        }
    }
    // Clamped to 0..1, so from here on metersStarted is true.
    lastMusicVolume = musicVolume;
    lastMicVolume = micVolume;
}

int QuickControlsPanel::stateHash() const
{
    // Unsigned, so the multiplication wraps around in a defined way.
    juce::uint32 h = 17;
    auto mix = [&h] (int v) { h = h * 31u + (juce::uint32) v; };
    for (size_t i = 0; i < 6; ++i)
    {
        mix (quickActions.isToggleOn ((int) i) ? 1 : 0);
        // Rounds to steps of 0.005, so changes too small to see cause no repaint: 0.500 and 0.501
        // both give 100.
        mix (juce::roundToInt (level[i] * 200.0f));
        mix (juce::roundToInt (peak[i] * 200.0f));
    }
    mix (quickActions.isTalking() ? 1 : 0);
    mix (quickActions.isHeldByTalk (QuickActions::Music) ? 1 : 0);
    return (int) h;
}

void QuickControlsPanel::timerCallback()
{
    // Minimised, covered or hidden, it shows nothing: it looks again once a second, or at once
    // when it is made visible or its window's state changes (the main window calls this then).
    // Shown with nothing moving for a second, it looks every third step.
    const bool shown = isShownOnScreen (*this);
    if (shown)
    {
        updateMeters();
        const int h = stateHash();
        stillTicks = h != lastStateHash ? 0 : stillTicks + 1;
        if (h != lastStateHash)
        {
            lastStateHash = h;
            repaint();
        }
    }
    const int wanted = ! shown ? hiddenTickMs : stillTicks < 30 ? tickMs : quietTickMs;
    // startTimer restarts the countdown, so it is called only when the interval really changes.
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void QuickControlsPanel::visibilityChanged()
{
    // The timer may be on its one-second interval; calling directly refreshes the bars and
    // restores the fast rate at once.
    if (isVisible())
        timerCallback();
}

void QuickControlsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void QuickControlsPanel::openShortcutCapture (const juce::String& title, std::function<bool (const juce::KeyPress&)> onKey)
{
    // The close callback captures the modal, not the panel, so it does not depend on the panel
    // still existing. Callers pass the title untranslated; it is translated below.
    auto* host = &modal;
    auto dialog = std::make_unique<QuickDialogs::ShortcutCapture> (lookAndFeel, quickActions, juce::KeyPress(), std::move (onKey),
                                                                    [host] { host->close(); });
    modal.showCompact (TRANS ("Set shortcut"), TRANS (title), 8, std::move (dialog), 480);
}
