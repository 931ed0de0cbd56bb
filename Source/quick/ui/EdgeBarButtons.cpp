// What the bar's buttons do: clicks, the wheel, the change record and its undo, presets, hover
// and the right-click menu.

#include "quick/ui/EdgeBar.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/PresetReference.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBarFlyout.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/PopupCardDrawing.h"

#include <cmath>

namespace
{
// Names the child of parameters.state that capturePresetSnapshot() reads and
// restorePresetSnapshot() rewrites. Both have to use the same name, or an undo would put the
// reference back in a different place.
const char* const presetReferenceChild = "PresetReference";
} // namespace

// Builds the sentence beside the Undo button from a record alone, without reading live levels, so
// a caller must fill newValue and onAfter first. A record of type None gives an empty string,
// which the flyout takes as "no change row".
juce::String describeChange (const EdgeBar::Change& c)
{
    switch (c.type)
    {
        case EdgeBar::Level:
        {
            juce::String text = TRANS (edgebar::edgeBarLabel (c.kind)) + " " + formatPercent (c.oldValue)
                                + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + formatPercent (c.newValue);
            // The on/off suffix appears when the button has a switch and that switch moved too, as
            // when scrolling up turns a silent effect on. A change of level alone gets no suffix.
            if (edgebar::edgeBarToggleOf (c.kind) != edgebar::noToggle && c.onAfter != c.onBefore)
                text << " (" << (c.onAfter ? TRANS ("on") : TRANS ("off")) << ")";
            return text;
        }
        case EdgeBar::Switch:
        case EdgeBar::Speakers:
        case EdgeBar::Talk:
            return (c.onAfter ? TRANS ("%1 turned on") : TRANS ("%1 turned off"))
                .replace ("%1", TRANS (edgebar::edgeBarLongLabel (c.kind)));
        case EdgeBar::Preset: return TRANS ("Preset: %1").replace ("%1", c.presetName);
        default: return {};
    }
}

// The one place that moves the hover from item to item. A repeat of the same code returns early,
// so mouse movement within a button doesn't restart hoverSince, which wheelOverButton() measures
// against.
void EdgeBar::setHoverItem (int code)
{
    if (code == hoverItem)
        return;
    // Moving to another item closes the running level change and makes it undoable. The exception
    // is a change whose flyout is open: the pointer may be on its way to that panel's slider, and
    // further steps there should join the same record.
    if (levelChange.type == Level && levelChange.kind != code && levelChange.kind != flyoutCode)
        endLevelChange();
    hoverItem = code;
    if (code < 0)
        hoverKind = -1;
    else if (code != hoverKind)
    {
        hoverSince = now();
        hoverKind = code;
    }
    repaint();
}

void EdgeBar::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    mouseMove (e);
}

void EdgeBar::mouseMove (const juce::MouseEvent& e)
{
    // Events arrive in component pixels while items are laid out unscaled, hence the division by
    // scale before the hit test. At a scale of 2, a pointer at x = 90 tests x = 45.
    const auto pos = e.position / scale;
    const int code = itemAt ({ (int) pos.x, (int) pos.y });
    setHoverItem (code);
    setMouseCursor (code == gripCode ? juce::MouseCursor::DraggingHandCursor
                    : code >= 0      ? juce::MouseCursor::PointingHandCursor
                                     : juce::MouseCursor::NormalCursor);
}

void EdgeBar::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setHoverItem (-1);
}

void EdgeBar::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position / scale;
    pressedItem = itemAt ({ (int) pos.x, (int) pos.y });
    dragging = false;
    if (e.mods.isPopupMenu())
    {
        // With pressedItem at -1 the matching mouseUp() can't count as a click, because a valid
        // code there is zero or more and so differs from it.
        pressedItem = -1;
        showContextMenu (e.getScreenPosition());
        return;
    }
    if (pressedItem == gripCode && e.mods.isLeftButtonDown())
    {
        closeFlyout();
        // The two points use different coordinates on purpose. dragOffset is where the bar was
        // gripped, within the bar, and dragTo() subtracts it from the pointer. pressPoint is on
        // the screen, because the bar itself moves during the drag.
        dragOffset = e.getPosition();
        pressPoint = e.getScreenPosition();
    }
}

void EdgeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedItem != gripCode)
        return;
    const auto screen = e.getScreenPosition();
    // The threshold keeps a slightly shaky press from moving the bar: a distance of 2.4 rounds to
    // 2 and is ignored, 2.6 rounds to 3 and starts the drag. Once dragging is set the test is
    // skipped, so the bar also follows the pointer back to its starting point.
    if (! dragging && juce::roundToInt (screen.getDistanceFrom (pressPoint)) < 3)
        return;
    dragging = true;
    dragTo (screen);
}

void EdgeBar::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dropAt (e.getScreenPosition());
        pressedItem = -1;
        return;
    }
    const auto pos = e.position / scale;
    const int code = itemAt ({ (int) pos.x, (int) pos.y });
    const int pressed = pressedItem;
    pressedItem = -1;
    // A click counts when press and release hit the same item, so sliding off a button before
    // letting go cancels it.
    if (code < 0 || code != pressed)
        return;
    if (code == logoCode)
    {
        if (onOpenFullWindow != nullptr)
            onOpenFullWindow();
    }
    else if (code != gripCode)
        clickButton (code);
}

void EdgeBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto pos = e.position / scale;
    const int code = itemAt ({ (int) pos.x, (int) pos.y });
    if (code < 0 || code >= edgebar::numButtonKinds)
        return;
    // Takes the stronger axis, so a sideways wheel works too, as does Shift with the wheel on
    // platforms that turn it into horizontal scrolling.
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    wheelOverButton (code, delta, e.mods.isShiftDown(), e.mods.isCtrlDown() || e.mods.isCommandDown(), wheel.isInertial, now());
}

void EdgeBar::openFlyoutUnlessClosing (int code)
{
    // While closingFlyout is set nothing is opened, so a change recorded during a close can't
    // bring a panel back up.
    if (! closingFlyout && flyoutCode != code)
        openFlyout (code);
}

void EdgeBar::clickButton (int kind)
{
    auto* quick = processor.quickActions.get();
    const int toggle = edgebar::edgeBarToggleOf (kind);
    if (toggle != edgebar::noToggle || kind == edgebar::Talk)
    {
        if (quick != nullptr)
        {
            // A level change still running is closed before the switch flips. endLevelChange()
            // reads the level and switch afresh, so closing it later would count this click as
            // part of the scroll.
            endLevelChange();
            Change change;
            change.type = kind == edgebar::Talk ? Talk : Switch;
            change.kind = kind;
            change.onBefore = isButtonOn (kind);
            if (kind == edgebar::Talk)
                quick->setTalking (! quick->isTalking());
            else
                quick->setToggle (toggle, ! quick->isToggleOn (toggle));
            // The state is read back instead of assumed to be the opposite of onBefore, so the
            // record shows what really took effect.
            change.onAfter = isButtonOn (kind);
            openFlyoutUnlessClosing (kind);
            // Stored after the panel is opened, so this record stands whatever the opening did to
            // lastChange. The refresh has to follow, as that is when the panel picks up the new
            // text. The other branches and choosePreset() keep the same order.
            lastChange = change;
            refreshFlyout();
        }
    }
    else if (kind == edgebar::Preset || kind == edgebar::Pad)
        openFlyout (kind);
    else if (kind == edgebar::Karaoke)
    {
        closeFlyout();
        if (onToggleKaraoke != nullptr)
            onToggleKaraoke();
    }
    else if (kind == edgebar::Score)
    {
        if (onToggleScoring != nullptr)
            onToggleScoring();
    }
    else if (kind == edgebar::Monitor)
    {
        endLevelChange();
        Change change;
        change.type = Level;
        change.kind = kind;
        change.oldValue = levelOf (kind);
        change.onBefore = isButtonOn (kind);
        auto& state = processor.parameters.state;
        const float current = levelOf (kind);
        if (current > 0.5f)
        {
            // The level is saved before it is set to zero, so the next click can bring it back.
            // From 65, the first click stores 65 and writes 0, and the second finds 0 and restores
            // 65.
            state.setProperty (edgebar::monitorLastProperty, (double) current, nullptr);
            QuickActions::setParameterValue (processor.parameters, ParamIDs::MONITOR_LEVEL, 0.0f);
        }
        else
        {
            const auto stored = state.getProperty (edgebar::monitorLastProperty);
            // With nothing stored yet, or a value that isn't finite, the monitor comes back at 80.
            // The floor of 1 below keeps a click that should turn it on from ending at or near
            // zero: a stored 0.6 becomes 1.
            double last = stored.isVoid() ? 80.0 : (double) stored;
            if (! std::isfinite (last))
                last = 80.0;
            QuickActions::setParameterValue (processor.parameters, ParamIDs::MONITOR_LEVEL, (float) juce::jmax (1.0, last));
        }
        change.newValue = levelOf (kind);
        change.onAfter = isButtonOn (kind);
        openFlyoutUnlessClosing (kind);
        lastChange = change;
        refreshFlyout();
    }
    else if (kind == edgebar::Speaker)
    {
        // Turning the speakers off happens at once and leaves a record to undo. Turning them on
        // just calls onAskSpeakersOn, and no change is recorded here because the answer isn't
        // known yet.
        if (isButtonOn (kind))
        {
            Change change;
            change.type = Speakers;
            change.kind = kind;
            change.onBefore = true;
            change.onAfter = false;
            if (onSetSpeakers != nullptr)
                onSetSpeakers (false);
            openFlyoutUnlessClosing (kind);
            lastChange = change;
            refreshFlyout();
        }
        else if (onAskSpeakersOn != nullptr)
            onAskSpeakersOn();
    }
    else if (kind == edgebar::Rec)
    {
        if (isTakeJustSaved())
        {
            takeSavedUntil = 0.0;
            closeFlyout();
            if (onOpenRecordings != nullptr)
                onOpenRecordings();
        }
        else if (onRecord != nullptr)
            onRecord();
    }
    repaint();
    refreshFlyout();
}

