#pragma once

#include "ModernLookAndFeel.h"
#include "takes/TakeEdit.h"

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

// The video maker's window for one take.
class VideoMakerWindow : public juce::DocumentWindow
{
public:
    VideoMakerWindow (ModernLookAndFeel& lookAndFeel, const juce::File& takeFolder,
                      std::function<void (const juce::File&)> onEditTake);
    // Shows the owner again.
    ~VideoMakerWindow() override;
    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The size the video maker opens with.
    static constexpr int openWidth = 1240, openHeight = 880;

    std::function<void (const juce::File&)> onEditTake;
    // The window hidden while this one is open, shown again when it closes.
    juce::Component::SafePointer<juce::Component> owner;
    // The take's document as the opener had it, and whether it has edits to render first.
    TakeEdit document;
    bool hasEdits = false;
};

// Closes a video maker window that is open and opens one for the take on the display holding the
// anchor's centre (screen coordinates; the main display when it is empty). Null when the take
// folder is missing.
VideoMakerWindow* openVideoMakerWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                                        const juce::File& takeFolder, const TakeEdit& document, bool hasEdits,
                                        juce::Rectangle<int> anchorArea);

// openVideoMakerWindow with the take's saved document over the anchor component; with hideOwner the
// anchor's visible top-level window is hidden until the maker closes. False when the take folder is
// missing.
bool openVideoMakerForTake (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                            const juce::File& takeFolder, juce::Component* anchor,
                            std::function<void (const juce::File&)> onEditTake, bool hideOwner);
// The open video maker window, or null.
VideoMakerWindow* openVideoMakerWindow();
