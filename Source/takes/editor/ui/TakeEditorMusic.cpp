// The take editor's song colour and backing music: the master panel and the backing re-render.

#include "takes/editor/ui/TakeEditor.h"

#include "PluginProcessor.h"
#include "I18n.h"
#include "takes/MusicEdit.h"
#include "takes/TakeMixer.h"
#include "takes/editor/ColourLoudnessKey.h"
#include "takes/editor/ui/MasterPanel.h"
#include "takes/export/MasterColour.h"

namespace
{
bool hasColour (const juce::var& master)
{
    // Both a preset and an amount are needed: a preset with an amount of 0 counts as no colour,
    // and so does preset 0 with some amount.
    const auto colour = parseMasterColour (master);
    return colour.preset != 0 && colour.amount > 0.0f;
}
} // namespace

void TakeEditor::createMasterPanel()
{
    masterPanel = std::make_unique<MasterPanel> (lookAndFeel, processor);
    // The panel calls this before it reports a new value, so that the undo step holds the settings
    // from before the change.
    masterPanel->onBeforeChange = [this] { pushUndo(); };
    masterPanel->onMasterChanged = [this] (const juce::var& value) {
        document.setMaster (value);
        editsChanged();
    };
    masterPanel->onMusicChanged = [this] (const juce::var& value) {
        document.setMusic (value);
        editsChanged();
    };
    panelScrollers[1].setViewedComponent (masterPanel.get(), false);
    // An empty backingKey stands for the original backing. If the take already resolves to an
    // edited backing, the current settings are taken as the ones it was rendered from, so it is
    // not rendered again on opening.
    backingKey = takeFiles.backingEdited ? makeMusicKey (edit().music) : juce::String();
    backingStatus = backingStatusText (takeFiles.folder, edit().music);
    refreshMasterPanel();
}

void TakeEditor::refreshMasterPanel()
{
    if (masterPanel != nullptr)
        masterPanel->setSettings (edit().master, edit().music, takeFiles.hasLines());
}

juce::String TakeEditor::currentMusicKey() const
{
    // Without separate lines there is no backing to render, and the empty key says that no music
    // edit is wanted.
    return fileFacts.hasLines ? makeMusicKey (document.edit().music) : juce::String();
}

bool TakeEditor::needsBackingRender() const
{
    return backingrender::needsRender (currentMusicKey(), backingKeys(), fileFacts.hasLines);
}

bool TakeEditor::userPaused() const
{
    // mouseButtonHeld, when set, stands in for the real mouse state.
    const bool held = mouseButtonHeld ? mouseButtonHeld() : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    // Heavy work waits until the last edit is at least 450 old on the clock of now(), with no drag
    // under way and no button held. After an edit at 1000, a pause can begin at 1450.
    return now() - document.lastEditTime() >= 450.0 && dragZone == 0 && ! held;
}

void TakeEditor::playIfRendered()
{
    // A play request held back for a render is used once: the flag is cleared before playback
    // starts, so a later render does not start it again.
    if (! playWhenRendered || needsRender())
        return;
    playWhenRendered = false;
    processor.takePlayer.play();
}

void TakeEditor::backToOriginalBacking()
{
    backingCancel->store (true);
    // The old job still holds the old flag, which stays raised. Lowering that same flag for the
    // next job could let the old one carry on, so a new flag is made instead.
    backingCancel = std::make_shared<std::atomic<bool>> (false);
    backingRenderingKey = {};
    backingKey = {};
    backingStatus = {};
    backingError = {};
    // The files are resolved again because the mix has to stop using the rendered backing.
    setTakeFiles (resolveTakeFilesWithEdits (takeFiles.folder, edit()));
}

