#pragma once

#include "ModernLookAndFeel.h"
#include "platform/JobQueue.h"
#include "takes/TakeAudio.h"
#include "takes/TakeEdit.h"
#include "ui/ModalHeader.h"
#include "video/VideoAudioAnalysis.h"
#include "video/VideoClip.h"
#include "video/VideoFrameRenderer.h"
#include "video/VideoProject.h"
#include "video/VideoRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;

// The music-video maker: one borderless desktop window for one take, with its settings, a live
// preview played through the processor's take player, and the export. At most one is open.
class VideoMakerWindow : public juce::Component, private juce::Timer, public juce::TextEditor::Listener
{
public:
    enum ExportState
    {
        idle = 0, // nothing running; also after a cancelled export
        exporting = 1,
        saved = 2, // outputFile names the video
        failed = 3 // exportError says why
    };

    enum HitKind
    {
        none = 0,
        close,
        maximise,
        editSound,
        changeTake,
        tidiedLink,
        scene,
        pictures,
        ratio,
        safeArea,
        play,
        look,
        visual,
        visualPosition,
        swatch,
        fitTitle,
        showScore,
        watermark,
        showProgress,
        introTime,
        animate,
        slowZoom,
        blur,
        timeline,
        length,
        quality,
        exportVideo,
        cancelExport,
        openFolder,
        exportAgain
    };

    struct HitRegion
    {
        juce::Rectangle<int> area;
        int kind = none;
        int index = -1;
    };

    // What the take analysis found; shared while the job runs, then the window's.
    struct Analysis
    {
        double duration = 0.0;    // seconds of the edited take
        double audioOffset = 0.0; // where the edited take starts in the recording, seconds
        std::shared_ptr<TakeAudio> audio; // null when loading failed
        TakeEdit takeEdit;
        std::vector<VideoBandFrame> frames; // every 1/30 s of the edited take
        std::vector<float> loudness;        // dB per 100 ms of the edited take
        juce::String error;                 // empty on success
    };

    // A resize border without changes of its own.
    class EdgeResizer : public juce::ResizableBorderComponent
    {
    public:
        using juce::ResizableBorderComponent::ResizableBorderComponent;
    };

    VideoMakerWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, const juce::File& takeFolder,
                      const TakeEdit& takeEdit, bool autoTidy);
    ~VideoMakerWindow() override;

    void showTakePicker();
    // Opens the maker on take number id (from 1) of the picker's list (the current list when empty).
    void switchTake (int id, juce::Array<juce::File> takes = {});
    void editTheSound();
    // Stops the preview, hides the window at once and deletes it on the next message-thread turn.
    void closeWindow();
    bool isMaximised() const;
    void toggleMaximised();
    void picturesChosen (const juce::FileChooser& chooser);
    // The files only (folders and missing ones dropped): one an image background, more a slideshow.
    void picturesChosen (const juce::Array<juce::File>& chosen);

    ClipRange clipRange() const;
    // Whole seconds as "m:ss" (0.0001 s of slack, never below 0): 59.99995 gives "1:00".
    static juce::String formatMinutesSeconds (double seconds);

    void startAnalysis();
    // Applies the analysis job's result (message thread).
    void analysisFinished (std::shared_ptr<Analysis> result);
    void startExport();
    void exportFinished (const VideoRenderResult& result, const VideoRenderRequest& request);
    void preparePreview();
    void togglePlay();
    void stopPlayback();
    void seekTo (double seconds);

    void resized() override;
    HitRegion hitTest (juce::Point<int> point) const;
    using juce::Component::hitTest;
    juce::Rectangle<int> previewBounds() const;
    float timeToX (double seconds) const;
    double xToTime (float x) const;

    void paint (juce::Graphics& g) override;
    bool isHovered (int kind, int index) const;
    void drawSectionTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const;
    // The one look of every choice tile and small button.
    void drawTile (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool selected,
                   bool hovered) const;
    void drawSwitchRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& label, bool on,
                        bool enabled) const;

    // The texts the window shows.
    juce::String subtitleText() const;
    juce::String lengthTileText (int index) const;
    juce::String timelineSummaryText() const;
    juce::String idleStatusText() const;
    juce::String statusNoteText() const; // under the idle status: the on-air warning while playing
    juce::String exportingStatusText() const;
    juce::String savedStatusText() const;
    // Seconds between the timeline's time marks for a take of that length.
    static double timeMarkStep (double duration);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    // The action of a pressed region (press at p, in the window).
    void regionPressed (const HitRegion& region, juce::Point<int> p);
    // The look of that id on the project; an unknown id is "minimal".
    void applyLook (const juce::String& id);
    void openPictureChooser();
    // Shows the saved video in the file manager, from the window's queue (the opener is waited for).
    void showSavedVideo();

    // The edit-sound button is shown: there is still a way back to the take editor.
    bool offersEditSound() const;
    // The kept-above state last sent to the window manager.
    bool isKeptAbove() const { return keptAbove; }

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    juce::File takeFolder;
    juce::Component::SafePointer<juce::Component> hiddenOwner;
    TakeEdit takeEdit;
    bool autoTidy = false;
    bool tidied = false;
    std::function<void (const juce::File&)> onEditSound;
    VideoProject project;
    juce::String scoreCaption;
    std::shared_ptr<Analysis> analysis;
    bool analysing = false;
    VideoFrameRenderer previewRenderer;
    juce::Image previewImage;
    bool previewDirty = true;
    bool playing = false;
    bool showSafeArea = false;
    double playPosition = 0.0;
    int saveCountdown = 0;
    mirel::platform::JobQueue pool { "Video maker", 1 };
    std::shared_ptr<std::atomic<bool>> cancelRequested = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<float>> exportProgress = std::make_shared<std::atomic<float>> (0.0f);
    int exportState = idle;
    juce::String outputFile;
    juce::String exportError;
    bool showSingerHint = false;
    juce::TextEditor titleEditor, singerEditor, introEditor;
    juce::Slider dimSlider, titleScaleSlider;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::vector<juce::Image> sceneThumbnails;

    // Layout, written only by resized.
    std::vector<HitRegion> hitRegions;
    juce::Rectangle<int> closeButton, maximiseButton, editSoundButton, changeTakeButton;
    juce::Rectangle<int> backgroundColumn, previewArea, settingsColumn, timelineStrip;
    juce::Rectangle<int> settingsViewport;
    juce::Rectangle<int> settingsLabels[5];
    juce::Rectangle<int> dimRow, titleSizeRow, singerLabel, singerHint;
    juce::Rectangle<int> timelineArea, levelLane, layerLane, tidiedNote, statusArea;
    int sceneScroll = 0, settingsScroll = 0, settingsContentHeight = 0;

    // Input state.
    HitRegion hoveredRegion;
    bool windowDragActive = false;
    bool timelinePressed = false;
    bool clipDragged = false;
    double dragAnchor = 0.0;
    juce::ComponentDragger dragger;
    // Shows a file in the file manager; revealInFileManager unless replaced.
    std::function<void (const juce::File&)> revealFile;

    juce::Rectangle<int> restoreBounds;
    juce::ComponentBoundsConstrainer constrainer;
    EdgeResizer edgeResizer { this, &constrainer };

    // The player's load this window made (0: none), unloaded with the window unless another came after.
    juce::uint64 ownLoad = 0;

    // Every 33 ms: the play head, the delayed save, the kept-above state and the repaints.
    void timerCallback() override;

