#include "takes/editor/ui/TakeEditor.h"
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/CompClips.h"
#include "takes/analysis/CleanupJob.h"
#include "takes/analysis/EditedVocalRender.h"
#include "takes/analysis/NoteSplits.h"
#include "takes/analysis/OfflineChainSettings.h"
#include "takes/analysis/PitchAnalysisFiles.h"
#include "takes/editor/ui/TakeVoicePanel.h"

struct TakeEditor::PitchReading
{
    std::shared_ptr<const pitchanalysis::Result> result;
    juce::String error;
    OfflineChainSettings settings;
    std::shared_ptr<const timestretch::Beats> beats;
    std::vector<TakeEdit::Comp> comps;
};

//==============================================================================
void TakeEditor::startPitchReading()
{
    if (pitchResult != nullptr || pitchReading)
        return;
    if (! hasDryVoice())
    {
        setPitchStatus ({ takeFiles.hasLines() ? TRANS ("This take has no Vocal (dry).wav: notes can only be fixed on takes "
                                                        "recorded with Audio Rec [4] (all four files, the default).")
                                               : TRANS ("This take has only the Mix: notes can only be fixed on takes "
                                                        "recorded with Audio Rec [4] (all four files, the default)."),
                          -1.0f, true });
        return;
    }
    pitchReading = true;
    setPitchStatus ({ TRANS ("Reading the pitch of the dry voice..."), 0.0f, false });
    const auto folder = document.folder();
    const auto doc = edit().deepCopy();
    const auto cancel = pitchCancel;
    const Delivery deliver (*this);
    renderPool->post ([folder, doc, cancel, deliver] (mirel::platform::JobQueue::Control& control) {
        auto reading = std::make_shared<PitchReading>();
        auto result = std::make_shared<pitchanalysis::Result>();
        try
        {
            const auto source = renderComp (folder, doc, reading->error);
            if (source != juce::File())
                *result = pitchanalysis::analysePitchJob (folder, source, reading->error, [&] (int) {
                    return cancel->load() || control.cancelled.load();
                });
            reading->settings = readOfflineChainSettings (folder, doc);
            reading->beats = std::make_shared<timestretch::Beats> (timestretch::analyseBeats (folder));
        }
        catch (const std::bad_alloc&)
        {
            *result = {};
            reading->error = damagedTakeFileText (folder.getChildFile ("Vocal (dry).wav"));
        }
        reading->result = result;
        reading->comps = doc.comps;
        deliver ([reading] (TakeEditor& e) { e.pitchRead (*reading); });
    });
}

void TakeEditor::pitchRead (const PitchReading& reading)
{
    pitchReading = false;
    analysedComps = reading.comps;
    beats = reading.beats != nullptr && reading.beats->times.size() >= 4 && reading.beats->period > 0.0 ? reading.beats
                                                                                                       : nullptr;
    if (reading.result == nullptr || reading.result->sampleRate <= 0.0)
    {
        pitchError = reading.error.isNotEmpty() ? reading.error : juce::String (NEEDS_TRANS ("Can't read the pitch of this take"));
        setPitchStatus ({ TRANS (pitchError), -1.0f, true });
        return;
    }
    pitchError = {};
    pitchResult = reading.result;
    const auto before = edit();
    edit().pruneNoteEdits (pitchanalysis::applyNoteSplitsAndMerges (*pitchResult, edit()));
    if (! edit().sameAs (before))
        editsChanged();
    pitchViewState.analysis = pitchResult;
    pitchViewState.key = reading.settings.key;
    pitchViewState.keyLabel = reading.settings.keyLabel;
    pitchViewState.tuneActive = reading.settings.tuneActive;
    setPitchStatus ({});
    pitchPanel->setAnalysis (pitchResult, pitchViewState.key, pitchViewState.keyLabel, pitchViewState.tuneActive);
}

//==============================================================================
void TakeEditor::updateVoiceRender()
{
    if (! hasDryVoice())
        return;
    if (pitchResult != nullptr && ! pitchReading && voicerender::compsDiffer (currentEdit().comps, analysedComps))
    {
        pitchResult = nullptr;
        startPitchReading();
    }
    const auto key = currentRenderKey();
    const bool due = renderNow || userPaused();
    switch (voicerender::nextStep (key, renderKeys(), due, takeAudio != nullptr, takeFiles.vocalEdited))
    {
        case voicerender::Step::start: startRender (key); break;
        case voicerender::Step::backToRecorded: backToRecordedVocal(); break;
        case voicerender::Step::dropRunning:
            renderCancel->store (true);
            renderingKey = {};
            if (playWhenRendered)
            {
                playWhenRendered = false;
                processor.takePlayer.play();
            }
            break;
        case voicerender::Step::nothing: break;
    }
    if (mode == voiceMode || (mode == pitchMode && pitchResult != nullptr))
    {
        const auto line = voicerender::statusLine (mode == pitchMode, key, renderKeys(), renderError,
                                                   renderProgress->load(), takeFiles.vocalEdited);
        if (mode == pitchMode)
            setPitchStatus (line);
        else
            setVoiceStatus ({ line.text, -1.0f, line.error });
    }
}

