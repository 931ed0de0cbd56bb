#pragma once

#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace mrlive
{
// A built-in stage of the stage list.
struct StageVenueChoice
{
    juce::String id;
    int icon = 0;
    juce::String title;
    juce::String description;
};

// The three built-in stages, texts translated.
std::vector<StageVenueChoice> stageVenueChoices();

// A gift size of the Stage screen; its position is the size given to the context.
struct StageGiftKind
{
    int icon = 0;
    juce::String title;
    juce::String hint;
    juce::juce_wchar key = 0;
};

// Small, medium and large gift, texts translated.
std::vector<StageGiftKind> stageGiftKinds();

// The translation of a director shot or move name the engine reports; other texts unchanged.
juce::String directorLabel (const juce::String& englishName);

// The preview's director badge: "Wide · Push in · 1.25x", or "Free angle".
juce::String directorBadgeText (const mrcam::CameraEngine::StageDirectorStatus& status);

// The Stage screen: the active scene's stage settings, the director's shots and moves over the
// stage preview, and the audience's gifts with their log. Writes only the active scene.
class StageView : public juce::Component, public juce::ChangeListener, public juce::Timer
{
public:
    explicit StageView (LiveContext& context);
    ~StageView() override;

    // Every control from the active scene, without notifications.
    void refresh();
    // Runs the change on the active scene's stage settings, then reports the edit (always).
    void editStage (const std::function<void (mrcam::StageSettings&)>& change);
    // Sends a gift (0..2) with the typed name, which is used once, and flashes its row.
    void fireGift (int size);

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    // The event-source note's text for the context's shortcut state.
    static juce::String eventSourceText (const LiveContext& context);

    // The built-in stages, one row each.
    class PresetList : public kit::Row
    {
    public:
        explicit PresetList (ModernLookAndFeel& lookAndFeel);

        std::function<void (int)> onPick;
        int selected = 0;

        std::vector<juce::Rectangle<int>> layoutRows (int width) const;
        int getHoveredIndex() const { return hovered; }

        int getPreferredHeight (int width) override;
        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        int rowAt (juce::Point<int> p) const;
        ModernLookAndFeel* lf;
        std::vector<StageVenueChoice> choices;
        int hovered = -1;
    };

    // The three gift rows with their key caps.
    class GiftButtons : public kit::Row
    {
    public:
        explicit GiftButtons (ModernLookAndFeel& lookAndFeel);

        std::function<void (int)> onGift;
        int hovered = -1;
        int flash = -1;

        std::vector<juce::Rectangle<int>> layoutRows (int width) const;

        int getPreferredHeight (int width) override;
        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        int rowAt (juce::Point<int> p) const;
        ModernLookAndFeel* lf;
        std::vector<StageGiftKind> kinds;
    };

    // The context's stage log, newest first. Takes no clicks.
    class Log : public kit::Row
    {
    public:
        explicit Log (LiveContext& context);

        // The viewer, or "Someone", " · " and the gift's title.
        static juce::String headline (const StageLogEntry& entry);

        int getPreferredHeight (int width) override;
        void paint (juce::Graphics&) override;

    private:
        int rowHeight (const StageLogEntry& entry, int width) const;
        LiveContext& context;
    };

    // The composed stage picture with the director's badges and the LED corner editor.
    class Preview : public juce::Component, public juce::Timer
    {
    public:
        explicit Preview (LiveContext& context);
        ~Preview() override;

        // The fitted picture inside 4 px margins; empty when there is no room.
        juce::Rectangle<float> pictureArea() const;
        // The first corner whose centre is less than 16 px away, else -1.
        int cornerAt (juce::Point<float> point) const;

        std::function<void()> onCornersChanged;
        // The picture within 2 x size by size pixels: the engine's preview unless replaced.
        std::function<juce::Image (int size)> picture;
        bool editingCorners = false;
        int draggedCorner = -1;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void timerCallback() override;

    private:
        std::array<juce::Point<float>, 4> cornerPoints (juce::Rectangle<float> area) const;
        LiveContext& context;
        juce::Image scaled; // the last picture at its drawn size
    };

    // The view's components: the left column itself, the right column and the middle area.
    struct Ui : kit::Column
    {
        explicit Ui (LiveContext& context);

        // Left column.
        kit::ToggleRow* stageMode = nullptr;
        PresetList* presets = nullptr;
        kit::Seg ledContent;
        kit::SliderRow* glow = nullptr;
        kit::SliderRow* scanlines = nullptr;
        kit::SliderRow* brightness = nullptr;
        kit::SliderRow* reflection = nullptr;
        kit::ToggleRow* beatLights = nullptr;
        kit::ToggleRow* lasers = nullptr;
        kit::ToggleRow* haze = nullptr;
        kit::ToggleRow* strobe = nullptr;
        kit::ToggleRow* followBeat = nullptr;
        kit::SliderRow* tempo = nullptr;
        kit::Btn* tapTempo = nullptr;
        kit::Note* tempoNote = nullptr;
        kit::SliderRow* seats = nullptr;
        kit::ToggleRow* spill = nullptr;
        kit::ToggleRow* voice = nullptr;
        kit::Btn* crowd = nullptr;
        kit::Btn* crowdBack = nullptr;
        kit::Note* qualityWarning = nullptr;
        kit::Fixed* fullQualityRow = nullptr;
        kit::Btn* fullQuality = nullptr;

        // Right column.
        kit::Column right;
        kit::Note* eventSource = nullptr;
        juce::TextEditor* senderName = nullptr;
        GiftButtons* gifts = nullptr;
        std::array<juce::ComboBox*, 3> rules {};
        kit::Seg whenFull;
        kit::ToggleRow* showNames = nullptr;
        Log* log = nullptr;
        kit::Btn* clearGuests = nullptr;

        // Middle area: children of the view.
        kit::Seg cameraMode;
        kit::Btn adjustCorners;
        kit::Btn resetCorners;
        Preview preview;
        std::vector<std::unique_ptr<kit::Btn>> shots;
        std::vector<std::unique_ptr<kit::Btn>> moves;
        kit::ToggleRow parallax;
        kit::ToggleRow followGifts;
        kit::Note directorNote;

        std::unique_ptr<juce::FileChooser> chooser;
    };

    // Opens the crowd video chooser; the result goes through takeCrowdFile.
    void chooseCrowdVideo();
    // "file:" and the path when it names an existing file; anything else changes nothing.
    void takeCrowdFile (const juce::File& file);
    // The file name of a crowd reference for its button: after the last "/" or "\".
    static juce::String crowdLabel (const juce::String& crowd);

    LiveContext& context;
    std::unique_ptr<Ui> ui;
    int lastQualityDrops = 0;
    // The engine's status for the timer: its getStatus unless replaced.
    std::function<mrcam::EngineStatus()> engineStatus;

private:
    void buildLeftColumn();
    void buildRightColumn();
    void buildMiddleArea();
    void refreshMiddleArea (const mrcam::SceneSettings& scene);
    void refreshRightColumn (const mrcam::SceneSettings& scene);
    void layoutMiddleArea (juce::Rectangle<int> area);
    mrcam::SceneSettings& scene() { return context.activeSceneRef(); }
    bool stageMode() const;

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace mrlive
