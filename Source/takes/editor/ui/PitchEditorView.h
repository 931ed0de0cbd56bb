#pragma once

#include "ModernLookAndFeel.h"
#include "takes/TakeEdit.h"
#include "takes/analysis/Beats.h"
#include "takes/analysis/KeyScale.h"
#include "takes/analysis/PitchAnalysis.h"
#include "takes/analysis/TimeWarp.h"
#include "takes/editor/ui/PaintLayers.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The piano roll of the take editor's Pitch mode: the take's notes on a semitone grid coloured by
// its key, the sung and edited pitch curves, beats and backing, a toolbar and a panel of per-note
// sliders. It keeps no document: it reads and writes the take editor's TakeEdit and reaches the
// editor's time axis, player and undo through its hooks. Message thread only.
class PitchEditorView : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Callbacks
    {
        std::function<double()> takeLength;
        std::function<double()> viewStart;
        std::function<double()> visibleSeconds;
        std::function<double()> playPosition;
        std::function<void (double time, double factor)> zoomAt;
        std::function<void (double start, double length)> setView;
        std::function<void (double time)> seek;
        std::function<void()> pushUndo;
        std::function<void()> editsChanged;
        std::function<juce::AudioThumbnail*()> backingThumbnail;
        std::function<const timestretch::Beats*()> beats;
    };

    // A note's place on the edited timeline, seconds.
    struct NoteSpan
    {
        double start = 0.0, end = 0.0, leadStart = 0.0;
    };

    enum HitPart : int
    {
        nothing = 0,
        fixButton = 1,
        levelButton = 2,
        snapSegment = 3,
        semitoneSegment = 4,
        alignButton = 5,
        noteBody = 6,
        noteEdge = 7,
        emptyRoll = 8,
        splitButton = 9,
        joinButton = 10,
        asSungButton = 11
    };

    enum SliderIndex
    {
        centreSlider = 0,
        driftSlider,
        vibratoSlider,
        glideSlider,
        formantSlider,
        volumeSlider
    };

    PitchEditorView (ModernLookAndFeel& lookAndFeel, TakeEdit& edit, Callbacks&& callbacks);
    ~PitchEditorView() override;

    // The take editor's entry points.
    void setAnalysis (std::shared_ptr<const pitchanalysis::Result> result, KeyScale key, const juce::String& keyName,
                      bool tuneActive);
    void setStatus (const juce::String& text, float progress, bool isError);
    void editsReplaced();
    // The backing thumbnail was given another source: the roll's picture is drawn again.
    void backingChanged();

    // Model and geometry.
    bool hasUsableAnalysis() const { return analysis != nullptr && analysis->sampleRate > 0.0; }
    void rebuildNotes();
    void refreshSliders();
    void fitPitchRange();
    float timeToX (double t) const;
    double xToTime (float x) const;
    // The roll in this view's coordinates: its left and width carry the time axis.
    juce::Rectangle<int> rollArea() const { return roll; }
    float pitchToY (float pitch) const { return (float) roll.getY() + (topPitch - pitch) * pixelsPerSemitone; }
    float editedCentre (const pitchanalysis::Note& note) const;
    int noteAt (float x, float y) const;
    int partAt (float x, float y) const;
    // The beat grid when it counts: at least four beats and a period above 0; else null.
    const timestretch::Beats* validBeats() const;
    bool isSelected (int id) const;
    const TakeEdit& getEdit() const { return edit; }

    // Texts.
    static juce::String noteLabel (int midiNote);
    juce::String levelName() const;
    juce::String sliderLabel (int slider) const;
    juce::String noteTooltip (int noteIndex) const;

    void drawToolButton (juce::Graphics& g, juce::Rectangle<int> rect, int icon, const juce::String& text, bool hovered,
                         juce::Colour colour, bool filled, bool enabled) const;

    // Editing.
    // Moves the note's pitchShiftCents so that its edited centre becomes `pitch`.
    void setTargetPitch (const pitchanalysis::Note& note, float pitch);
    void stepSelectedPitch (float step, bool byKey);
    void nudgeSelectedTime (double seconds);
    void splitSelectedNote();
    void joinSelectedToPrevious();
    void resetSelectedToAsSung();
    void fixOffPitchNotes();
    void showLevelMenu();
    void alignSelectedToBeat();
    void sliderDragStarted (int slider);
    void sliderDragEnded (int slider);
    void sliderValueChanged (int slider);
    static juce::String sliderTooltip (int slider);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Data (read by the editing gestures and the tests).
    std::shared_ptr<const pitchanalysis::Result> analysis;
    KeyScale key;
    juce::String keyName;
    bool tuneActive = false;
    std::vector<pitchanalysis::Note> notes;
    std::vector<float> editedCurve;
    timestretch::TimeWarp warp;
    std::vector<NoteSpan> spans;
    std::vector<int> selection;
    std::vector<int> leftAsSung;
    int level = 1;
    int dragStep = 0;
    juce::String status;
    float statusProgress = -1.0f;
    bool statusIsError = false;
    std::array<juce::Slider, 6> sliders;
    bool sliderGesture = false;

    // Layout rectangles.
    juce::Rectangle<int> toolbar, fixArea, levelArea, snapArea, semitoneArea, alignArea, statusArea;
    juce::Rectangle<int> labelColumn, roll, bottomPanel, buttonColumn, splitArea, joinArea, asSungArea;
    std::array<juce::Rectangle<int>, 6> sliderLabelCells;

    float topPitch = 72.0f;
    float pixelsPerSemitone = 12.0f;
    float lowPitch = 48.0f, highPitch = 72.0f;
    int hoverPart = nothing;
    int hoverNote = -1;
    // Band selection times while a band drag runs.
    bool bandActive = false;
    double bandStart = 0.0, bandEnd = 0.0;

    // The press being handled: pending is a pressed note whose direction is still open.
    enum DragMode : int { noDrag, pendingDrag, pitchDrag, timeDrag, lengthDrag, bandDrag };
    struct PitchAtPress
    {
        int id = 0;
        float pitch = 0.0f;
    };
    int dragMode = noDrag;
    int pressX = 0;
    float pressY = 0.0f;
    bool dragStarted = false;
    bool undoPushed = false;
    int pressedNote = -1;
    NoteSpan pressedSpan;
    std::vector<PitchAtPress> pitchSnapshot;
    std::vector<TakeEdit::NoteTime> timeSnapshot;