// Turns one wheel event into a level step, or into a move through the preset list. It returns true
// when the level or the switch really changed; moving the preset highlight returns false. time
// must be on the same clock as now(), since it is compared with hoverSince.
bool EdgeBar::wheelOverButton (int kind, float delta, bool fine, bool modifierHeld, bool inertial, double time)
{
    const juce::String id (edgebar::edgeBarLevelParameter (kind));
    if (id.isEmpty() && kind != edgebar::Preset)
        return false;
    const double previous = lastWheelAt;
    // Updated before any of the checks below, so ignored events also count as part of the same run
    // of scrolling.
    lastWheelAt = time;

    const auto mode = edgebar::readEdgeBarWheel (processor);
    if (mode == edgebar::WheelOff || (mode == edgebar::WheelModifier && ! modifierHeld) || inertial)
        return false;
    // A wheel already turning as the pointer crosses the bar must not change a level. With the
    // hover starting at 1000, an event at 1200 is swallowed. One at 1350 is past the 300 wait but
    // just 150 after the last, so it is refused as well. After a pause, an event at 1650 is
    // accepted.
    if (kind != hoverKind || time - hoverSince < 300.0)
    {
        wheelSwallowed = true;
        return false;
    }
    if (wheelSwallowed && time - previous < 250.0)
        return false;
    wheelSwallowed = false;

    const float steps = QuickActions::wheelSteps (delta, fine);
    if (steps == 0.0f)
        return false;

    if (kind == edgebar::Preset)
    {
        if (flyoutCode != edgebar::Preset)
            openFlyout (edgebar::Preset);
        if (! presets.empty())
        {
            // One row per event, whatever the size of the step, and the highlight stops at either
            // end instead of wrapping. Nothing is applied here; the preset changes when its row is
            // clicked.
            presetRow = juce::jlimit (0, (int) presets.size() - 1, juce::jmax (presetRow, 0) + (steps > 0.0f ? -1 : 1));
            scrollPresetListTo (presetRow);
            if (flyout != nullptr)
                flyout->repaint();
        }
        return false;
    }

    auto* quick = processor.quickActions.get();
    // Opened before anything is written, so that oldValue and onBefore hold the state from before
    // the first step.
    beginLevelChange (kind);
    const float current = levelOf (kind);
    const bool wasOn = isButtonOn (kind);
    const int toggle = edgebar::edgeBarToggleOf (kind);
    if (toggle != edgebar::noToggle)
    {
        float value = juce::jlimit (0.0f, levelMaxOf (kind), (float) std::round (current + steps));
        if (kind == edgebar::Mic)
        {
            // A gap of 400 or more starts a new gesture, and the stop at 100 is armed if that
            // gesture begins below it. From 98 a step of 5 gives 103 and is held at 100, as are
            // the events that follow closely. After a pause the level is already 100, so the stop
            // is off and 105 goes through.
            if (time - micWheelAt >= 400.0)
                micStopArmed = current < 99.99f;
            micWheelAt = time;
            if (micStopArmed && value > 100.0f && value > current)
                value = juce::jmax (100.0f, current);
        }
        // Scrolling up on an effect that is off turns it on, so the new level can be heard.
        // Scrolling down leaves the switch alone.
        if (steps > 0.0f && quick != nullptr && ! quick->isToggleOn (toggle))
            quick->setToggle (toggle, true);
        if (value != current)
            QuickActions::setParameterValue (processor.parameters, id, value);
    }
    else
        QuickActions::stepParameter (processor.parameters, id, steps);

    updateLevelChange (kind);
    if (flyoutCode == kind)
        refreshFlyout();
    else
        openFlyout (kind);
    repaint();
    return levelOf (kind) != current || isButtonOn (kind) != wasOn;
}

