/*
 * Turns slot numbers from hotkeys into switch flips, Talk, recording, stop all or pad sounds, and
 * gives the panels helpers to set and step parameters. Talk keeps its whole state in two
 * properties of the processor's state tree: they are written when it starts and read back when it
 * ends. A value that no longer matches what Talk set counts as changed by the user and is left as
 * it is. A one-second timer drops long finished previews, and a change in the library loads pad
 * sounds that have become available.
 */
#include "quick/QuickActions.h"
#include "platform/NumberText.h"

#include "LifecycleTrace.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "sfx/PkLibrary.h"

namespace
{
// A comma list of switch names. Its presence alone, even with an empty text, means that Talk is
// on.
const char* const talkRestoreProperty = "talkRestore";
// Either "mute" or the old and the lowered volume joined by "|"; absent when Talk left the music
// alone.
const char* const talkMusicProperty = "talkMusic";
constexpr float talkVolume = 15.0f;

// Music and Mic end in the null case because they are mute flags in processor.controls, not
// parameters.
const char* toggleParameter (int kind)
{
    switch (kind)
    {
        case QuickActions::Tune: return ParamIDs::TUNE_ON;
        case QuickActions::Reverb: return ParamIDs::REVERB_ON;
        case QuickActions::Harmony: return ParamIDs::HARMONY_ON;
        case QuickActions::Echo: return ParamIDs::ECHO_ON;
        default: return nullptr;
    }
}

// The switches Talk turns off, in the order their names are stored.
constexpr int talkSwitches[] = { QuickActions::Tune, QuickActions::Reverb, QuickActions::Echo, QuickActions::Harmony };
} // namespace

QuickActions::QuickActions (LarimonAudioProcessor& p, SfxEngine& sfxEngine)
    : processor (p), sfx (sfxEngine), library (sharedPkLibrary())
{
    alive = std::make_shared<bool> (true);
    hotkeys.onHotkey = [this] (int slot) { performSlot (slot); };
    library->addChangeListener (this);
    // Must run before registerHotkeys(), since it fills in the keys to register.
    load();
    registerHotkeys();
    startTimer (1000);
    lifecycle::note ("QuickActions made");
}

QuickActions::~QuickActions()
{
    stopTimer();
    // The library is shared and can outlive this object, so it must not keep a pointer to it.
    library->removeChangeListener (this);
    for (int slot = 0; slot < firstPadSlot + maxPads; ++slot)
        hotkeys.unregisterHotkey (slot);
    alive.reset();
    lifecycle::note ("QuickActions deleted");
}

// A ValueTree is a handle to shared data, so writes through the returned copy reach the
// processor's own tree. It is fetched anew on each call, which also picks up a tree that was
// swapped in meanwhile.
juce::ValueTree QuickActions::state() const
{
    return processor.parameters.state;
}

void QuickActions::postChange()
{
    sendChangeMessage(); // posted only while someone listens
}

void QuickActions::saveAndNotify()
{
    save();
    postChange();
}

// The two mute flags are inverted, so "on" means audible for Music and Mic. A kind without a
// parameter reads as off.
bool QuickActions::isToggleOn (int kind) const
{
    if (kind == Music)
        return ! processor.controls.musicMuted.load();
    if (kind == Mic)
        return ! processor.controls.micMuted.load();
    const char* id = toggleParameter (kind);
    auto* value = id != nullptr ? processor.parameters.getRawParameterValue (id) : nullptr;
    return value != nullptr && value->load() > 0.5f;
}

void QuickActions::setToggle (int kind, bool on)
{
    if (kind == Music)
        processor.controls.musicMuted.store (! on);
    else if (kind == Mic)
        processor.controls.micMuted.store (! on);
    else if (const char* id = toggleParameter (kind))
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    postChange();
}

// Talk stores these names in the state tree, so renaming one makes a stored list lose that switch.
// Music and Mic have no name here; Talk handles the music separately and does not touch the
// microphone.
juce::String QuickActions::toggleName (int kind)
{
    switch (kind)
    {
        case Tune: return "tune";
        case Reverb: return "reverb";
        case Harmony: return "harmony";
        case Echo: return "echo";
        default: return {};
    }
}