void TakeEditor::updateColourAndMusic()
{
    using backingrender::Step;
    const auto key = currentMusicKey();
    const bool lines = takeFiles.hasLines();
    const bool paused = userPaused();
    // At most one step is taken per call, chosen by comparing the wanted key with those of the
    // renders so far and by whether the user has paused.
    switch (backingrender::nextStep (key, backingKeys(), lines, paused, takeAudio != nullptr))
    {
        case Step::nothing: break;
        case Step::backToBacking: backToOriginalBacking(); break;
        case Step::dropRunning:
            backingCancel->store (true);
            backingCancel = std::make_shared<std::atomic<bool>> (false);
            backingRenderingKey = {};
            // Going back to settings that are already rendered can leave nothing to wait for, so a
            // held-back play is tried here.
            playIfRendered();
            break;
        case Step::start:
        {
            backingCancel->store (true);
            backingCancel = std::make_shared<std::atomic<bool>> (false);
            backingError = {};
            backingRenderingKey = key;
            const auto folder = takeFiles.folder;
            // A juce::var shares its object when copied, so the job gets a clone that later edits
            // cannot change while it renders.
            const auto music = edit().music.clone();
            const auto cancel = backingCancel;
            const Delivery deliver (*this);
            musicPool->post ([folder, music, key, cancel, deliver] (mirel::platform::JobQueue::Control& control) {
                juce::String error;
                bool ok = false;
                try
                {
                    // The render stops for either flag: the editor's own, or the queue's when the
                    // job itself is cancelled.
                    ok = renderBackingEdit (folder, music, error,
                                            [&] { return cancel->load() || control.cancelled.load(); });
                }
                catch (const std::bad_alloc&)
                {
                    // Running out of memory is reported as a damaged backing file. ok stays false,
                    // so it goes through the normal failure path.
                    error = damagedTakeFileText (folder.getChildFile ("Backing.wav"));
                }
                if (cancel->load())
                    return;
                deliver ([key, ok, error, music] (TakeEditor& e) { e.backingRendered (key, ok, error, music); });
            });
            break;
        }
    }

    // Comes after the backing step because a colour is measured only when no render is pending.
    updateColour (paused);

    if (mode == masterMode && masterPanel != nullptr)
    {
        juce::String colourLine;
        if (hasColour (currentEdit().master))
        {
            // Also covers the time before a measurement starts, while the key has changed but the
            // user has not paused. In the line below, the minus sign is added as text and the
            // level negated, so -14 shows as a true minus sign followed by 14.
            if (measuringColourKey.isNotEmpty() || colourLoudnessKey() != measuredColourKey)
                colourLine = TRANS ("Measuring the loudness with this colour...");
            else if (currentEdit().normalize)
                colourLine = TRANS ("The preview and the export land on %1 LUFS")
                                 .replace ("%1", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"))
                                                     + juce::String ((int) std::lround (-currentEdit().targetLufs)));
            else
                colourLine = TRANS ("The preview and the export keep the mix's loudness (Even out the loudness is off)");
        }
        masterPanel->setColourStatus (colourLine);
        const auto line = backingrender::statusLine (key, backingKeys(), lines, backingError, backingStatus);
        masterPanel->setBackingStatus (line.text, line.error);
    }
}

void TakeEditor::backingRendered (const juce::String& key, bool ok, const juce::String& error, const juce::var& renderedMusic)
{
    // Only the render still being waited for is accepted. A result already on its way when its job
    // was dropped or replaced no longer matches and is ignored.
    if (backingRenderingKey.isEmpty() || backingRenderingKey != key)
        return;
    backingRenderingKey = {};
    // Edited since, before the tick that would have dropped it: the next pause renders the new value.
    if (currentMusicKey() != key)
        return;
    if (! ok)
    {
        // The failed settings are remembered next to the error. Play is still tried, in case
        // nothing else needs rendering.
        backingFailedKey = key;
        backingError = error;
        playIfRendered();
        return;
    }
    backingKey = key;
    backingStatus = backingStatusText (takeFiles.folder, renderedMusic);
    setTakeFiles (resolveTakeFilesWithEdits (takeFiles.folder, edit()));
    refreshMasterPanel();
}

juce::String TakeEditor::colourLoudnessKey() const
{
    // The :: is needed because this method hides the free function of the same name.
    return ::colourLoudnessKey (takeAudioLoads, document.text(), takeFiles);
}

void TakeEditor::updateColour (bool paused)
{
    if (! hasColour (currentEdit().master))
    {
        // Without a colour, any measurement is stopped and both keys are forgotten, so choosing a
        // colour again measures afresh. The mix plan is pushed only if there was a trim to remove.
        colourCancel->store (true);
        measuringColourKey = {};
        measuredColourKey = {};
        if (loudnessTrimDb != 0.0f)
        {
            loudnessTrimDb = 0.0f;
            pushMixPlan();
        }
        return;
    }
    if (takeAudio == nullptr)
        return;
    const auto key = colourLoudnessKey();
    // Edited since the measurement started: it is no longer wanted.
    if (measuringColourKey.isNotEmpty() && key != measuringColourKey)
    {
        colourCancel->store (true);
        measuringColourKey = {};
    }
    // Measuring waits for a pause and for pending renders, and is skipped for a key already
    // measured or in progress.
    if (! paused || needsRender() || key == measuredColourKey || key == measuringColourKey)
        return;
    colourCancel->store (true);
    colourCancel = std::make_shared<std::atomic<bool>> (false);
    measuringColourKey = key;
    const auto files = takeFiles;
    const auto measured = edit().deepCopy();
    // The shared pointer keeps this audio alive for the job even if the editor loads other audio
    // meanwhile.
    const std::shared_ptr<const TakeAudio> audio = takeAudio;
    const auto cancel = colourCancel;
    const Delivery deliver (*this);
    musicPool->post ([files, measured, audio, key, cancel, deliver] (mirel::platform::JobQueue::Control& control) {
        float trimDb = 0.0f;
        juce::String error;
        const bool ok = measureColouredLoudness (files, measured, *audio, trimDb, error,
                                                 [&] { return cancel->load() || control.cancelled.load(); });
        if (cancel->load())
            return;
        deliver ([key, ok, trimDb] (TakeEditor& e) { e.colourMeasured (key, ok, trimDb); });
    });
}

void TakeEditor::colourMeasured (const juce::String& key, bool ok, float trimDb)
{
    if (measuringColourKey.isEmpty() || measuringColourKey != key)
        return;
    measuringColourKey = {};
    // A failure is remembered too: it is not tried again until the key changes.
    measuredColourKey = key;
    if (! ok)
        return;
    // Reached only on success; after a failure the previous trim stays in use.
    loudnessTrimDb = trimDb;
    pushMixPlan();
}
