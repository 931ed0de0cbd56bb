#pragma once

#include <juce_graphics/juce_graphics.h>

// The take editor's areas for a size, mode and line count, and the hit zone under a point. An
// area of zero size is absent and never hit.
struct TakeEditorLayout
{
    enum Mode
    {
        waveformMode = 0,
        pitchMode = 1,
        voiceMode = 2,
        masterMode = 3
    };

    // What a point can be over.
    enum Zone
    {
        none = 0, recordingsChip, autoTidyChip, resetChip, playButton, wave, inLine, outLine, fadeInHandle,
        fadeOutHandle, firstMute, secondMute, loudnessRow, loudnessTarget, fileTypeBox, exportButton, videoButton,
        cancelButton, selectionStartEdge, selectionEndEdge, silenceChip, otherTakesChip, cleanNoiseChip, overviewBar,
        zoomInButton, zoomOutButton, fitButton, undoButton, redoButton, waveformTab, pitchTab, voiceTab, masterTab,
        regionChip
    };

    // Chip widths of the translated labels (the recordings page's chipWidthFor).
    struct Widths
    {
        int recordings = 0, cleanNoise = 0, autoTidy = 0, reset = 0;
        int waveformTab = 0, pitchTab = 0, voiceTab = 0, masterTab = 0;
        int makeVideo = 0, exportText = 0, cancel = 0;
        // The label "Even out the loudness to" in its font, rounded up.
        int loudnessLabel = 0;
        // The widest loudness target text in its font with the button's margins and chevron; the
        // target button is at least 150 wide.
        int loudnessTarget = 0;
    };

    // The default height of a mode: 420 + 44 a line (+ 50 with two) in Waveform mode, 698, 824, 728.
    static int preferredHeight (int mode, int lineCount);
    static constexpr int defaultWidth = 830;
    // The heights the Voice and Song colour panels are laid out at when their area is smaller.
    static constexpr int voicePanelHeight = 596, masterPanelHeight = 500;

    // The layout pass. rollArea: the pitch view's roll (x and width) in Pitch mode, empty otherwise.
    static TakeEditorLayout make (int width, int height, int mode, int lineCount, const Widths& widths,
                                  juce::Rectangle<int> rollArea = {});

    int mode = 0, lineCount = 0;
    juce::Rectangle<int> header, recordings, title, undo, redo, cleanNoise, autoTidy, reset;
    juce::Rectangle<int> tabRow, tabs[4], zoomOut, zoomIn, fit;
    juce::Rectangle<int> content, overview;
    juce::Rectangle<int> transport, play, timeText, strip, volume, volumeSlider;
    juce::Rectangle<int> lineRows[2], lineNames[2], lineSliders[2], lineGainTexts[2], mutes[2];
    juce::Rectangle<int> loudness, loudnessSwitch, loudnessLabelArea, loudnessTargetButton, loudnessText;
    juce::Rectangle<int> exportRow, fileType, sizeText, video, exportArea, cancel;

    // What the hit test reads besides the areas: x positions come from the editor's time axis.
    struct Marks
    {
        double takeLength = 0.0;
        bool exporting = false;
        float inX = 0.0f, outX = 0.0f, fadeInX = 0.0f, fadeOutX = 0.0f;
        bool hasSelection = false;
        float selectionStartX = 0.0f, selectionEndX = 0.0f;
        juce::Rectangle<int> silenceChip, regionChip, otherTakesChip;
    };
    int hitTestZone (juce::Point<int> p, const Marks& marks) const;
};
