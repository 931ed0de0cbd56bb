#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

class LarimonAudioProcessor;

// The take tools as far as the program has them yet: each page lists the take folders newest
// first and says that the rest comes later.
class TakeListPage : public juce::Component
{
public:
    TakeListPage (ModernLookAndFeel& lookAndFeel, const juce::String& heading, const juce::File& selected);

    const juce::Array<juce::File>& getTakes() const { return takes; }
    int getSelectedIndex() const { return selectedIndex; }
    // Shows these takes instead of the recordings folder's (the gallery's fixtures).
    void setTakes (const juce::Array<juce::File>& list, int selected);

    void paint (juce::Graphics&) override;

protected:
    ModernLookAndFeel& lookAndFeel;
    juce::String heading;
    juce::Array<juce::File> takes;
    int selectedIndex = -1;
};

// The Recordings list: the take to select is marked.
class RecordingsBrowser : public TakeListPage
{
public:
    RecordingsBrowser (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, const juce::File& takeToSelect);
};

// The take editor of one take.
class TakeEditor : public TakeListPage
{
public:
    TakeEditor (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, const juce::File& takeFolder);
};

// The video maker's window for one take.
class VideoMakerWindow : public juce::DocumentWindow
{
public:
    VideoMakerWindow (ModernLookAndFeel& lookAndFeel, const juce::File& takeFolder,
                      std::function<void (const juce::File&)> onEditTake);
    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The size the video maker opens with.
    static constexpr int openWidth = 1240, openHeight = 880;

    std::function<void (const juce::File&)> onEditTake;
};

// Opens the video maker on the take (closing an open one) over the anchor. False when the take
// folder is missing.
bool openVideoMakerForTake (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                            const juce::File& takeFolder, juce::Component* anchor,
                            std::function<void (const juce::File&)> onEditTake, bool hideOwner);
// The open video maker window, or null.
VideoMakerWindow* openVideoMakerWindow();
