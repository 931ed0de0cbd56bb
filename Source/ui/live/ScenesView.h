#pragma once

#include "ui/KitButtons.h"
#include "ui/KitLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace mrlive
{
class LiveContext;
class LivePreview;

// The Scenes screen: the scene library (its status bar, filter chips, tile grid and a note) on the
// left, the live preview with a card about the chosen background on the right. It keeps only the
// chosen filter (in the grid) and rebuilds everything on each change message of the context.
class ScenesView : public juce::Component, public juce::ChangeListener
{
public:
    class Grid;
    class LibraryBar;

    // The card under the preview: whose background, its name and its download state.
    class Info : public kit::Row
    {
    public:
        struct Texts
        {
            juce::String heading, title, status;
            juce::uint32 statusColour = 0;
        };

        explicit Info (LiveContext& context);

        Texts compose() const;
        int heightForWidth (int width) const;
        int getPreferredHeight (int width) override { return heightForWidth (width); }
        void paint (juce::Graphics& g) override;

    private:
        LiveContext* context;
    };

    struct Ui
    {
        Ui (ModernLookAndFeel& lookAndFeel);

        kit::Column left;
        kit::Column right;
        LibraryBar* bar = nullptr;
        kit::Chips* chips = nullptr;
        Grid* grid = nullptr;
        LivePreview* preview = nullptr;
        Info* info = nullptr;
        std::vector<juce::String> filterKeys;
    };

    explicit ScenesView (LiveContext& context);
    ~ScenesView() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void refresh();
    void resized() override;

    Ui& ui() { return *parts; }

private:
    void chipClicked (int index);
    void downloadTick();
    void layOutRightIfInfoChanged();

    LiveContext* context;
    std::unique_ptr<Ui> parts;

    JUCE_DECLARE_NON_COPYABLE (ScenesView)
};
} // namespace mrlive
