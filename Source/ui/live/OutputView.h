#pragma once

#include "ui/KitLayout.h"
#include "ui/KitControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace mrlive
{
class LiveContext;

// The Go live screen: the virtual camera and the output window, the output format, the camera,
// the alignment of sound and picture with its clap check, the performance figures, a live preview
// and the guides for the live apps. It owns no setting: controls write the context and apply it.
class OutputView : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    explicit OutputView (LiveContext& context);
    ~OutputView() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The controls and notes from the context and a fresh engine status.
    void refreshFromContext();
    // The figures, notes and meters from a fresh engine status.
    void refreshFigures();
    // The camera box from the current camera list; unchanged while the ids stay the same.
    void refreshCameraList();
    // A clap check of 8 s, or a toast when no camera is open.
    void startClapCheck();
    // Selects the guide tab (no change handler) and shows its steps.
    void showGuide (int app);

    // Rounded to the nearest whole number (halves to even), then " ms".
    static juce::String formatMilliseconds (float milliseconds);

    // The virtual camera's row: a state dot, "Mirel Camera", the detail text and the switch.
    class VirtualCameraRow : public kit::Row
    {
    public:
        explicit VirtualCameraRow (LiveContext& context);

        int getDetailHeight (int width) const;
        int getPreferredHeight (int width) override;
        void resized() override;
        void paint (juce::Graphics&) override;

        LiveContext* context;
        kit::Switch toggle;
        juce::String detailText;
        int state = 0; // 0 neutral, 1 needs attention, 2 on air
    };

    // Keys at the left, bold values at the right. Takes no clicks.
    class KeyValues : public kit::Row
    {
    public:
        explicit KeyValues (LiveContext& context);

        int getPreferredHeight (int width) override;
        void paint (juce::Graphics&) override;

        std::vector<std::pair<juce::String, juce::String>> rows;
        LiveContext* context;

    private:
        int valueWidth (const juce::String& value) const;
        int rowHeight (const juce::String& key, int keyWidth) const;
    };

    // A label, a bar over a track and a value text. Takes no clicks.
    class Meter : public kit::Row
    {
    public:
        Meter (LiveContext& context, const juce::String& label);

        int labelWidth (int width) const;
        int getPreferredHeight (int width) override;
        void paint (juce::Graphics&) override;

        float fraction = 0.0f;
        bool warning = false;
        juce::String valueText;
        LiveContext* context;
        const juce::String label;
    };

    struct Ui;

    LiveContext* context;
    std::unique_ptr<Ui> ui;

private:
    void timerCallback() override;
    void layoutColumns();
    void buildLeftColumn();
    void buildMiddleColumn();
    void buildRightColumn();
};
} // namespace mrlive
