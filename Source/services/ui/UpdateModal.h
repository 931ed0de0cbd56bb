#pragma once

#include "services/UpdateManager.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include <vector>

// The update dialog: a borderless window of its own, centred over the main window, that checks
// for a new version, shows its release notes, downloads and hands over the installer, postpones
// the update or opens the release page. It follows the manager's state on every paint.
class UpdateModal : public juce::Component,
                    private juce::Timer
{
public:
    struct NoteLine
    {
        enum Kind
        {
            Heading = 0,
            Bullet = 1,
            Paragraph = 2
        };
        int kind = Paragraph;
        juce::String text;

        bool operator== (const NoteLine& o) const { return kind == o.kind && text == o.text; }
    };

    explicit UpdateModal (UpdateManager& manager);
    ~UpdateModal() override;

    static std::vector<NoteLine> parseReleaseNotes (const juce::String& text);
    static juce::String cleanNoteMarkdown (const juce::String& text);
    // "25.0 MB"; "size unknown" for 0 or less.
    static juce::String formatBytesText (juce::int64 bytes);

    void setOwner (juce::Component* editor) { owner = editor; }
    std::function<void()> onChanged, onClosed;

    // Whether this process has the foreground window; the dialog stays above others only then.
    std::function<bool()> isForeground = [] { return juce::Process::isForegroundProcess(); };
    // The display area to fit in; empty: the owner's display (or the main one).
    std::function<juce::Rectangle<int>()> displayAreaOverride;

    // Shows the dialog, as the main window does; starts its 50 ms timer.
    void show();
    void updateBounds();
    void relayout();
    void refresh();
    void dismiss();
    void checkAgain();
    void onCheckFinished (bool hasUpdate, bool mandatory, const UpdateManager::ReleaseInfo& info);
    void startInstall();
    void onDownloadResult (bool ok, const juce::String& message);
    void snooze24h();
    void openReleasePage();

    int notesHeight (int width) const;
    // Height for the state and notes on a display area (before its width is fitted).
    int preferredHeight (juce::Rectangle<int> area) const;
    juce::Rectangle<int> getCloseBounds() const { return closeButton; }
    juce::Rectangle<int> getPrimaryBounds() const { return primaryButton; }
    juce::Rectangle<int> getSecondBounds() const { return secondButton; }
    juce::Rectangle<int> getThirdBounds() const { return thirdButton; }
    juce::Rectangle<int> getNotesArea() const { return notesArea; }
    int getScroll() const { return scroll; }
    const std::vector<NoteLine>& getNoteLines() const { return noteLines; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void timerCallback() override;
    void refreshNotes();
    juce::Rectangle<int> displayArea() const;
    int stateKey() const;
    bool isRequired() const;
    void applyKeptAbove();
    void shapeCorners();
    void onInstallerResult (bool ok, const juce::String& message);
    juce::TextLayout layoutNoteLine (const NoteLine& line, int width) const;
    void drawDialogButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool filled,
                           juce::Colour colour) const;

    UpdateManager& manager;
    juce::WeakReference<juce::Component> owner;
    juce::Rectangle<int> closeButton, primaryButton, secondButton, thirdButton, notesArea;
    std::vector<NoteLine> noteLines;
    juce::String notesKey;
    bool notesKeySet = false;
    int scroll = 0;
    int lastStateKey = -1;
    std::optional<juce::Point<int>> hover;
    bool dragging = false;
    bool keptAbove = false;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateModal)
    JUCE_DECLARE_NON_COPYABLE (UpdateModal)
};

// The dark variant of the current theme's palette, cached for the process.
const ThemePalette& updateDialogPalette();