private:
    double takeLength() const { return callbacks.takeLength ? callbacks.takeLength() : 0.0; }
    double viewStart() const { return callbacks.viewStart ? callbacks.viewStart() : 0.0; }
    double visibleSeconds() const { return callbacks.visibleSeconds ? callbacks.visibleSeconds() : 0.0; }
    void paintToolbar (juce::Graphics& g, const ThemePalette& pal);
    void paintRows (juce::Graphics& g, const ThemePalette& pal);
    void paintBacking (juce::Graphics& g, const ThemePalette& pal);
    void paintBeatGrid (juce::Graphics& g, const ThemePalette& pal);
    void paintNotes (juce::Graphics& g, const ThemePalette& pal);
    void paintCurves (juce::Graphics& g, const ThemePalette& pal);
    void paintBottomPanel (juce::Graphics& g, const ThemePalette& pal);
    // The roll and its label column without the band, the reading text and the playhead: rows,
    // backing, beats, notes and curves, kept as a picture while what they show stays the same.
    void paintRollLayer (juce::Graphics& g, const ThemePalette& pal);
    juce::uint64 rollFingerprint (const ThemePalette& pal) const;
    PictureLayer rollLayer;
    int backingGeneration = 0, analysisGeneration = 0;
    int indexOfId (int id) const;
    TakeEdit::NoteEdit noteEditOf (int id) const;
    TakeEdit::NoteTime noteTimeOf (int id) const;
    // Picked note indices in note order, reversed when moving right.
    std::vector<int> pickedIndices (bool reversed) const;
    void pushUndoOnce();
    void editsDone();
    void dragPitch (const juce::MouseEvent& e);
    void dragTime (const juce::MouseEvent& e);
    void dragLength (const juce::MouseEvent& e);

    ModernLookAndFeel& lookAndFeel;
    TakeEdit& edit;
    Callbacks callbacks;

    JUCE_DECLARE_NON_COPYABLE (PitchEditorView)
};
