/*
 * Runs the editor page for one recorded take: it changes the take's edits, plays the result
 * through the processor's shared player and saves it. An edit follows a fixed order: pushUndo(),
 * then the change to edit(), then editsChanged(), which refreshes the panels, gives the player a
 * new mix plan and tells the document when it was touched. Audio is read by a queued job, whose
 * result returns to the message thread through Delivery and ends in previewLoaded(). A 33 ms timer
 * does the rest: it stops playback at the end point, starts due renders and saves, and moves the
 * playheads.
 */
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/Files.h"
#include "services/JsonWriter.h"
#include "takes/SessionRecorder.h"
#include "takes/TakeMixer.h"
#include "takes/analysis/Beats.h"
#include "takes/editor/ui/MasterPanel.h"
#include "takes/editor/ui/TakeVoicePanel.h"
#include "takes/export/LameLibrary.h"
#include "takes/editor/ui/PitchEditorView.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"
#include "ui/OnAirStrip.h"
#include "ui/StudioToast.h"

#include <utility>

namespace
{
double editorSeconds (const TakePlayer& player)
{
    return player.hasTake() ? player.getPosition() : 0.0;
}
} // namespace

// Carries a job's result to the message thread. The target is copied, since this object may be
// gone when the message runs, and it is checked only there; if the editor has been deleted by
// then, the result is dropped.
void TakeEditor::Delivery::operator() (std::function<void (TakeEditor&)> result) const
{
    auto editor = target;
    juce::MessageManager::callAsync ([editor, result = std::move (result)] {
        if (auto* e = editor.getComponent())
            result (*e);
    });
}