// Keeps one open record per run of adjustments. If the same kind is already open its oldValue
// stays, so scrolling 40, 45, 50, 55 ends as a single change from 40 to 55. Starting on a
// different kind closes the earlier record first.
void EdgeBar::beginLevelChange (int kind)
{
    if (levelChange.type == Level && levelChange.kind == kind)
        return;
    endLevelChange();
    levelChange = {};
    levelChange.type = Level;
    levelChange.kind = kind;
    levelChange.oldValue = levelChange.newValue = levelOf (kind);
    levelChange.onBefore = levelChange.onAfter = isButtonOn (kind);
    levelChangeAt = now();
}

void EdgeBar::updateLevelChange (int kind)
{
    if (levelChange.type != Level || levelChange.kind != kind)
        return;
    levelChange.newValue = levelOf (kind);
    levelChange.onAfter = isButtonOn (kind);
    levelChangeAt = now();
}

void EdgeBar::endLevelChange()
{
    if (levelChange.type != Level)
        return;
    Change change = levelChange;
    // Cleared before the flyout is touched, so a nested call to endLevelChange() finds nothing
    // open and returns.
    levelChange = {};
    change.newValue = levelOf (change.kind);
    change.onAfter = isButtonOn (change.kind);
    // A run that ends where it began, such as 40 to 45 and back, is dropped, and the earlier
    // lastChange stays available to undo.
    if (std::abs (change.newValue - change.oldValue) > 0.01f || change.onAfter != change.onBefore)
    {
        openFlyoutUnlessClosing (change.kind);
        lastChange = change;
        refreshFlyout();
    }
}

juce::String EdgeBar::changeTextFor (int kind) const
{
    // The running change takes precedence over the stored one. If it has no net effect the text is
    // empty instead of falling back to the older record, which would describe a change the user
    // isn't making now.
    if (levelChange.type == Level && levelChange.kind == kind)
    {
        Change c = levelChange;
        c.newValue = levelOf (kind);
        c.onAfter = isButtonOn (kind);
        if (std::abs (c.newValue - c.oldValue) > 0.01f || c.onAfter != c.onBefore)
            return describeChange (c);
        return {};
    }
    if (lastChange.type != None && lastChange.kind == kind)
        return describeChange (lastChange);
    return {};
}

// There is a single step of undo: the record is copied and cleared first, so the refresh at the
// end finds no change to offer, and undoing is not itself recorded.
void EdgeBar::undoLastChange()
{
    const Change change = lastChange;
    lastChange = {};
    auto* quick = processor.quickActions.get();
    const int toggle = edgebar::edgeBarToggleOf (change.kind);
    switch (change.type)
    {
        case Level:
            QuickActions::setParameterValue (processor.parameters, edgebar::edgeBarLevelParameter (change.kind), change.oldValue);
            // The level is written first and the switch is compared afterwards, so setToggle()
            // runs just when the switch still differs from its earlier state.
            if (toggle != edgebar::noToggle && quick != nullptr && quick->isToggleOn (toggle) != change.onBefore)
                quick->setToggle (toggle, change.onBefore);
            break;
        case Switch:
            if (toggle != edgebar::noToggle && quick != nullptr)
                quick->setToggle (toggle, change.onBefore);
            break;
        case Preset: restorePresetSnapshot (change.snapshot); break;
        case Speakers:
            if (onSetSpeakers != nullptr)
                onSetSpeakers (change.onBefore);
            break;
        case Talk:
            if (quick != nullptr)
                quick->setTalking (change.onBefore);
            break;
        default: break;
    }
    repaint();
    refreshFlyout();
}

