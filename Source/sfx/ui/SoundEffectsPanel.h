#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ChoiceMenu.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LarimonAudioProcessor;
class ModernLookAndFeel;
class QuickActions;
class StudioModal;
struct ThemePalette;

// Colour of a PK sound group: music, meme, everything else.
juce::Colour groupColour (const juce::String& groupId, const ThemePalette& palette);
// Icon number of a PK sound, by its id and group.
int soundIconFor (const juce::String& soundId, const juce::String& groupId);
// "m:ss", at least one second.
juce::String formatSeconds (double seconds);
// "45 kB", "3.5 MB", "13 MB".
juce::String formatMegabytes (juce::int64 bytes);
// "1 sound", "12 sounds".
juce::String soundCountText (int count);

// The sound pads: tabs Pads, Library, My sounds and Manage above a scrolling content area, and a
// bottom bar with the pad volume and "Stop all". Message thread only.
class SoundEffectsPanel : public juce::Component,
                          public juce::FileDragAndDropTarget,
                          private juce::Timer,
                          private juce::ChangeListener
{
public:
    enum Tab { padsTab = 0, libraryTab, mySoundsTab, manageTab };

    // What lies under a point; index as the kind says (pad, tab, button, tile or group).
    struct Target
    {
        int kind = 0, index = -1;
        bool operator== (const Target& o) const { return kind == o.kind && index == o.index; }
        bool operator!= (const Target& o) const { return ! operator== (o); }
    };

    struct LibraryGroupLayout
    {
        juce::String groupId;
        juce::Rectangle<int> header, downloadButton, menuButton;
    };

    SoundEffectsPanel (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, StudioModal& modal);
    ~SoundEffectsPanel() override;

    void setTab (int newTab);
    int getTab() const { return tab; }
    void updateLayout();
    std::vector<int> padsForTab (int forTab) const;
    int tabNaturalWidth (int forTab) const;
    static juce::String tabLabel (int forTab);
    static juce::String manageButtonLabel (int button);
    Target targetAt (int x, int y) const;
    // Bare keys may play pads: not on Manage, showing, the program in front, the window focused
    // and no text field focused.
    bool numberKeysActive() const;

    // Layout results, for the window's tests and the benchmark.
    bool isSingleColumn() const { return singleColumn; }
    bool areTabsCompressed() const { return tabsCompressed; }
    bool isSelectedTabFull() const { return selectedTabFull; }
    bool hasCompactRows() const { return compactRows; }
    bool hasAddTile() const { return showAddTile; }
    const std::vector<int>& getShownPads() const { return shownPads; }
    const std::array<juce::Rectangle<int>, 4>& getTabRects() const { return tabRects; }
    const std::vector<juce::Rectangle<int>>& getTileRects() const { return tileRects; }
    const std::vector<juce::Rectangle<int>>& getManageRowRects() const { return manageRowRects; }
    const std::array<juce::Rectangle<int>, 4>& getManageButtonRects() const { return manageButtonRects; }
    const juce::String& getEmptyText() const { return emptyText; }
    juce::Rectangle<int> getEmptyTextArea() const { return emptyTextArea; }
    juce::Rectangle<int> getContentArea() const { return contentArea; }
    juce::Rectangle<int> getStopAllArea() const { return stopAllArea; }
    int getContentHeight() const { return contentHeight; }
    int getScrollY() const { return scrollY; }
    Target getHover() const { return { hoverKind, hoverIndex }; }
    juce::Slider& getVolumeSlider() { return volumeSlider; }
    // Whether the tab's label and count are drawn, as paintTabs decides.
    bool tabShowsLabel (int forTab) const;
    bool tabShowsCount (int forTab) const;

    // Pad tiles and rows.
    juce::KeyPress padKeyShown (int padIndex) const;
    // The key text of a tile, "! " before it when the hotkey failed while number keys are off.
    juce::String padKeyLabel (int padIndex) const;
    // The two text lines of a Manage row: detail (under the name) and shortcut label.
    juce::String manageRowDetail (int padIndex) const;
    juce::String manageRowShortcut (int padIndex) const;
    static juce::String volumeText (float gain);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The timer's step, callable from tests: repaints when something changed or plays, and a
    // download button when its shown progress changed.
    void tick() { timerCallback(); }
    // The repaint timer's period in ms, 0 when stopped.
    int timerPeriod() const { return isTimerRunning() ? getTimerInterval() : 0; }

    // Adding sounds and the pad dialogs. Pad index -1 stands for a new pad.
    void chooseSoundFile (int padIndex);
    // Where the chooser opens: the user's Music folder, else the home folder.
    static juce::File soundChooserFolder();
    void onSoundFileChosen (int padIndex, const juce::File& file);
    // Where the open dialog's answer goes: onSoundFileChosen, only while the panel exists.
    std::function<void (const juce::File&)> soundFileReceiver (int padIndex);
    void showAddSoundMenu();
    void showLoadError (const juce::String& title, const juce::String& message);
    void showRenameBox (int padIndex);
    // The rename box's save: trimmed, at most 24 characters; empty gives the default name back.
    void renamePad (int padIndex, const juce::String& text);
    void showShortcutCapture (const juce::String& subtitle, std::function<bool (const juce::KeyPress&)> onKey);
    // Runs fn on the message thread later, only while the panel still exists.
    void runLater (std::function<void (SoundEffectsPanel&)> fn);
    // A sound file by its extension: WAV, MP3, FLAC, Ogg or AIFF.
    static bool hasSoundExtension (const juce::String& path);
    int getDropTarget() const { return dropTarget; }

    // The Library tab.
    void layoutLibrary (int width, int& height);
    juce::String libraryButtonText (const juce::String& groupId) const;
    const std::vector<LibraryGroupLayout>& getLibraryGroups() const { return libraryGroups; }
    const std::vector<juce::String>& getLibraryRowIds() const { return libraryRowIds; }
    const std::vector<juce::Rectangle<int>>& getLibraryRowRects() const { return libraryRowRects; }
    ChoiceMenu soundMenu (const juce::String& soundId) const;
    void handleSoundMenu (const juce::String& soundId, int pad, bool pinned, const juce::String& group, int choice);
    void showSoundMenu (const juce::String& soundId);
    ChoiceMenu groupMenu (int group) const;
    void handleGroupMenu (const juce::String& groupId, int choice);
    void showGroupMenu (int group);

    // Pad and shortcut menus.
    ChoiceMenu padMenu (int padIndex) const;
    void handlePadMenu (int padIndex, int choice);
    void showPadMenu (int padIndex);
    ChoiceMenu removePadMenu (int padIndex) const;
    void handleRemovePad (int padIndex, int choice);
    void confirmRemovePad (int padIndex);
    // The playable library sounds; ids gets the sound of each choice (choice id - 1000).
    ChoiceMenu libraryChooser (const juce::String& title, const juce::String& currentId,
                               std::vector<juce::String>& ids) const;
    void showLibraryChooser (const juce::String& title, const juce::String& currentId,
                             std::function<void (const juce::String&)> onPick);
    ChoiceMenu shortcutOptionsMenu() const;
    void handleShortcutOptions (int choice);
    void showShortcutOptions();
    ChoiceMenu restoreDefaultsMenu() const;
    void handleRestoreDefaults (int choice);
    void confirmRestoreDefaults();
    void handleAddSoundMenu (int choice);
    void scrollToEnd();
    // The pad volume preset nearest to a gain, ties to the lower: 0.5, 0.75, 1.0 or 1.5.
    static float nearestVolumePreset (float gain);

    // Called with each menu as it opens.
    std::function<void (const ChoiceMenu&)> onMenuShown;

private:
    void timerCallback() override;
    // Repaints the download buttons whose text (the whole percent) changed since the last tick.
    void repaintChangedDownloadButtons();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paintTabs (juce::Graphics&) const;
    void paintBottomBar (juce::Graphics&) const;
    void paintPadTile (juce::Graphics&, juce::Rectangle<int> rect, int padIndex, bool hovered, bool moreHovered) const;
    void paintAddTile (juce::Graphics&, juce::Rectangle<int> rect, const juce::String& label, bool highlighted) const;
    void paintManageButton (juce::Graphics&, juce::Rectangle<int> rect, int iconNumber, const juce::String& label,
                            juce::Colour accent, bool hovered) const;
    void paintManageRow (juce::Graphics&, juce::Rectangle<int> rect, int padIndex) const;
    void paintLibraryGroup (juce::Graphics&, const LibraryGroupLayout& layout, int index) const;
    void paintLibraryTile (juce::Graphics&, juce::Rectangle<int> rect, const juce::String& soundId, bool hovered,
                           bool menuHovered) const;
    void showMenu (const ChoiceMenu& menu, std::function<void (SoundEffectsPanel&, int)> handler);

    int tabCount (int forTab) const; // -1: none
    juce::Colour padColour (int padIndex) const;
    bool padPlaying (int padIndex) const;
    bool padHotkeyFailed (int padIndex) const;
    int stateHashNow() const;
    bool anySlotPlaying() const;

    LarimonAudioProcessor& processor;
    QuickActions& quickActions;
    ModernLookAndFeel& lookAndFeel;
    StudioModal& modal;
    juce::Slider volumeSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int tab = padsTab;
    std::vector<int> shownPads;
    bool showAddTile = false, singleColumn = false, tabsCompressed = false, selectedTabFull = true, compactRows = false;
    std::array<juce::Rectangle<int>, 4> tabRects;
    juce::Rectangle<int> contentArea, bottomBar, stopAllArea, speakerIconArea;
    std::vector<juce::Rectangle<int>> tileRects, manageRowRects;
    std::array<juce::Rectangle<int>, 4> manageButtonRects;
    juce::String emptyText;
    juce::Rectangle<int> emptyTextArea;
    std::vector<LibraryGroupLayout> libraryGroups;
    std::vector<juce::String> libraryRowIds;
    std::vector<juce::Rectangle<int>> libraryRowRects;
    int contentHeight = 0, scrollY = 0;
    int hoverKind = 0, hoverIndex = -1;
    int dropTarget = -2;
    int stateHash = 0;
    bool numberKeysShown = false;
    std::map<juce::String, juce::String> downloadButtonTexts; // group id -> text last repainted

    JUCE_DECLARE_NON_COPYABLE (SoundEffectsPanel)
};