//==============================================================================
TakeEditor::TakeEditor (LarimonAudioProcessor& p, ModernLookAndFeel& lf, const juce::File& takeFolder)
    : processor (p), lookAndFeel (lf), takeName (takeFolder.getFileName()), document (takeFolder)
{
    pool = std::make_unique<mirel::platform::JobQueue> ("Take Editor", 1);
    musicPool = std::make_unique<mirel::platform::JobQueue> ("Take Editor music", 1);
    renderPool = std::make_unique<mirel::platform::JobQueue> ("Take Editor render", 1);
    // The flags and progress values are shared pointers because jobs hold copies of them. A job
    // that outlives the editor can still read its flag and store its progress.
    for (auto* flag : { &cancelFlag, &exportCancel, &renderCancel, &pitchCancel, &musicCancel })
        *flag = std::make_shared<std::atomic<bool>> (false);
    progress = std::make_shared<std::atomic<float>> (0.0f);
    renderProgress = std::make_shared<std::atomic<float>> (0.0f);

    formatManager.registerBasicFormats();
    // The order counts: the file facts are read from takeFiles, and lineCount(), used below, reads
    // the facts.
    takeFiles = resolveTakeFilesWithEdits (takeFolder, edit());
    readFileFacts();
    if (takeFiles.vocalEdited)
    {
        // An edited vocal found on disk is taken as the render of the edits just loaded, so the
        // same edits don't ask for it again. The deep copy keeps later edits from changing this
        // record.
        renderedKey = makeRenderKey (edit());
        renderedEdit = edit().deepCopy();
    }
    // Format 0 is preselected only if the LAME library supplied its init function.
    exportFormat = lameLibrary().lame_init != nullptr ? 0 : 2;
    processor.takePlayer.unload();

    for (int i = 0; i < lineCount(); ++i)
    {
        auto thumb = std::make_unique<juce::AudioThumbnail> (samplesPerThumbnailLevel, formatManager, thumbnailCache);
        const auto file = takeFiles.lineFile (i);
        double rate = 0.0;
        // The checked reader: a header that lies about its length can't make the thumbnail allocate for it.
        if (auto reader = takeAudioFormats (file))
        {
            // The rate has to be read before release() hands the reader to the thumbnail. A file
            // that gives no reader still gets an empty thumbnail and a rate of 0, so both vectors
            // stay indexed by line.
            rate = reader->sampleRate;
            thumb->setReader (reader.release(), juce::FileInputSource (file, false).hashCode());
        }
        thumb->addChangeListener (this);
        thumbnails.push_back (std::move (thumb));
        thumbnailRates.push_back (rate);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto& s = lineGainSliders[(size_t) i];
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (-24.0, 12.0, 0.1);
        s.setDoubleClickReturnValue (true, 0.0);
        // Set silently, so showing the stored gain is neither an edit nor an undo step.
        s.setValue (edit().lineGainDb[(size_t) i], juce::dontSendNotification);
        s.setTooltip (TRANS ("Drag to turn this track up or down. Double-click: back to 0 dB"));
        // One undo step covers the whole drag; the flag keeps onValueChange from adding one per
        // move.
        s.onDragStart = [this, i] {
            gainDragging[(size_t) i] = true;
            pushUndo();
        };
        s.onDragEnd = [this, i] { gainDragging[(size_t) i] = false; };
        s.onValueChange = [this, i] {
            // A double-click or a key moves it without a drag: still one undo step.
            if (! gainDragging[(size_t) i])
                pushUndo();
            edit().lineGainDb[(size_t) i] = (float) lineGainSliders[(size_t) i].getValue();
            editsChanged();
        };
        addChildComponent (s);
    }

    RecordingsBrowser::setUpPreviewVolume (previewVolume, processor.takePlayer, [this] { repaint (layout.volume); });
    addAndMakeVisible (previewVolume);

    onAirStrip = std::make_unique<OnAirStrip> (processor, lf);
    // Added hidden; the timer shows the strip while the preview plays.
    addChildComponent (*onAirStrip);
    for (auto& c : modeChildren)
        addChildComponent (c);
    modeChildren[1].addAndMakeVisible (voiceStatusLabel);
    for (size_t i = 0; i < panelScrollers.size(); ++i)
    {
        auto& scroller = panelScrollers[i];
        scroller.setScrollBarsShown (true, false);
        scroller.setScrollBarThickness (10);
        // Child 0 belongs to the pitch view, so scroller i goes into child i + 1.
        modeChildren[i + 1].addAndMakeVisible (scroller);
    }
    voiceStatusLabel.setJustificationType (juce::Justification::centred);

    // The pitch view reaches the editor through these hooks. They capture this, so the view must
    // not outlive the editor that owns it.
    PitchEditorView::Callbacks hooks;
    hooks.takeLength = [this] { return takeLength(); };
    hooks.viewStart = [this] { return timeView.viewStart(); };
    hooks.visibleSeconds = [this] { return visibleSeconds(); };
    hooks.playPosition = [this] { return editorSeconds (processor.takePlayer); };
    hooks.zoomAt = [this] (double time, double factor) { zoomAt (time, factor); };
    hooks.setView = [this] (double start, double length) { setView (start, length); };
    hooks.seek = [this] (double time) { seekPreview (time); };
    hooks.pushUndo = [this] { pushUndo(); };
    hooks.editsChanged = [this] { editsChanged(); };
    hooks.backingThumbnail = [this] () -> juce::AudioThumbnail* {
        return fileFacts.hasLines && thumbnails.size() >= 2 ? thumbnails[1].get() : nullptr;
    };
    hooks.beats = [this] { return beats.get(); };
    pitchPanel = std::make_unique<PitchEditorView> (lf, edit(), std::move (hooks));
    modeChildren[0].addAndMakeVisible (*pitchPanel);
    createMasterPanel();
    createVoicePanel();

    recordedParams = timestretch::readRecordedParams (takeFolder);
    refreshVoicePanel();
    relayoutModal();
    setWantsKeyboardFocus (true);
    // This load doesn't resume, so previewLoaded() puts the playhead at the edit's in point.
    loadPreview (false);
    startTimer (33);
}