bool QuickActions::isTalking() const
{
    return state().hasProperty (talkRestoreProperty);
}

// Tells whether Talk still holds a kind, that is, whether it changed it and the value is still as
// Talk left it. savedVolume is written only when this returns true for a lowered music volume.
bool QuickActions::isHeldByTalk (int kind, float* savedVolume) const
{
    if (! isTalking())
        return false;
    const auto tree = state();
    if (kind == Music)
    {
        const auto music = tree.getProperty (talkMusicProperty).toString();
        if (music == "mute")
            return processor.controls.musicMuted.load();
        if (! music.containsChar ('|') || processor.controls.musicMuted.load())
            return false;
        const auto saved = (float) mirel::platform::doubleFromText (music.upToFirstOccurrenceOf ("|", false, false));
        const auto set = (float) mirel::platform::doubleFromText (music.fromFirstOccurrenceOf ("|", false, false));
        auto* volume = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_VOLUME);
        // Half a unit of tolerance absorbs rounding and snapping: with 15 set, 15.4 still counts
        // as held, while 16 means the volume was moved and must not be overwritten.
        if (volume == nullptr || std::abs (volume->load() - set) > 0.5f)
            return false;
        if (savedVolume != nullptr)
            *savedVolume = saved;
        return true;
    }
    // A switch that is on again was turned back on during Talk, so there is nothing left to
    // restore.
    if (kind < Mic || kind > Echo || isToggleOn (kind))
        return false;
    const auto name = toggleName (kind);
    if (name.isEmpty())
        return false;
    juce::StringArray held;
    held.addTokens (tree.getProperty (talkRestoreProperty).toString(), ",", "");
    return held.contains (name);
}

void QuickActions::setTalking (bool on)
{
    if (on == isTalking())
        return;
    auto tree = state();
    auto& controls = processor.controls;

    if (on)
    {
        juce::StringArray names;
        for (int kind : talkSwitches)
            if (isToggleOn (kind))
                names.add (toggleName (kind));
        // Stored before the first switch goes off, so isTalking() is already true for whoever
        // reacts to the parameter changes. It is set even when no switch was on, because the
        // property is also the Talk flag.
        tree.setProperty (talkRestoreProperty, names.joinIntoString (","), nullptr);
        for (int kind : talkSwitches)
            if (names.contains (toggleName (kind)))
                setToggle (kind, false);
        // Clears any leftover, so that music which is already muted or set to Leave is not taken
        // as held later.
        tree.removeProperty (talkMusicProperty, nullptr);

        if (! controls.musicMuted.load())
        {
            if (talkMusic == TurnDown)
            {
                auto* volume = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_VOLUME);
                // Music at or below the Talk level is left alone, so Talk never raises it. From 80
                // the property keeps 80 and 15, and the volume goes to 15.
                if (volume != nullptr && volume->load() > talkVolume)
                {
                    tree.setProperty (talkMusicProperty, juce::String (volume->load()) + "|" + juce::String (talkVolume),
                                      nullptr);
                    setParameterValue (processor.parameters, ParamIDs::MUSIC_VOLUME, talkVolume);
                }
            }
            else if (talkMusic == Mute)
            {
                tree.setProperty (talkMusicProperty, "mute", nullptr);
                controls.musicMuted.store (true);
                postChange();
            }
        }
        postChange();
        return;
    }

    // The music answers are taken before the properties go, because isHeldByTalk() and the mute
    // test read them.
    float saved = 0.0f;
    const bool musicHeld = isHeldByTalk (Music, &saved);
    const bool wasMuted = tree.getProperty (talkMusicProperty).toString() == "mute";
    for (int kind : talkSwitches)
        if (isHeldByTalk (kind))
            setToggle (kind, true);
    tree.removeProperty (talkRestoreProperty, nullptr);
    tree.removeProperty (talkMusicProperty, nullptr);
    if (musicHeld)
    {
        if (wasMuted)
            setToggle (Music, true);
        else
            setParameterValue (processor.parameters, ParamIDs::MUSIC_VOLUME, saved);
    }
    postChange();
}