// Takes the entry's own index, not its position in the list. Without an onApplyPreset handler
// nothing is recorded, as there would be nothing to undo.
void EdgeBar::choosePreset (int index)
{
    if (onApplyPreset == nullptr)
        return;
    endLevelChange();
    Change change;
    change.type = Preset;
    change.kind = edgebar::Preset;
    // Has to come before onApplyPreset(), as the sound being replaced can't be read afterwards.
    change.snapshot = capturePresetSnapshot();
    for (const auto& entry : presets)
        if (entry.index == index)
            change.presetName = entry.name;
    onApplyPreset (index);
    openFlyoutUnlessClosing (edgebar::Preset);
    lastChange = change;
    refreshFlyout();
    repaint();
}

EdgeBar::PresetSnapshot EdgeBar::capturePresetSnapshot() const
{
    PresetSnapshot s;
    const auto values = processor.capturePresetValues();
    for (int i = 0; i < values.size(); ++i)
        s.values.emplace_back (values.getName (i).toString(), (float) values.getValueAt (i));
    if (auto* studio = processor.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET))
        s.studioPreset = studio->load();
    const auto& state = processor.parameters.state;
    s.userPreset = state.getProperty ("userPreset").toString();
    s.onlineKey = state.getProperty ("onlinePreset").toString();
    s.onlineName = state.getProperty ("onlinePresetName").toString();
    const auto reference = state.getChildWithName (presetReferenceChild);
    // A missing child gives an invalid tree with no properties, so the loop doesn't run and the
    // snapshot simply holds an empty set.
    for (int i = 0; i < reference.getNumProperties(); ++i)
    {
        const auto name = reference.getPropertyName (i);
        s.reference.set (name, reference.getProperty (name));
    }
    return s;
}

void EdgeBar::restorePresetSnapshot (const PresetSnapshot& s)
{
    for (const auto& [id, value] : s.values)
        QuickActions::setParameterValue (processor.parameters, id, value);
    QuickActions::setParameterValue (processor.parameters, ParamIDs::STUDIO_PRESET, s.studioPreset);
    setUserPresetReference (processor, s.userPreset);
    // The online reference is put back when no user preset was in use, so of the two the user
    // preset wins.
    if (s.userPreset.isEmpty())
        setOnlinePresetReference (processor, s.onlineKey, s.onlineName);
    auto reference = processor.parameters.state.getOrCreateChildWithName (presetReferenceChild, nullptr);
    // Emptied first so that properties added since the snapshot don't survive. Done after the two
    // reference setters, so the captured properties have the last word.
    reference.removeAllProperties (nullptr);
    for (int i = 0; i < s.reference.size(); ++i)
        reference.setProperty (s.reference.getName (i), s.reference.getValueAt (i), nullptr);
    if (onPresetRestored != nullptr)
        onPresetRestored();
}

void EdgeBar::showContextMenu (juce::Point<int> point)
{
    closeFlyout();
    juce::PopupMenu menu;
    StudioIcons::addMenuItem (menu, 1, TRANS ("Open the full window"), 97);
    StudioIcons::addMenuItem (menu, 2, TRANS ("Customise the bar..."), 3);
    menu.addSeparator();
    StudioIcons::addMenuItem (menu, 3, TRANS ("Quit Mirel Studio"), 150);
    // The menu is asynchronous and can outlive the bar, so the callback holds a SafePointer that
    // turns null when the bar is deleted. Dismissing the menu gives 0, which contextMenuChosen()
    // ignores.
    juce::Component::SafePointer<EdgeBar> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ point.x, point.y, 1, 1 }),
                        [safe] (int result) {
                            if (safe != nullptr)
                                safe->contextMenuChosen (result);
                        });
}

void EdgeBar::contextMenuChosen (int result)
{
    auto call = [] (const std::function<void()>& f) {
        if (f != nullptr)
            f();
    };
    if (result == 1)
        call (onOpenFullWindow);
    else if (result == 2)
        call (onCustomise);
    else if (result == 3)
        call (onQuit);
}