TakeEditor::~TakeEditor()
{
    stopTimer();
    // All flags are raised before the first wait, so jobs in the later queues can already be
    // winding down while an earlier queue is waited for.
    for (auto* flag : { &cancelFlag, &exportCancel, &renderCancel, &musicCancel, &pitchCancel })
        (*flag)->store (true);
    backingCancel->store (true);
    colourCancel->store (true);
    if (auto* box = regionBox.getComponent())
        box->dismiss();
    // A job still running after its wait ends on its own thread; it is never killed.
    pool->shutdown (shutdownWaitMs[0]);
    renderPool->shutdown (shutdownWaitMs[1]);
    musicPool->shutdown (shutdownWaitMs[2]);
    for (auto& t : thumbnails)
        t->removeChangeListener (this);
    // A page that took the player over since (the recordings list) keeps what it loaded.
    processor.takePlayer.unloadIfLatest (ownLoad);
    // The document goes away with the editor, so this is the last chance to save. If saving fails,
    // the edits are handed out as JSON text, which doesn't need the editor any more.
    if (! document.saveNow() && unsavedAtClose)
        unsavedAtClose (document.saveError(), takeName,
                        writeJson (edit().toVar(), JsonLayout::multiLine, 15, JsonLineEnd::crlf));
}

// Uses no editor state. The callbacks hold the name and the JSON by value, so the dialogs can stay
// open after the editor has closed.
void TakeEditor::offerCopyOfEdits (const juce::String& reason, const juce::String& takeName, const juce::String& json)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (TRANS ("Can't save your edits: %reason%").replace ("%reason%", reason))
                       .withMessage (TRANS ("Save a copy of them somewhere else? Put it in the take's folder as "
                                            "take.json to get them back."))
                       .withButton (TRANS ("Save a copy..."))
                       .withButton (TRANS ("Discard"));
    juce::AlertWindow::showAsync (options, [takeName, json] (int button) {
        // With two buttons the first answers 1 and the second 0, so any other answer than "Save a
        // copy..." discards the edits.
        if (button != 1)
            return;
        // Kept alive by its own callback until the user has chosen.
        auto chooser = std::make_shared<juce::FileChooser> (
            TRANS ("Save a copy"),
            juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (takeName + " take.json"),
            "*.json");
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [chooser, json] (const juce::FileChooser& fc) {
                                  const auto chosen = fc.getResult();
                                  // An empty File means the chooser was cancelled, and nothing is
                                  // reported then.
                                  if (chosen != juce::File() && ! mirel::platform::writeFileAtomically (chosen, json))
                                      StudioToast::show (StudioToast::failure, TRANS ("Save a copy"),
                                                         TRANS ("Can't write %path%").replace ("%path%", chosen.getFullPathName()),
                                                         5000, nullptr);
                              });
    });
}

