#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LarimonAudioProcessor;
class ModernLookAndFeel;

// The karaoke window. Until the karaoke pages come it shows a page that says so; the callbacks,
// the pause hook, the child window and the calls the main window makes are already in place.
class KaraokeWindow : public juce::DocumentWindow
{
public:
    KaraokeWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~KaraokeWindow() override;

    // Filled by the main window.
    std::function<void()> onClosed, onRecord, onTakes, onMakeVideo, onShowMainWindow;
    std::function<void (juce::Rectangle<int> screenArea)> onSingersMenu, onScoreSettings;
    std::function<void()> onScoreToggle;
    // Pauses the karaoke video; may be left empty.
    std::function<void()> pauseHook;
    // A window of the karaoke page that stands over this one, if any.
    juce::Component::SafePointer<juce::Component> childWindow;

    // Shows the window, centred on the component the first time.
    void showCentredOn (juce::Component& component);
    // The title of the song now playing; empty while an advertisement plays (and until the page comes).
    juce::String currentSongTitle() const { return {}; }
    // The application toast (the window has no toast layer of its own yet).
    void showToast (int kind, const juce::String& title, const juce::String& text, int durationMs);
    // Remembers the song's key for the caller (limited to -12..12).
    void setSongKeyForSinger (const juce::String& videoId, int semitones);
    // The library song with this video id: none until the library comes.
    bool findLibrarySong (const juce::String& videoId) const;

    struct SongKey
    {
        juce::String videoId;
        int semitones = 0;
    };
    const SongKey& lastSongKey() const { return songKey; }

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The size the karaoke window opens with.
    static constexpr int openWidth = 1440, openHeight = 960;

private:
    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    SongKey songKey;
    bool placed = false;

    JUCE_DECLARE_NON_COPYABLE (KaraokeWindow)
};
