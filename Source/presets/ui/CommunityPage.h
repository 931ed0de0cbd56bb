#pragma once

#include "ModernLookAndFeel.h"
#include "presets/CommunityLibrary.h"
#include "presets/SharedPreset.h"
#include "ui/OverlayDialog.h"

#include <array>
#include <functional>
#include <vector>

class LarimonAudioProcessor;

// The page on which singers exchange vocal chains: the community library's presets as cards
// ("Community Presets") and the current chain as a code or JSON for the clipboard, a pasted code
// previewed before it applies, and a publish form ("Quick Share"). Custom-painted apart from its
// three text fields. Message thread only.
class CommunityPage : public juce::Component
{
public:
    enum class Tab
    {
        communityPresets = 0,
        quickShare = 1
    };

    static constexpr int cardsPerPage = 6;
    static constexpr int shownChanges = 8;

    CommunityPage (LarimonAudioProcessor& processor, ModernLookAndFeel* paletteOwner, CommunityLibrary& library,
                   int initialTab);
    ~CommunityPage() override;

    // Called after the page changed parameters (a card applied, an import applied or undone).
    std::function<void()> onSettingsChanged;

    void setTab (int tab);
    Tab getTab() const { return tab; }

    // "All" followed by the six genres, translated.
    static juce::StringArray communityGenreChips();

    // Actions behind the page's buttons.
    void selectGenre (int chip);
    bool canPageBack() const;
    bool canPageForward() const;
    void pageBack();
    void pageForward();
    void applyCardPreset (int slot);
    void rateCardPreset (int slot, int stars);
    void copyPresetCode();
    void copyPresetJson();
    void pasteAndPreview();
    void undoImport();
    void publishPreset();
    void stepPublishGenre (int direction);
    void stepPublishVoiceType (int direction);

    // A button of the import dialog: does nothing once the page is gone.
    static void closeImportDialog (juce::Component::SafePointer<CommunityPage> page, bool apply,
                                   SharedPreset preset);

    const juce::String& getStatusText() const { return statusText; }
    bool isStatusError() const { return statusIsError; }
    int getGenreFilter() const { return genreFilter; }
    const std::vector<int>& getFiltered() const { return filtered; }
    int getPageOffset() const { return pageOffset; }
    int shownCardCount() const;
    const juce::String& getAppliedPresetId() const { return appliedPresetId; }
    const juce::NamedValueSet& getImportUndo() const { return importUndo; }
    const juce::String& getImportedPresetName() const { return importedPresetName; }
    OverlayDialog* getImportDialog() const { return importDialog.getComponent(); }
    int getPublishGenre() const { return publishGenre; }
    int getPublishVoiceType() const { return publishVoiceType; }
    juce::TextEditor& getNameField() { return nameField; }
    juce::TextEditor& getAuthorField() { return authorField; }
    juce::TextEditor& getDescriptionField() { return descriptionField; }
    // The code the code box showed at its last paint (empty before the first).
    const juce::String& getShownCode() const { return shownCode; }

    // The areas that start the actions, from the page's size.
    struct Layout
    {
        juce::Rectangle<int> tabBar, tabs[2], statusPill;
        std::array<juce::Rectangle<int>, 7> chips;
        juce::Rectangle<int> previousArrow, nextArrow;
        std::array<juce::Rectangle<int>, cardsPerPage> cards, applyButtons;
        std::array<std::array<juce::Rectangle<int>, 5>, cardsPerPage> stars;
        juce::Rectangle<int> left, right, snapshotBox, codeBox, shareArea;
        juce::Rectangle<int> copyCode, copyJson, paste, undo; // undo is empty without an undo set
        juce::Rectangle<int> nameField, authorField, descriptionField, genreRow, voiceTypeRow;
        juce::Rectangle<int> genreLeft, genreRight, voiceLeft, voiceRight, publish;
    };
    const Layout& getLayout() const { return layout; }

    // Test seams: what the hover state says.
    struct Hover
    {
        int tab = -1, chip = -1, applySlot = -1, starSlot = -1, star = -1;
        bool copyCode = false, copyJson = false, undo = false, paste = false, publish = false;
        bool genreLeft = false, genreRight = false, voiceLeft = false, voiceRight = false;
        bool previous = false, next = false;
    };
    const Hover& getHover() const { return hover; }
    // Stars a card shows filled now: the hovered star, else the user's rating, else the rounded average.
    int filledStars (int slot) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

private:
    void setStatus (const juce::String& message, bool failure, const juce::String& title);
    void reportSaveFailure();
    void refilter();
    const PresetMeta* presetInSlot (int slot) const;
    PresetMeta* recordWithId (const juce::String& id);
    SharedPreset makeShareSnapshot() const;
    juce::String currentCode();
    void applyImport (const SharedPreset& preset);
    void layOut();
    void layoutShareButtons();
    void styleTextFields();
    void showFields();
    void updateHover (juce::Point<int> p);

    void paintTabs (juce::Graphics&);
    void paintStatus (juce::Graphics&);
    void paintCommunity (juce::Graphics&);
    void paintCard (juce::Graphics&, int slot, const PresetMeta&);
    void paintQuickShareLeft (juce::Graphics&);
    void paintQuickShareRight (juce::Graphics&);
    void paintSelectorRow (juce::Graphics&, juce::Rectangle<int> row, const juce::String& label,
                           const juce::String& value, bool leftHover, bool rightHover);
    void paintArrowButton (juce::Graphics&, juce::Rectangle<int> area, int direction, bool hovered);
    void drawPageButton (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool filled,
                         bool hovered);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel* paletteOwner;
    CommunityLibrary& library;

    Tab tab = Tab::communityPresets;
    juce::String statusText;
    bool statusIsError = false;
    int genreFilter = 0;
    std::vector<int> filtered;
    int pageOffset = 0;
    juce::String appliedPresetId;
    juce::NamedValueSet importUndo;
    juce::String importedPresetName;
    juce::Component::SafePointer<OverlayDialog> importDialog;
    juce::TextEditor nameField, authorField, descriptionField;
    int publishGenre = 0, publishVoiceType = 0;

    Layout layout;
    Hover hover;

    // The last exported code and what it was made from.
    juce::String codeKey, cachedCode, shownCode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommunityPage)
};