private:
    void playheadStep();
    void applyKeptAbove (bool above);
    void settingChanged();
    // After a control's change: the result line goes, the preview and the save follow.
    void commonUpdate();
    void paintBackgroundColumn (juce::Graphics& g);
    void paintPreview (juce::Graphics& g);
    void paintSettings (juce::Graphics& g);
    void paintTimeline (juce::Graphics& g);
    void paintButtonRow (juce::Graphics& g);
    void paintStatus (juce::Graphics& g);
    void layoutSettings (juce::Rectangle<int> column);
    void layoutTimeline (juce::Rectangle<int> strip);
    void add (juce::Rectangle<int> area, int kind, int index = 0);

    bool keptAbove = false;
    bool keptAboveSent = false;

    friend VideoMakerWindow* openVideoMakerWindow (LarimonAudioProcessor&, ModernLookAndFeel&, const juce::File&,
                                                   const TakeEdit&, bool, juce::Rectangle<int>);

    JUCE_DECLARE_NON_COPYABLE (VideoMakerWindow)
};

// Closes a maker window that is open and opens one for the take over the anchor (screen
// coordinates; the main display's user area when it is empty). Null when the take folder is missing.
VideoMakerWindow* openVideoMakerWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                                        const juce::File& takeFolder, const TakeEdit& takeEdit, bool autoTidy,
                                        juce::Rectangle<int> anchorArea);

// openVideoMakerWindow with the take's saved edit over the anchor component; with hideOwner the
// anchor's visible top-level window is hidden until the maker goes. False when the take folder is
// missing.
bool openVideoMakerForTake (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                            const juce::File& takeFolder, juce::Component* anchor,
                            std::function<void (const juce::File&)> onEditSound, bool hideOwner);

// The open maker window, or null.
VideoMakerWindow* openVideoMakerWindow();

// The analysis job's body (worker thread): loads, tidies (with autoTidy, saving take.json), mixes
// and analyses the edited take into result; result.error says why when it can't.
void loadTakeForVideo (const juce::File& takeFolder, TakeEdit edit, bool autoTidy, const std::atomic<bool>& cancelled,
                       VideoMakerWindow::Analysis& result);

// The export job's body (worker thread): renders the video, storing the progress as it goes;
// stops at the next check once cancelled is set.
VideoRenderResult exportVideoJob (const VideoRenderRequest& request, const std::atomic<bool>& cancelled,
                                  std::atomic<float>& progress);

// The preview canvas of a frame on a display of that scale (clamped to 1..2): even sizes, at least 2.
juce::Point<int> previewCanvasSize (juce::Rectangle<int> frame, double scale);

// The one-tap looks: "minimal", "bolero", "neon", "vinyl".
const juce::StringArray& videoLookIds();

ModalHeaderColours modalHeaderColours (const ThemePalette& palette);

// The program's face at that height, bold or plain.
juce::Font videoMakerFont (float height, bool bold = false);

// The visualiser colour swatches: automatic (0), white, amber, pink, sky, green.
const juce::uint32* videoSwatchColours();
