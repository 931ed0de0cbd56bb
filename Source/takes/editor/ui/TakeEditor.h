#pragma once

#include "ModernLookAndFeel.h"
#include "platform/JobQueue.h"
#include "takes/TakeAudio.h"
#include "takes/TakeFiles.h"
#include "takes/editor/BackingRenderState.h"
#include "takes/editor/TakeEditDocument.h"
#include "takes/editor/TakeEditorLayout.h"
#include "takes/editor/TakeExport.h"
#include "takes/editor/TakeTimeView.h"
#include "takes/editor/VoiceRenderState.h"
#include "takes/editor/ui/PaintLayers.h"
#include "takes/analysis/Beats.h"
#include "takes/analysis/KeyScale.h"
#include "takes/analysis/PitchAnalysis.h"
#include "takes/export/AudioExporter.h"
#include "ui/ChoiceMenu.h"
#include "ui/OverlayDialog.h"
#include "ui/StudioModal.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;
class MasterPanel;
class TakeVoicePanel;
class OnAirStrip;
class PitchEditorView;
class RegionPanel;
struct TakeAlignment;

// The take editor: one take's lines, their preview and its document (take.json) with undo and
// automatic save, in four modes (Waveform, Pitch, Voice, Song colour & music). Message thread;
// its jobs run on three one-thread queues and post their results back.
class TakeEditor : public juce::Component,
                   public StudioModal::Maximisable,
                   public StudioModal::Resizable,
                   public juce::Timer,
                   public juce::ChangeListener
{
public:
    enum Mode
    {
        waveformMode = 0,
        pitchMode = 1,
        voiceMode = 2,
        masterMode = 3
    };

    TakeEditor (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, const juce::File& takeFolder);
    ~TakeEditor() override;

    // Hands a job's result to the editor on the message thread; nothing when the editor is gone
    // by then. Made on the message thread, called from any.
    class Delivery
    {
    public:
        explicit Delivery (TakeEditor& editor) : target (&editor) {}
        void operator() (std::function<void (TakeEditor&)> result) const;

    private:
        juce::Component::SafePointer<TakeEditor> target;
    };

    // Document.
    TakeEdit& edit() { return document.edit(); }
    // The edit as the timer and the paint read it, which does not count as a change.
    const TakeEdit& currentEdit() const { return document.edit(); }
    // makeRenderKey of the edit, worked out once per document revision.
    const juce::String& currentRenderKey() const;
    TakeEditDocument& getDocument() { return document; }
    void pushUndo();
    void undo();
    void redo();
    void editsChanged();
    void syncLineGainSliders();

    // Modes and sizes.
    int getMode() const { return mode; }
    void setMode (int newMode);
    int lineCount() const;
    int preferredHeight() const;
    void relayoutModal();
    static juce::String modeSizeKey (int mode);
    // The untranslated text of a mode's tab.
    static const char* tabLabel (int mode);

    // Preview.
    void loadPreview (bool resume);
    void togglePlay();
    void pushMixPlan();
    void setTakeFiles (const TakeFiles& files);
    const TakeFiles& getTakeFiles() const { return takeFiles; }
    bool isLoaded() const { return takeAudio != nullptr; }
    const juce::String& getStatusText() const { return statusText; }
    // The render of edits before playing.
    bool needsRender() const;
    bool playWhenRendered = false;
    bool renderNow = false;

    // Pitch reading and the edited-voice render, both on the render queue.
    void startPitchReading();
    void updateVoiceRender();
    void refreshVoicePanel();
    voicerender::Keys renderKeys() const { return { renderedKey, renderingKey, failedKey }; }
    const juce::String& getRenderError() const { return renderError; }
    const juce::String& getPitchError() const { return pitchError; }
    bool isPitchReading() const { return pitchReading; }
    std::shared_ptr<const pitchanalysis::Result> getPitchResult() const { return pitchResult; }
    std::shared_ptr<const timestretch::Beats> getBeats() const { return beats; }
    // What the pitch view and the voice panel were last given.
    struct PitchViewState
    {
        voicerender::StatusLine status;
        std::shared_ptr<const pitchanalysis::Result> analysis;
        KeyScale key;
        juce::String keyLabel;
        bool tuneActive = false;
    };
    struct VoicePanelState
    {
        voicerender::StatusLine status;
        juce::var chain, recordingParams, cleanup;
        bool notesFixedByHand = false, hasDryVoice = false;
        juce::String report;
    };
    const PitchViewState& pitchView() const { return pitchViewState; }
    const VoicePanelState& voicePanel() const { return voicePanelState; }
    // Whether a mouse button is held; the desktop's modifiers when empty.
    std::function<bool()> mouseButtonHeld;

    // Time and selection.
    double takeLength() const;
    TakeTimeView& timeAxis() { return timeView; }
    double visibleSeconds() const { return timeView.visibleSeconds(); }
    float timeToX (double t) const { return timeView.timeToX (t); }
    double xToTime (int x) const { return timeView.xToTime (x); }
    void setView (double start, double length);
    void zoomAt (double time, double factor);
    void clearSelection();
    void setSelection (double start, double end);
    bool playSelectionOnly = false;
    juce::String silenceChipLabel() const;
    juce::Rectangle<int> silenceChipBounds() const;
    juce::Rectangle<int> otherTakesChipBounds() const;
    juce::Rectangle<int> regionChipBounds() const;
    bool hasDryVoice() const;
    juce::String lineName (int line) const;
    bool phraseBusy = false;

    // Phrases from other takes and punch-in: the "Other takes" menu for these other take folders,
    // shown at the chip; its choice (1 punch in, 2 back to own voice, 100 + i take i).
    ChoiceMenu otherTakesMenu (const juce::StringArray& others) const;
    void showOtherTakesMenu();
    void otherTakesChosen (int id, const juce::StringArray& others);
    // The selection's phrase from the other take, lined up by the music on the "Take Editor" queue.
    void replacePhraseFrom (const juce::File& otherTake);
    // The phrase job's result, on the message thread.
    void phraseArrived (bool ok, const TakeEdit::Comp& comp, const TakeAlignment& match, const juce::String& error,
                        const juce::File& otherTake);
    void showPunchIn();
    // The punch-in dialog's answer, with the take and the phrase as they were when it opened.
    void punchInDecided (bool confirmed, const juce::File& take, double start, double end);
    juce::Component::SafePointer<OverlayDialog> punchDialog;

    // Silence over the selection and the noise clean-up.
    void toggleSilence();
    void unsilenceSelection();
    void cleanNoise();
    bool mixOnlyNoticeShown = false;

    // Auto tidy (trim, fades, normalise) and Reset (a new document), each one undo step.
    void autoTidy();
    void resetEdits();

    // Layout and hit zones.
    const TakeEditorLayout& getLayout() const { return layout; }
    // The take's time under x on the overview bar.
    double overviewTime (int x) const;
    // What a tick repaints while the preview plays: the playhead's strips of the wave or roll and
    // of the overview bar, and the time text.
    std::array<juce::Rectangle<int>, 3> playheadStrips() const;
    int hitTestZone (juce::Point<int> p) const;
    int getHoverZone() const { return hoverZone; }
    int dragZone = 0;
    bool exporting = false;
    int exportFormat = 0;

    // The export bar: normalise and its target, the file type, the export through the save
    // dialog and the job, and the hand-over to the video maker.
    void toggleNormalise();
    void showLoudnessMenu();
    void showFormatMenu();
    ChoiceMenu loudnessMenu() const;
    ChoiceMenu formatMenu() const;
    void loudnessChosen (int id);
    void formatChosen (int id);
    void exportTake();
    void checkExportName (const juce::File& destination);
    void exportFinished (const takeexport::ExportResult& result);
    void cancelExport();
    void makeVideo();
    // The running export's share done, 0..1, as the job writes it.
    std::atomic<float>& exportProgress() { return *progress; }
    juce::Component::SafePointer<OverlayDialog> getReplaceDialog() const { return replaceDialog; }
    // The save dialog: (initial file, pattern, then the chosen file, none when dismissed). A
    // juce::FileChooser in save mode, warning before overwriting, when empty.
    std::function<void (const juce::File&, const juce::String&, std::function<void (const juce::File&)>)> saveDialog;
    // The MP3 encoder of the menu and the export; tests and the gallery give one without lame_init.
    const LameApi* mp3Encoder = &lameLibrary();

    juce::Slider& lineGainSlider (int i) { return lineGainSliders[(size_t) juce::jlimit (0, 1, i)]; }
    juce::Slider& getPreviewVolume() { return previewVolume; }
    OnAirStrip& getOnAirStrip() { return *onAirStrip; }
    juce::Component& modeChild (int m) { return modeChildren[(size_t) juce::jlimit (1, 3, m) - 1]; }
    PitchEditorView& pitchEditor() { return *pitchPanel; }

    // Going back to the list, in place of the editor in its modal, after the current message.
    void backToRecordings();

    // The queues: "Take Editor" (preview load, phrases, export), "Take Editor render", "Take Editor
    // music"; and how long destruction waits for each.
    mirel::platform::JobQueue& jobQueue() { return *pool; }
    mirel::platform::JobQueue& renderQueue() { return *renderPool; }
    mirel::platform::JobQueue& musicQueue() { return *musicPool; }
    std::array<int, 3> shutdownWaitMs { 10000, 20000, 20000 };

    // StudioModal.
    void maximisedChanged() override { relayoutModal(); }
    juce::String modalKey() const override { return "takeEditor"; }
    std::pair<int, int> minimumContentSize() const override;
    juce::String sizeKey() const override { return modeSizeKey (mode); }
    void applyDefaultSize() override { relayoutModal(); }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // A millisecond clock for the automatic save; JUCE's high-resolution counter when empty.
    std::function<double()> clock;
    // Edits that could not be saved at closing: (the reason, the take's name, the take.json text).
    // Asks whether to save a copy elsewhere (offerCopyOfEdits) unless replaced.
    std::function<void (const juce::String&, const juce::String&, const juce::String&)> unsavedAtClose = offerCopyOfEdits;
    static void offerCopyOfEdits (const juce::String& reason, const juce::String& takeName, const juce::String& json);

    // Song colour and backing music: the master panel and the backing re-render on the music queue.
    MasterPanel* getMasterPanel() const { return masterPanel.get(); }
    TakeVoicePanel* getTakeVoicePanel() const { return takeVoicePanel.get(); }
    void refreshMasterPanel();
    void updateColourAndMusic();
    bool needsBackingRender() const;
    juce::String currentMusicKey() const;
    backingrender::Keys backingKeys() const { return { backingKey, backingRenderingKey, backingFailedKey }; }
    // The coloured loudness of the preview: the key of the loaded audio, the edit and the line files,
    // the keys measured and in progress, and the trim the mix plan applies after the colour.
    juce::String colourLoudnessKey() const;
    const juce::String& getMeasuredColourKey() const { return measuredColourKey; }
    const juce::String& getMeasuringColourKey() const { return measuringColourKey; }
    float getLoudnessTrimDb() const { return loudnessTrimDb; }

    // Regions: the overlay, its label lines for a span of the given width, and the region panel in a
    // call-out box at the "Adjust region" chip.
    void paintRegions (juce::Graphics& g, float top, float bottom);
    static juce::StringArray regionLabelLines (const TakeEdit::Region& region, float spanWidth);
    void openRegionPanel();
    juce::CallOutBox* getRegionBox() const { return regionBox.getComponent(); }
    RegionPanel* getRegionPanel() const;

private:
    struct LoadResult;
    void previewLoaded (bool ok, const juce::String& error, bool resume, std::shared_ptr<TakeAudio> audio,
                        const TakeFiles& files, int generation);
    TakeEditorLayout::Widths chipWidths() const;
    TakeEditorLayout::Marks hitMarks() const;
    double now() const;
    bool isPreviewPlaying() const;
    void paintHeader (juce::Graphics& g, const ThemePalette& pal);
    void paintWave (juce::Graphics& g, const ThemePalette& pal);
    void paintOverview (juce::Graphics& g, const ThemePalette& pal);
    void paintTransport (juce::Graphics& g, const ThemePalette& pal);
    void paintLineRows (juce::Graphics& g, const ThemePalette& pal);
    void paintExportBar (juce::Graphics& g, const ThemePalette& pal);
    void paintRegionChip (juce::Graphics& g);
    // A chip's 14 px icon and then, 7 px on, its text in bold 12.5 px, from the left of the area.
    void drawChipLabel (juce::Graphics& g, juce::Rectangle<int> area, int icon, juce::Colour iconColour,
                        const juce::String& text, juce::Colour textColour) const;
    void drawChipButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, const juce::String& text, juce::Colour colour,
                         bool filled, bool enabled, bool hovered) const;
    void drawIconButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, bool hovered, bool enabled) const;
    void drawFadeCurve (juce::Graphics& g, float fromX, float toX, bool fadeIn) const;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    TakeFiles takeFiles;
    // What the take's files are, read when they change (opening, a new set of files, a finished
    // read): painting and hit tests read these, never the disk.
    struct FileFacts
    {
        bool hasLines = false, hasDryVoice = false;
        int kind = 0; // as TakeFiles::kind
    };
    FileFacts fileFacts;
    void readFileFacts();
    juce::String takeName;
    TakeEditDocument document;
    std::shared_ptr<TakeAudio> takeAudio;
    TakeFiles takeAudioFiles;             // the files takeAudio was read from
    int loadsPosted = 0, loadsDelivered = 0; // the preview's reads; equal when none is under way
    juce::uint64 ownLoad = 0;             // the number of the editor's last load of the take player
    juce::File exportWhenLoaded;          // an export chosen while the files were being read again
    juce::String statusText;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 4 };
    std::vector<std::unique_ptr<juce::AudioThumbnail>> thumbnails;
    static constexpr int samplesPerThumbnailLevel = 512;
    std::vector<double> thumbnailRates; // each thumbnail's source rate, 0 when it has none
    std::array<ThumbnailLayer, 3> waveLayers; // the two lanes', then the overview's
    std::array<juce::Slider, 2> lineGainSliders;
    std::array<bool, 2> gainDragging { false, false };
    juce::Slider previewVolume;
    std::unique_ptr<OnAirStrip> onAirStrip;
    std::unique_ptr<mirel::platform::JobQueue> pool, musicPool, renderPool;
    // cancelFlag stops the preview loads (raised only on closing); every export gets a new exportCancel.
    std::shared_ptr<std::atomic<bool>> cancelFlag, exportCancel, renderCancel, pitchCancel, musicCancel;
    std::shared_ptr<std::atomic<float>> progress;
    int mode = waveformMode;
    // The mode panels' places: Pitch (holding the pitch view), Voice, Song colour & music.
    std::array<juce::Component, 3> modeChildren;
    // The Voice and Song colour panels, each in a scroller filling its mode's place.
    std::array<juce::Viewport, 2> panelScrollers;
    void repaintPlayheads();
    std::array<juce::Rectangle<int>, 3> shownPlayheads {};
    mutable juce::String cachedRenderKey;
    mutable juce::uint64 renderKeyRevision = ~(juce::uint64) 0;
    void placeInScroller (juce::Viewport& scroller, juce::Component& panel, int panelHeight);
    std::unique_ptr<PitchEditorView> pitchPanel;
    juce::var recordedParams;
    juce::String renderedKey, renderingKey, failedKey;
    struct PitchReading;
    void pitchRead (const PitchReading& reading);
    void renderTakenOver (const juce::File& folder, const TakeEdit& rendered, const juce::String& key, bool ok,
                          const juce::String& error);
    void startRender (const juce::String& key);
    void backToRecordedVocal();
    void setPitchStatus (const voicerender::StatusLine& line);
    void setVoiceStatus (const voicerender::StatusLine& line);
    std::shared_ptr<const pitchanalysis::Result> pitchResult;
    std::shared_ptr<const timestretch::Beats> beats;
    std::vector<TakeEdit::Comp> analysedComps;
    bool pitchReading = false;
    juce::String pitchError, renderError;
    TakeEdit renderedEdit;
    std::shared_ptr<std::atomic<float>> renderProgress;
    PitchViewState pitchViewState;
    VoicePanelState voicePanelState;
    // Stand-in for the voice panel's status line.
    juce::Label voiceStatusLabel;
    float loudnessTrimDb = 0.0f;
    TakeTimeView timeView;
    TakeEditorLayout layout;
    int hoverZone = 0, hoverX = -1;
    // A selection drag's start and whether it moved 4 px; an overview drag's grab minus the view start.
    double dragAnchorTime = 0.0, dragGrabOffset = 0.0;
    int dragAnchorX = 0;
    bool dragMoved = false;
    void seekPreview (double seconds);
    void createMasterPanel();
    // At least 450 ms since the last edit, no drag and no mouse button held.
    bool userPaused() const;
    void backingRendered (const juce::String& key, bool ok, const juce::String& error, const juce::var& renderedMusic);
    void backToOriginalBacking();
    // A play that waited for a render starts once nothing is left to render.
    void playIfRendered();
    std::unique_ptr<MasterPanel> masterPanel;
    void createVoicePanel();
    std::unique_ptr<TakeVoicePanel> takeVoicePanel;
    juce::String backingKey, backingRenderingKey, backingFailedKey, backingError, backingStatus;
    std::shared_ptr<std::atomic<bool>> backingCancel = std::make_shared<std::atomic<bool>> (false);
    juce::String measuredColourKey, measuringColourKey;
    std::shared_ptr<std::atomic<bool>> colourCancel = std::make_shared<std::atomic<bool>> (false);
    juce::uint64 takeAudioLoads = 0; // grows with every audio taken over, for the colour key
    void updateColour (bool paused);
    void colourMeasured (const juce::String& key, bool ok, float trimDb);
    juce::Component::SafePointer<juce::CallOutBox> regionBox;
    bool overWave (juce::Point<int> p) const;
    bool wasPlaying = false;
    // The export's save dialog and the question before a corrected name replaces a file.
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Component::SafePointer<OverlayDialog> replaceDialog;
    int shownSaveFailures = 0;
    void exportChosen (const juce::File& chosen, int format);
    bool refuseTakeFile (const juce::File& destination);
    void renderNotice (bool video);

    JUCE_DECLARE_NON_COPYABLE (TakeEditor)
};
