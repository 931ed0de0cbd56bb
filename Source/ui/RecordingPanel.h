#pragma once

#include "ModernLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class LarimonAudioProcessor;
class SessionRecorder;

// Why the last take lacks some of its audio, for the texts shown once it is saved; empty when it
// lacks nothing.
juce::String savedTakeLossText (const SessionRecorder& recorder);

// The main window's strip for recording takes: Record / Stop, the elapsed time or the last
// result with the free disk space, a scrolling level meter of the stream mix and a button that
// opens the take folder. It stops a take by itself when the disk is almost full.
class RecordingPanel : public juce::Component, public juce::Timer
{
public:
    RecordingPanel (LarimonAudioProcessor& processor, ModernLookAndFeel& paletteOwner);
    ~RecordingPanel() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback() override;
    void visibilityChanged() override;

    void toggleRecording();
    void openFolder();
    void refreshFreeSpace();

    enum Status
    {
        ready = 0,
        saved = 1,
        cantStart = 2,
        diskFull = 3,
        writeFailed = 4
    };

    // What the text area says: the title of line 1 (and the elapsed time while recording), and
    // line 2's detail, or the "Open folder" link in its place.
    struct Line
    {
        juce::String text;
        juce::Colour colour;
        bool bold = false;
    };
    struct Texts
    {
        Line title, elapsed, detail;
        bool link = false;
    };
    Texts texts (bool recording) const;

    // Seams: the millisecond clock, the free bytes of a folder's volume and the recordings root.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<juce::int64 (const juce::File&)> freeSpaceOf;
    std::function<juce::File()> recordingsRoot;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& paletteOwner;
    juce::Rectangle<int> recordButton, textArea, folderButton, meterArea;
    juce::Rectangle<int> linkArea;
    int hover = 0;
    int status = ready;
    juce::String errorText;
    double statusUntilMs = 0.0;
    double toggleTimeMs = 0.0;
    bool lastRecording = false;
    juce::int64 freeBytes = -1;
    double lastDiskCheckMs = 0.0;
    double lastRecordRetryMs = 0.0;
    std::vector<float> meterValues;

private:
    void drawRecordButton (juce::Graphics& g, bool recording, float pulse);
    void drawTextArea (juce::Graphics& g, bool recording, float pulse);
    void drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area, bool recording);
    void drawFolderButton (juce::Graphics& g);
    void drawOpenFolderLink (juce::Graphics& g, juce::Rectangle<int> line);
    // "%size%" and "%time%" of the free-space texts.
    juce::String withFreeSpace (const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE (RecordingPanel)
};
