#pragma once

#include "ui/KitButtons.h"
#include "ui/live/LiveContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace mrlive
{
// Height in whole pixels of text with "**" bold runs at this size, wrapped at the width; 0 when empty.
int measureMarkupHeight (const juce::String& text, float fontSize, int width);

// The first-time setup card over the Livestream page: choose the camera, choose a scene, check the
// background removal, turn on the virtual camera. It reads the context afresh every half second
// while it shows, so its status and buttons follow what the user does elsewhere. Message thread only.
class LiveOnboarding : public juce::Component, private juce::Timer
{
public:
    explicit LiveOnboarding (LiveContext& liveContext);
    ~LiveOnboarding() override;

    // Rebuilds the current step's texts and buttons; lays out and repaints only when they changed.
    void refresh();
    bool isStepDone (int step) const;
    void primaryAction();
    void useOutputWindow();

    int headingHeight() const;
    int preferredHeight() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Called when the preferred height changes.
    std::function<void()> onLayoutChanged;
    // The step shown, 0 to 3; the page sets it and then calls refresh.
    int currentStep = 0;

    struct Content
    {
        juce::String title, body, status, primary, secondary;
        bool done = false;
        bool operator== (const Content& o) const
        {
            return title == o.title && body == o.body && status == o.status && primary == o.primary
                   && secondary == o.secondary && done == o.done;
        }
    };
    const Content& content() const { return shown; }

    struct Buttons;
    Buttons& buttons() { return *block; }

private:
    void timerCallback() override;
    void hideCard();
    void showScreen (Screen screen);
    bool cameraBlocked() const;
    Content buildContent (const mrcam::EngineStatus& status) const;
    bool stepDone (int step, const mrcam::EngineStatus& status) const;

    LiveContext& context;
    Content shown;
    std::array<bool, 4> progress {}; // the progress bars, as the last refresh found the steps
    int progressStep = -1;
    std::unique_ptr<Buttons> block;
};

struct LiveOnboarding::Buttons
{
    explicit Buttons (ModernLookAndFeel& lf);
    kit::Btn primary, secondary, hide, previous, next, guide;
};
} // namespace mrlive