//==============================================================================
double TakeEditor::now() const
{
    // The fallback counts milliseconds, so an assigned clock has to do the same: the document is
    // given these times both when edited and when asked whether a save is due.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

bool TakeEditor::isPreviewPlaying() const
{
    return processor.takePlayer.transport.isPlaying();
}

int TakeEditor::lineCount() const
{
    // The kind of the take files doubles as the number of lines; the constructor makes that many
    // thumbnails.
    return fileFacts.kind;
}

int TakeEditor::preferredHeight() const
{
    return TakeEditorLayout::preferredHeight (mode, lineCount());
}

juce::String TakeEditor::modeSizeKey (int m)
{
    switch (m)
    {
        case pitchMode: return "takeEditor.pitch";
        case voiceMode: return "takeEditor.voice";
        case masterMode: return "takeEditor.master";
        default: return "takeEditor.wave";
    }
}

// The width is the widest of the header, the tabs and the actions, measured from the translated
// labels, so a longer language raises the minimum. The height is the mode's preferred height less
// what its content can give up: the voice and master panels may shrink to 260 px, and the waveform
// gives up 90 px with two lines or 40 px otherwise.
std::pair<int, int> TakeEditor::minimumContentSize() const
{
    const auto w = [] (const juce::String& text) { return RecordingsBrowser::chipWidthFor (text); };
    const int header = w (TRANS ("Recordings")) + w (TRANS ("Clean noise")) + w (TRANS ("Auto tidy")) + w (TRANS ("Reset")) + 302;
    // The tabs share one width, so the widest label counts three times.
    const int tabs = 3 * juce::jmax (w (TRANS ("Voice (change preset)")), w (TRANS ("Pitch (fix notes)")), w (TRANS ("Waveform")))
                     + 90 + w (TRANS ("Song colour & music"));
    const int actions = w (TRANS ("Make a video")) + w (TRANS ("Export")) + 536;
    const int width = juce::jmax (header, tabs, actions, 638);
    const int h = preferredHeight();
    switch (mode)
    {
        case pitchMode: return { width, h - 210 };
        case voiceMode: return { juce::jmax (width, TakeVoicePanel::preferredWidth()), h - (TakeEditorLayout::voicePanelHeight - 260) };
        case masterMode: return { width, h - (TakeEditorLayout::masterPanelHeight - 260) };
        default: return { width, h - (lineCount() == 2 ? 90 : 40) };
    }
}

// A maximised modal, or one with a stored size, decides the size itself, and the editor only lays
// itself out again. Otherwise the editor sets its own size from the current mode.
void TakeEditor::relayoutModal()
{
    if (auto* modal = findParentComponentOfClass<StudioModal>())
        if (modal->isMaximised() || modal->storedContentSize().valid)
        {
            if (modal->isShowing())
                modal->updateLayout (false);
            modal->getCard().repaint();
            resized();
            return;
        }
    setSize (TakeEditorLayout::defaultWidth, preferredHeight());
}

void TakeEditor::setMode (int m)
{
    // Choosing the current mode again changes nothing, so it also keeps the selection.
    if (m == mode || m < waveformMode || m > masterMode)
        return;
    // Has to be set before relayoutModal(), whose preferredHeight() depends on it.
    mode = m;
    timeView.clearSelection();
    playSelectionOnly = false;
    hoverZone = 0;
    relayoutModal();
    // setSize() doesn't call resized() when the size stays the same, and the new mode needs its
    // layout in that case too.
    resized();
    if (mode == pitchMode)
    {
        startPitchReading();
        if (pitchPanel->isShowing())
            pitchPanel->grabKeyboardFocus();
    }
    repaint();
}

//==============================================================================
void TakeEditor::pushUndo()
{
    document.pushUndo();
}

// Restores the previous edits and then runs editsChanged(), so an undo is heard and saved like any
// other edit. With nothing to undo it returns early and the document isn't marked as touched.
void TakeEditor::undo()
{
    if (! document.undo())
        return;
    syncLineGainSliders();
    pitchPanel->editsReplaced();
    editsChanged();
}

void TakeEditor::redo()
{
    if (! document.redo())
        return;
    syncLineGainSliders();
    pitchPanel->editsReplaced();
    editsChanged();
}

void TakeEditor::editsChanged()
{
    refreshVoicePanel();
    refreshMasterPanel();
    pushMixPlan();
    document.edited (now());
    repaint();
}

void TakeEditor::syncLineGainSliders()
{
    // Silent on purpose: a notification would push a new undo step in the middle of an undo or
    // redo.
    for (size_t i = 0; i < 2; ++i)
        lineGainSliders[i].setValue (edit().lineGainDb[i], juce::dontSendNotification);
}

//==============================================================================
void TakeEditor::loadPreview (bool resume)
{
    // The job works on copies and touches no member, so the editor can change its files or be
    // destroyed while the read runs.
    const auto files = takeFiles;
    const auto flag = cancelFlag;
    const auto shown = progress;
    const Delivery deliver (*this);
    // Numbers the loads, so previewLoaded() can tell whether a newer one is still on its way.
    const int generation = ++loadsPosted;
    pool->post ([files, flag, shown, deliver, resume, generation] (mirel::platform::JobQueue::Control& control) {
        auto audio = std::make_shared<TakeAudio>();
        juce::String error;
        bool ok = false;
        try
        {
            // The read stops for either the editor's own flag or the queue's cancellation.
            ok = loadTakeAudio (
                *audio, files, error, [&] { return flag->load() || control.cancelled.load(); },
                [&] (double f) { shown->store ((float) f); });
        }
        catch (const std::bad_alloc&)
        {
            // Running out of memory is reported as a damaged first file. The half-filled audio is
            // replaced by an empty object, so the message thread never receives it.
            audio = std::make_shared<TakeAudio>();
            error = damagedTakeFileText (files.lineFile (0));
        }
        deliver ([ok, error, resume, audio, files, generation] (TakeEditor& e) {
            e.previewLoaded (ok, error, resume, audio, files, generation);
        });
    });
}

// Takes over a finished load on the message thread. On a failed read it shows the error and leaves
// the audio and the player as they were.
void TakeEditor::previewLoaded (bool ok, const juce::String& error, bool resume, std::shared_ptr<TakeAudio> audio,
                                const TakeFiles& files, int generation)
{
    loadsDelivered = generation;
    readFileFacts();
    // A waiting export is taken only by the newest load: with three posted and the second
    // delivered it stays waiting. The exchange clears it, so it can start only once.
    const auto waitingExport = loadsDelivered == loadsPosted ? std::exchange (exportWhenLoaded, {}) : juce::File();
    // An export that waited for this read says why it cannot start.
    const auto refuseWaitingExport = [this, &waitingExport] {
        if (waitingExport != juce::File())
            StudioToast::show (StudioToast::failure, TRANS ("Export"), statusText, 5000, this);
    };
    if (! ok)
    {
        statusText = error;
        refuseWaitingExport();
        repaint();
        return;
    }
    auto& player = processor.takePlayer;
    // Position and playing state are read before load() puts the new files into the player.
    const double remembered = editorSeconds (player);
    const bool wasOn = resume && isPreviewPlaying();
    takeAudio = std::move (audio);
    ++takeAudioLoads;
    takeAudioFiles = files;
    timeView.setTakeLength (takeLength());
    const bool playable = player.load (takeFiles);
    // Remembered so the destructor unloads the player only if this load is still its latest.
    ownLoad = player.loadNumber();
    if (! playable)
    {
        statusText = TRANS ("Can't play this file");
        refuseWaitingExport();
        repaint();
        return;
    }
    statusText = {};
    // The plan goes in before playback can start below, so the first sound already has the edits.
    pushMixPlan();
    player.setPosition (juce::jlimit (0.0, takeLength(), edit().in));
    if (resume)
        player.setPosition (remembered);
    // Play was pressed while a render was needed. It starts only if the rendered files match the
    // edits as they are now; after another edit it keeps waiting for the next render.
    if (playWhenRendered && currentRenderKey() == renderedKey)
    {
        playWhenRendered = false;
        player.play();
    }
    else if (wasOn)
    {
        player.play();
    }
    repaint();
    if (waitingExport != juce::File())
        checkExportName (waitingExport);
}

// Switches the editor to another set of files for the same take: it drops the drawn waves, reloads
// the thumbnails and reads the audio again.
void TakeEditor::setTakeFiles (const TakeFiles& files)
{
    takeFiles = files;
    readFileFacts();
    for (auto& layer : waveLayers)
        layer.clear();
    if (pitchPanel != nullptr)
        pitchPanel->backingChanged();
    // The thumbnails made by the constructor are reused, so the loop is bounded by both their
    // number and the new line count.
    for (int i = 0; i < juce::jmin ((int) thumbnails.size(), lineCount()); ++i)
    {
        const auto file = takeFiles.lineFile (i);
        thumbnails[(size_t) i]->clear();
        // Zero stands until a reader opens, so a failed file doesn't keep the rate of the previous
        // one.
        thumbnailRates[(size_t) i] = 0.0;
        if (auto reader = takeAudioFormats (file))
        {
            thumbnailRates[(size_t) i] = reader->sampleRate;
            thumbnails[(size_t) i]->setReader (reader.release(), juce::FileInputSource (file, false).hashCode());
        }
    }
    loadPreview (true);
    repaint();
}

void TakeEditor::pushMixPlan()
{
    // Before the audio is there, edits are simply not sent. previewLoaded() calls this again and
    // picks them up.
    if (takeAudio != nullptr)
        processor.takePlayer.setMixPlan (buildTakeMixPlan (edit(), *takeAudio, loudnessTrimDb));
}

// Builds the key again only when the document's revision has moved, so asking often is cheap. The
// result is a reference to the cache: copy it if it has to survive an edit.
const juce::String& TakeEditor::currentRenderKey() const
{
    if (renderKeyRevision != document.revision())
    {
        cachedRenderKey = makeRenderKey (document.edit());
        renderKeyRevision = document.revision();
    }
    return cachedRenderKey;
}

// The voice counts only if the take has a dry recording to render from; the backing is asked
// separately.
bool TakeEditor::needsRender() const
{
    return (hasDryVoice() && voicerender::needsRender (currentRenderKey(), renderKeys())) || needsBackingRender();
}

void TakeEditor::togglePlay()
{
    auto& player = processor.takePlayer;
    if (takeAudio == nullptr || ! player.hasTake() || exporting)
        return;
    // Only starting is refused during a recording; a preview that already plays can still be
    // stopped.
    if (! isPreviewPlaying() && processor.recorder.recording.load())
    {
        StudioToast::show (StudioToast::notice, TRANS ("Recording"), TRANS ("Recording: stop it to listen to a take"), 3000,
                           this);
        return;
    }
    // A second press while waiting for the render cancels the wait, so playback doesn't start by
    // surprise later.
    if (isPreviewPlaying() || playWhenRendered)
    {
        player.transport.stop();
        playWhenRendered = false;
        repaint();
        return;
    }
    if (timeView.hasSelection())
    {
        player.setPosition (timeView.selectionStart);
        playSelectionOnly = true;
    }
    else
    {
        const double L = takeLength();
        const double in = juce::jlimit (0.0, L, edit().in);
        const double end = edit().effectiveOut (L);
        const double at = player.getPosition();
        // Playback goes on from where it stands unless that is before the in point or within 0.05
        // s of the end. With in at 2 s and the end at 10 s, 9.96 s starts again from 2 s, while
        // 9.9 s plays on.
        if (at < in || at >= end - 0.05)
            player.setPosition (in);
    }
    if (needsRender())
    {
        renderNow = true;
        // previewLoaded() reads this flag and starts the playback. The render is asked for at once
        // instead of at the next timer tick.
        playWhenRendered = true;
        updateVoiceRender();
    }
    else
    {
        player.play();
    }
    repaint();
}

//==============================================================================
double TakeEditor::takeLength() const
{
    if (takeAudio != nullptr)
        return takeAudio->sampleRate > 0.0 ? (double) takeAudio->lengthSamples / takeAudio->sampleRate : 0.0;
    // Until the audio has been read, the first thumbnail's length stands in, so the view has a
    // time scale early.
    return thumbnails.empty() ? 0.0 : thumbnails.front()->getTotalLength();
}

void TakeEditor::setView (double start, double length)
{
    timeView.setTakeLength (takeLength());
    timeView.setView (start, length);
    repaint();
}

void TakeEditor::zoomAt (double time, double factor)
{
    timeView.setTakeLength (takeLength());
    timeView.zoomAt (time, factor);
    repaint();
}

void TakeEditor::clearSelection()
{
    timeView.clearSelection();
    playSelectionOnly = false;
    repaint();
}

void TakeEditor::setSelection (double start, double end)
{
    // The ends may come in either order: a drag from 5 s back to 3 s is stored as 3 to 5.
    timeView.selectionStart = juce::jmin (start, end);
    timeView.selectionEnd = juce::jmax (start, end);
    repaint();
}

juce::String TakeEditor::silenceChipLabel() const
{
    if (document.edit().isSilenced (timeView.selectionStart, timeView.selectionEnd))
        return TRANS ("Unsilence");
    return fileFacts.hasLines ? TRANS ("Silence") : TRANS ("Silence the mix");
}

// Places the chip over the visible part of the selection. If the selection runs from x = -200 to
// 400 in an area from 0 to 1000, the centre is 200, and a 120 px chip starts at 140. An empty
// rectangle means there is no chip.
juce::Rectangle<int> TakeEditor::silenceChipBounds() const
{
    if (! timeView.hasSelection() || takeAudio == nullptr)
        return {};
    const auto& area = layout.content;
    const int w = RecordingsBrowser::chipWidthFor (silenceChipLabel()) + 18;
    const double a = juce::jmax ((double) area.getX(), (double) timeToX (timeView.selectionStart));
    const double b = juce::jmin ((double) area.getRight(), (double) timeToX (timeView.selectionEnd));
    const int centre = (int) std::lround ((a + b) / 2.0);
    // Keeps 4 px to both sides. The inner jmax holds the upper limit at or above the lower one
    // when the chip is wider than the area, as jlimit requires.
    const int left = juce::jlimit (area.getX() + 4, juce::jmax (area.getX() + 4, area.getRight() - w - 4), centre - w / 2);
    return { left, area.getY() + 8, w, 28 };
}

// Hangs 6 px below the silence chip and so disappears with it. It also needs a dry voice and stays
// away while phraseBusy is set.
juce::Rectangle<int> TakeEditor::otherTakesChipBounds() const
{
    const auto silence = silenceChipBounds();
    if (silence.isEmpty() || ! hasDryVoice() || phraseBusy)
        return {};
    const auto& area = layout.content;
    const int w = RecordingsBrowser::chipWidthFor (TRANS ("Other takes")) + 4;
    const int left = juce::jlimit (area.getX() + 4, juce::jmax (area.getX() + 4, area.getRight() - w - 4),
                                   silence.getCentreX() - w / 2);
    return { left, silence.getBottom() + 6, w, 28 };
}

bool TakeEditor::hasDryVoice() const
{
    return fileFacts.hasDryVoice;
}

// Keeps these answers so that callers such as hasDryVoice() don't ask the disk each time. It has
// to run again whenever takeFiles changes, or line count and names go stale.
void TakeEditor::readFileFacts()
{
    fileFacts.hasLines = takeFiles.hasLines();
    fileFacts.kind = takeFiles.kind();
    fileFacts.hasDryVoice = fileFacts.hasLines && takeFiles.folder.getChildFile ("Vocal (dry).wav").existsAsFile();
}

juce::String TakeEditor::lineName (int line) const
{
    if (! fileFacts.hasLines)
        return TRANS ("Mix");
    if (line == 1)
        return TRANS ("Backing");
    return takeFiles.vocalEdited ? TRANS ("Vocal (edited)") : TRANS ("Vocal (processed)");
}

void TakeEditor::backToRecordings()
{
    juce::Component::SafePointer<StudioModal> modal (findParentComponentOfClass<StudioModal>());
    if (modal == nullptr)
        return;
    // The message runs later, when this editor may be gone. The lambda therefore holds the modal
    // through a SafePointer, and the processor, look and folder directly instead of this.
    auto& p = processor;
    auto& lf = lookAndFeel;
    const auto folder = document.folder();
    juce::MessageManager::callAsync ([modal, &p, &lf, folder] {
        if (auto* m = modal.getComponent())
            m->show (TRANS ("Recordings"), TRANS ("Click a take to listen. Click the waveform to jump anywhere."), 2,
                     std::make_unique<RecordingsBrowser> (p, lf, folder), 840);
    });
}

//==============================================================================
void TakeEditor::timerCallback()
{
    auto& player = processor.takePlayer;
    const bool playing = isPreviewPlaying();
    if (playing != onAirStrip->isVisible())
    {
        onAirStrip->setVisible (playing);
        repaint (layout.strip);
    }
    if (playing && takeAudio != nullptr)
    {
        const double L = takeLength();
        const double at = player.getPosition();
        if (playSelectionOnly && timeView.hasSelection())
        {
            // The end is polled once per tick, then the playhead returns to the start of the
            // selection, ready to be played again. Without a selection the edit's out and in
            // points do the same job below.
            if (at >= timeView.selectionEnd)
            {
                player.transport.stop();
                player.setPosition (timeView.selectionStart);
            }
        }
        else if (at >= currentEdit().effectiveOut (L))
        {
            player.transport.stop();
            player.setPosition (juce::jlimit (0.0, L, currentEdit().in));
        }
        const double shown = timeView.viewLength();
        // Turns the page when the playhead leaves the view and puts it 5 % in from the left: with
        // 10 s shown and the playhead at 20.1 s, the view starts at 19.6 s. A mouse drag holds the
        // view still.
        if (shown > 0.0 && dragZone == 0 && (at < timeView.viewStart() || at > timeView.viewStart() + shown))
            setView (at - 0.05 * shown, shown);
    }
    if (! playing)
        playSelectionOnly = false;
    updateVoiceRender();
    updateColourAndMusic();
    // Loading, reading, rendering and exporting show changing states, so they repaint everything.
    // Plain playback repaints only the strips around the playheads.
    if (playing != wasPlaying || exporting || takeAudio == nullptr || pitchReading || renderingKey.isNotEmpty())
        repaint();
    else if (playing)
        repaintPlayheads();
    wasPlaying = playing;
    document.saveIfDue (now(), dragZone != 0);
    if (document.failedSaves() != shownSaveFailures)
    {
        // Said once per failure; the edits stay here and the next change tries again.
        shownSaveFailures = document.failedSaves();
        StudioToast::show (StudioToast::failure,
                           TRANS ("Can't save your edits: %reason%").replace ("%reason%", document.saveError()),
                           TRANS ("They stay in the editor: saving is tried again at your next change and when you close it."),
                           8000, this);
    }
}

// Gives the areas that change as playback moves: the main view, the overview bar and the time
// text. A strip stays empty where the mode shows no playhead.
std::array<juce::Rectangle<int>, 3> TakeEditor::playheadStrips() const
{
    const double L = takeLength();
    const double at = processor.takePlayer.getPosition();
    std::array<juce::Rectangle<int>, 3> strips {};
    const auto around = [] (float x, juce::Rectangle<int> area) {
        // Six pixels around the line, cut to its area: x = 100.4 covers 97 to 103. A playhead
        // scrolled out of view gives an empty strip.
        return juce::Rectangle<int> (juce::roundToInt (x) - 3, area.getY(), 6, area.getHeight()).getIntersection (area);
    };
    if (mode == waveformMode)
        strips[0] = around (timeToX (at), layout.content);
    else if (mode == pitchMode && pitchPanel != nullptr)
    {
        const auto& view = *pitchPanel;
        const auto roll = getLocalArea (&view, view.getLocalBounds());
        strips[0] = around ((float) roll.getX() + view.timeToX (editorSeconds (processor.takePlayer)), roll);
    }
    const auto& bar = layout.overview;
    if (L > 0.0)
        strips[1] = around ((float) bar.getX() + (float) (at / L) * (float) bar.getWidth(), bar);
    strips[2] = layout.timeText;
    return strips;
}

void TakeEditor::repaintPlayheads()
{
    // Only where the playhead was and is, and the time: a whole paint each frame cost more than the
    // sound's own playing.
    const auto now = playheadStrips();
    for (size_t i = 0; i < now.size(); ++i)
    {
        // The union with the previous strip wipes the old line as well as drawing the new one.
        repaint (shownPlayheads[i].getUnion (now[i]));
        shownPlayheads[i] = now[i];
    }
}

void TakeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The thumbnails report here as they change. While the audio isn't loaded the take's length
    // comes from the first of them, so the view has to follow it.
    if (takeAudio == nullptr)
        timeView.setTakeLength (takeLength());
    repaint (layout.content);
}
