#pragma once

#include "ModernLookAndFeel.h"
#include "takes/TakeScan.h"
#include "ui/StudioModal.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;
class TakePlayer;
class HelpFooter;
class OnAirStrip;
class OverlayDialog;

// The recordings page: a detail card for the selected take (stems to listen to, actions,
// waveform, transport), the list of takes newest first and a help footer.
class RecordingsBrowser : public juce::Component,
                          public juce::ListBoxModel,
                          public juce::ChangeListener,
                          public juce::Timer,
                          public StudioModal::Resizable
{
public:
    using TakeEntry = takes::ListedTake;

    // What the pointer is over on the card and the list header.
    enum Target
    {
        none = 0,
        playButton = 1,
        renameButton = 2,
        editChip = 3,
        videoChip = 4,
        downloadChip = 5,
        openFolderChip = 6,
        recordingsFolderChip = 7,
        waveform = 8,
        copyPresetChip = 9,
        firstStemChip = 10
    };

    static constexpr int rowHeight = 46;
    // The help footer's layout value.
    static constexpr int footerOffset = 20;

    RecordingsBrowser (LarimonAudioProcessor& processor, ModernLookAndFeel& paletteOwner, const juce::File& takeToSelect);
    ~RecordingsBrowser() override;

    // The list.
    const std::vector<TakeEntry>& getTakes() const { return takes; }
    int getSelectedIndex() const { return selectedIndex; }
    int getSelectedStem() const { return selectedStem; }
    juce::ListBox& getList() { return list; }
    juce::TextEditor& getRenameEditor() { return renameEditor; }
    juce::Slider& getVolumeSlider() { return volume; }
    OnAirStrip& getOnAirStrip() { return *onAir; }
    juce::Component::SafePointer<OverlayDialog> getDeleteDialog() const { return deleteDialog; }
    juce::Component::SafePointer<OverlayDialog> getReplaceDialog() const { return replaceDialog; }

    void refresh (const juce::File& takeToSelect);
    // Lists these takes in place of a scan (pictures of fixed takes) and selects one.
    void showTakes (std::vector<TakeEntry> list, int select);
    void selectTake (int index, bool play);
    void loadStem (int stem, bool keepPosition);
    void togglePlay();
    void seekToX (int x);

    // Take actions.
    void startRename();
    void cancelRename();
    void commitRename();
    void confirmDelete (int row);
    void deleteTake (const juce::File& folder);
    void downloadTake (int row);
    void downloadSelectedStem();
    void saveCopy (const juce::File& source, const juce::String& suggestedName);
    // The stem heard and the name a copy of it is offered under.
    std::pair<juce::File, juce::String> selectedStemCopy() const;
    // Where a copy is offered: the Downloads folder, else Documents, and the name with ".wav".
    static juce::File defaultCopyFile (const juce::String& suggestedName);
    void saveCopyChosen (const juce::File& chosen, const juce::File& source);
    // The copy itself, once an existing file may be replaced.
    void copyTo (const juce::File& target, const juce::File& source);
    void copyPreset();
    void openSelectedFolder();
    void openRecordingsFolder();
    void editSelectedTake();
    void makeVideoOfSelectedTake();

    // Replaces the content of the modal that holds the browser by the take editor on the take,
    // after the current message; nothing when the modal is gone by then.
    static void openTakeEditorLater (RecordingsBrowser& browser, LarimonAudioProcessor& processor,
                                     ModernLookAndFeel& paletteOwner, const juce::File& takeFolder);

    // Geometry.
    struct Layout
    {
        juce::Rectangle<int> card, nameArea, renameButton, videoChip, editChip, downloadChip, openFolderChip, stemsRow,
            waveform, playButton, timeArea, onAirArea, volumeArea, listHeader, recordingsFolderChip, list, footer;
    };
    const Layout& getLayout() const { return layout; }
    // Placed by paint.
    juce::Rectangle<int> getStemChip (int i) const { return stemChips[(size_t) juce::jlimit (0, 3, i)]; }
    juce::Rectangle<int> getCopyPresetChip() const { return presetChip; }
    int hitTarget (juce::Point<int> p) const;
    int getHoverTarget() const { return hoverTarget; }
    // The time label of the waveform's hover marker, drawn at the hover x; empty when not shown.
    juce::Rectangle<int> hoverLabelBounds() const;

    std::pair<int, int> minimumContentSize() const override;
    juce::String sizeKey() const override { return "recordings"; }
    void applyDefaultSize() override { setSize (defaultWidth, defaultHeight); }
    static constexpr int defaultWidth = 800, defaultHeight = 590;

    // Text helpers of the page.
    static int chipWidthFor (const juce::String& text);
    static void drawChip (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area, int icon,
                          const juce::String& label, juce::Colour colour, bool hovered, bool primary);
    static int rowButtonAt (int w, int h, juce::Point<int> p);
    // The preview volume's speaker at the area's left and its level ("off" or "-6.5 dB") in its
    // right 54 pixels; the slider lies between.
    // The preview volume slider of the take pages: -40..0 dB in 0.5 dB steps, double-click or
    // Alt-click back to 0 dB, kept in the player's preview gain; then onChanged.
    static void setUpPreviewVolume (juce::Slider& slider, TakePlayer& player, std::function<void()> onChanged);
    // The round play button: pause while playing, else play.
    static void drawPlayButton (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area, bool playing,
                                bool hovered);
    static void drawPreviewVolume (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area, float gainDb);
    static juce::String formatPlayTime (double seconds);
    static juce::String formatTakeDate (juce::int64 t, juce::int64 nowMs);
    static bool isSameLocalDay (juce::int64 a, juce::int64 b);
    static juce::String stemLabel (const juce::File& stem);
    static bool takeHasStem (const TakeEntry& take, const juce::String& fileName);

    // The clock behind "Today" and "Yesterday"; the system's when empty.
    std::function<juce::int64()> clock;
    // Opens the file manager on an item and the recordings folder with the desktop's opener;
    // both run off the message thread.
    std::function<void (const juce::File&)> revealItem, openFolderWithApp;

    // Component, list and input.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    int getHoveredRow() const { return hoveredRow; }
    int getHoveredRowButton() const { return hoveredRowButton; }

private:
    bool isRecording() const;
    bool isPreviewPlaying() const;
    double playerLength() const;
    const TakeEntry* selectedTake() const;
    void toast (int kind, const juce::String& title, const juce::String& message);
    // The rename button, the stem chips and the "Copy preset" chip of the selected take.
    void placeTakeRow();
    int nameWidth() const;
    void paintCard (juce::Graphics& g, const ThemePalette& pal);
    juce::int64 nowMs() const;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    std::unique_ptr<HelpFooter> footer;
    std::vector<TakeEntry> takes;
    int selectedIndex = -1;
    int selectedStem = 0;

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 4 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };

    juce::ListBox list;
    juce::TextEditor renameEditor;
    juce::Slider volume;
    std::unique_ptr<OnAirStrip> onAir;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<OverlayDialog> deleteDialog, replaceDialog;

    int hoveredRow = -1, hoveredRowButton = -1;
    Layout layout;
    std::array<juce::Rectangle<int>, 4> stemChips;
    juce::Rectangle<int> presetChip;
    int hoverTarget = 0;
    int hoverX = -1;
    bool scrubbing = false;
    bool wasPlaying = false;
    // The number of the page's last load of the take player.
    juce::uint64 ownLoad = 0;

    JUCE_DECLARE_NON_COPYABLE (RecordingsBrowser)
};
