/*
 * Keeps the global shortcuts in step with the active scene and turns a key press into an engine
 * action, a toast or log entry, and a change message for the views. updateStageHotkeys covers both
 * groups, since it runs updateEffectsHotkey first. The shortcut objects exist only while the scene
 * needs them. State shared with the engine is read and changed under the engine's own locks, each
 * held only for its block; texts and messages are made after release.
 */
#include "ui/live/LiveContext.h"

#include "GlobalHotkeys.h"
#include "camera/AmbientState.h"
#include "camera/StageLayout.h"
#include "ui/StudioToast.h"

#include <mutex>

namespace mrlive
{
namespace
{
constexpr int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
constexpr int ctrlAltShift = ctrlAlt | juce::ModifierKeys::shiftModifier;
constexpr size_t maxLogEntries = 6;

juce::KeyPress effectsKey() { return juce::KeyPress ('F', juce::ModifierKeys (ctrlAlt), 0); }

bool hasEffects (const mrcam::SceneSettings& scene)
{
    return ! mrcam::activeAmbientEffects (scene).empty() || scene.spectrum.enabled;
}
} // namespace

void LiveContext::updateEffectsHotkey()
{
    const bool wanted = hasEffects (activeSceneRef());
    // Only a change of the answer goes on, so a failed registration is not tried again until the
    // effects have been off once.
    if (wanted == effectsHotkeyOn)
        return;
    effectsHotkeyOn = wanted;
    if (! wanted)
    {
        // effectsHotkeyFailed keeps its last value here, so it has a meaning only while
        // effectsHotkeyOn is true.
        effectsHotkey.reset();
        return;
    }
    effectsHotkey = std::make_unique<GlobalHotkeys>();
    // Set before the key is registered, so that no press can arrive without a handler.
    effectsHotkey->onHotkey = [this] (int) { onEffectsHotkey(); };
    effectsHotkeyFailed = ! effectsHotkey->registerHotkey (1, effectsKey());
}

void LiveContext::updateStageHotkeys()
{
    updateEffectsHotkey();

    // Kept while the mode stays: a key another program holds is not asked for again until then.
    const bool wanted = activeSceneRef().mode == 1;
    if (wanted == stageHotkeysOn)
        return;
    stageHotkeysOn = wanted;
    if (! wanted)
    {
        stageHotkeys.reset();
        return;
    }
    stageHotkeys = std::make_unique<GlobalHotkeys>();
    // Slots are registered below as i + 1, and the gift size is slot - 1: Q is slot 1 and size 0
    // (small), E is slot 3 and size 2 (large). A key press carries no viewer name.
    stageHotkeys->onHotkey = [this] (int slot) { sendStageGift (slot - 1, {}); };
    const juce::juce_wchar keys[] = { 'Q', 'W', 'E' };
    for (int i = 0; i < 3; ++i)
        stageHotkeyFailed[(size_t) i] =
            ! stageHotkeys->registerHotkey (i + 1, juce::KeyPress ((int) keys[i], juce::ModifierKeys (ctrlAltShift), 0));
}

void LiveContext::onEffectsHotkey()
{
    bool hidden = false;
    {
        auto& ambient = engine->ambient();
        const std::lock_guard lock (ambient.mutex);
        ambient.hidden = ! ambient.hidden;
        // Copied out so that the toast can be chosen after the lock is released. The flag lives in
        // the engine's ambient state, not in the scene, so this marks nothing unsaved.
        hidden = ambient.hidden;
    }
    const auto key = hotkeyDisplayText (effectsKey());
    if (hidden)
        showToast (StudioToast::notice, TRANS ("Effects hidden"), TRANS ("Press %k to show them again.").replace ("%k", key));
    else
        showToast (StudioToast::notice, TRANS ("Effects shown"), TRANS ("Press %k to hide them.").replace ("%k", key));
    sendChangeMessage();
}

void LiveContext::sendStageGift (int size, const juce::String& viewer)
{
    const auto& scene = activeSceneRef();
    if (scene.mode != 1)
        return;

    int rule = 0;
    {
        // The rules of the scene the engine shows.
        const std::lock_guard lock (engine->stageLock());
        const auto& settings = engine->stage().settings;
        rule = size <= 0 ? settings.giftSmall : size == 1 ? settings.giftMedium : settings.giftLarge;
    }
    const auto name = viewer.trim();
    // Runs with the stage lock released; rule was copied out for this.
    const auto outcome = engine->stageSeatEvent (rule, name);

    StageLogEntry entry;
    entry.size = size;
    entry.viewer = name;
    entry.tookEffect = ! outcome.noFreeSeat;
    // Tested first, because the seat index counts only when the event found room. A negative index
    // then means an event for the whole hall.
    if (outcome.noFreeSeat)
        entry.text = TRANS ("No free seat: the hall cheers instead");
    else if (outcome.seatIndex < 0)
        entry.text = outcome.kind == 3 ? TRANS ("Confetti over the stage") : TRANS ("The whole hall cheers");
    else
    {
        const auto& seats = mrcam::defaultStageLayout (scene.landscape != 0).seats;
        const auto seatName = (size_t) outcome.seatIndex < seats.size() ? seats[(size_t) outcome.seatIndex].name : juce::String();
        entry.text = (outcome.kind == 2 ? TRANS ("VIP in seat %s") : TRANS ("Took seat %s")).replace ("%s", seatName);
    }

    // Inserting at the front and cutting at the end drops the oldest entry when a seventh arrives.
    stageLog.insert (stageLog.begin(), std::move (entry));
    if (stageLog.size() > maxLogEntries)
        stageLog.resize (maxLogEntries);
    sendChangeMessage();
}

void LiveContext::resetStage()
{
    {
        const std::lock_guard lock (engine->stageLock());
        auto& stage = engine->stage();
        auto& audience = stage.audience;
        for (auto& seat : audience.seats)
            if (seat.guest)
                seat.reset();
        // Read before the line below overwrites it: a fill of 0.4 is kept, a negative one becomes
        // 0.7.
        const float fill = audience.lastOccupancy >= 0.0f ? audience.lastOccupancy : 0.7f;
        // Not applied yet: the crowd is drawn anew even at the same fill.
        audience.lastOccupancy = -1.0f;
        audience.configure (stage.landscape, fill);
    }
    stageLog.clear();
    sendChangeMessage();
}
} // namespace mrlive