void TakeEditor::startRender (const juce::String& key)
{
    renderCancel->store (true);
    renderCancel = std::make_shared<std::atomic<bool>> (false);
    renderProgress = std::make_shared<std::atomic<float>> (0.0f);
    renderingKey = key;
    renderNow = false;
    renderError = {};
    const auto folder = document.folder();
    const auto next = edit().deepCopy();
    const auto previous = renderedEdit.deepCopy();
    const auto cancel = renderCancel;
    const auto shown = renderProgress;
    const Delivery deliver (*this);
    renderPool->post ([folder, next, previous, key, cancel, shown, deliver] (mirel::platform::JobQueue::Control& control) {
        juce::String error;
        bool ok = false;
        try
        {
            ok = editedvocal::renderEditedVocalJob (
                folder, previous, next, error, [&] { return cancel->load() || control.cancelled.load(); },
                [&] (double f) { shown->store ((float) f); });
        }
        catch (const std::bad_alloc&)
        {
            error = damagedTakeFileText (folder.getChildFile ("Vocal (dry).wav"));
        }
        if (cancel->load())
            return;
        deliver ([folder, next, key, ok, error] (TakeEditor& e) { e.renderTakenOver (folder, next, key, ok, error); });
    });
}

void TakeEditor::renderTakenOver (const juce::File& folder, const TakeEdit& rendered, const juce::String& key, bool ok,
                                  const juce::String& error)
{
    if (key != renderingKey)
        return;
    renderingKey = {};
    if (ok)
    {
        renderedKey = key;
        renderedEdit = rendered;
        setTakeFiles (resolveTakeFilesWithEdits (folder, rendered));
        refreshVoicePanel();
        return;
    }
    failedKey = key;
    renderError = error;
    if (playWhenRendered)
    {
        playWhenRendered = false;
        processor.takePlayer.play();
    }
}

void TakeEditor::backToRecordedVocal()
{
    renderCancel->store (true);
    const bool reload = renderedKey.isNotEmpty() || takeFiles.vocalEdited;
    renderingKey = {};
    renderedKey = {};
    renderedEdit = {};
    renderNow = false;
    if (reload)
    {
        setTakeFiles (resolveTakeFilesWithEdits (document.folder(), edit()));
    }
    else if (playWhenRendered)
    {
        // The preview already has the recorded vocal.
        playWhenRendered = false;
        processor.takePlayer.play();
    }
}

//==============================================================================
void TakeEditor::setPitchStatus (const voicerender::StatusLine& line)
{
    pitchViewState.status = line;
    pitchPanel->setStatus (line.text, line.progress, line.error);
}

void TakeEditor::setVoiceStatus (const voicerender::StatusLine& line)
{
    if (takeVoicePanel != nullptr)
        takeVoicePanel->setStatus (line.text, line.error);
    auto& shown = voicePanelState.status;
    if (shown.text == line.text && shown.error == line.error)
        return;
    shown = { line.text, -1.0f, line.error };
    voiceStatusLabel.setText (line.text, juce::dontSendNotification);
    voiceStatusLabel.setColour (juce::Label::textColourId,
                                line.error ? lookAndFeel.palette.accentRed : lookAndFeel.palette.textPrimary);
}

void TakeEditor::refreshVoicePanel()
{
    auto& panel = voicePanelState;
    panel.chain = edit().chain;
    panel.recordingParams = recordedParams;
    panel.notesFixedByHand = ! edit().noteEdits.empty();
    panel.hasDryVoice = hasDryVoice();
    panel.cleanup = edit().cleanup;
    panel.report = {};
    const auto settings = CleanupSettings::fromVar (edit().cleanup);
    if (settings.anyOn())
    {
        const auto folder = document.folder();
        const auto source = edit().comps.empty() ? juce::File() : folder.getChildFile ("analysis/Vocal (comp).wav");
        CleanupStats stats;
        if (readCleanCache (folder, settings, stats, source))
            panel.report = voicerender::cleanupReport (settings, stats);
    }
    if (auto* view = takeVoicePanel.get())
    {
        view->chain = panel.chain;
        view->recordingParams = panel.recordingParams;
        view->notesFixedByHand = panel.notesFixedByHand;
        view->hasDryVoice = panel.hasDryVoice;
        view->refreshControls();
        view->setCleanup (panel.cleanup, panel.report);
    }
    modeChildren[1].repaint();
}