// Ends Talk without turning its switches back on; only music that is still held gets its mute or
// volume undone.
void QuickActions::cancelTalk()
{
    if (! isTalking())
        return;
    auto tree = state();
    float saved = 0.0f;
    const bool musicHeld = isHeldByTalk (Music, &saved);
    const bool wasMuted = tree.getProperty (talkMusicProperty).toString() == "mute";
    tree.removeProperty (talkRestoreProperty, nullptr);
    tree.removeProperty (talkMusicProperty, nullptr);
    if (musicHeld)
    {
        if (wasMuted)
        {
            processor.controls.musicMuted.store (false);
            postChange();
        }
        else
        {
            setParameterValue (processor.parameters, ParamIDs::MUSIC_VOLUME, saved);
        }
    }
    postChange();
}

// Slots 0 to 5 are the Toggle kinds themselves and pads start at 10, so slot 12 triggers pad 2.
// Slot 6 does nothing.
void QuickActions::performSlot (int slot)
{
    if (slot >= Music && slot <= Echo)
        setToggle (slot, ! isToggleOn (slot));
    else if (slot == talkSlot)
        setTalking (! isTalking());
    else if (slot == recordSlot)
    {
        if (onRecord)
            onRecord();
    }
    else if (slot == stopAllSlot)
        sfx.stopAll();
    else if (slot >= firstPadSlot)
        triggerPad (slot - firstPadSlot);
}

void QuickActions::setParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // The gesture pair lets the host treat the change as one complete edit, for example when it
    // records automation.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter->endChangeGesture();
}

float QuickActions::stepParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float delta)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    const float current = parameter->convertFrom0to1 (parameter->getValue());
    // Rounding makes steps land on whole numbers: 49.6 plus 1 gives 51. At a limit the value does
    // not change, and no gesture is sent.
    const float next = juce::jlimit (range.start, range.end, std::round (current + delta));
    if (next != current)
        setParameterValue (state, id, next);
    return next;
}

float QuickActions::wheelSteps (float wheelDelta, bool fine)
{
    if (std::abs (wheelDelta) <= 0.0001f)
        return 0.0f;
    const float steps = wheelDelta * (fine ? 4.0f : 18.0f);
    // A small movement still counts as one full step: 0.02 gives 0.36 and becomes 1, while 0.12
    // gives 2.16 and becomes 2.
    if (std::abs (steps) < 1.0f)
        return wheelDelta > 0.0f ? 1.0f : -1.0f;
    return std::round (steps);
}

void QuickActions::timerCallback()
{
    for (int i = 0; i < numPreviewSlots; ++i)
    {
        const int slot = firstPreviewSlot + i;
        const auto sample = sfx.getSample (slot);
        if (sample == nullptr || sfx.getSlotProgress (slot) >= 0.0f)
            continue;
        // Short previews stay loaded; only those over 20 seconds are dropped, which is more than
        // 960000 samples at 48 kHz. The id is cleared too, so that it does not name an emptied
        // slot.
        if ((double) sample->buffer.getNumSamples() > sample->sampleRate * 20.0)
        {
            sfx.setSample (slot, nullptr);
            previewIds[(size_t) i].clear();
        }
    }
    sfx.releaseParkedSamples();
}

void QuickActions::changeListenerCallback (juce::ChangeBroadcaster*)
{
    bool started = false;
    for (int i = 0; i < (int) pads.size(); ++i)
    {
        const auto& source = pads[(size_t) i].source;
        // Only pads still without a sample are tried, so loaded ones are not loaded again. The id
        // follows the four characters of "lib:".
        if (samples[(size_t) i] == nullptr && source.startsWith ("lib:")
            && library->isAvailable (source.substring (4)))
        {
            loadPadSample (i);
            started = true;
        }
    }
    if (started)
        publishSamples();
    postChange();
}
