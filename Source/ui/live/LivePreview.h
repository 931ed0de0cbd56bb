#pragma once

#include "ui/KitLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mrlive
{
class LiveContext;

// The small live picture of the active scene, in a rounded frame of the scene's aspect, polled
// from the camera engine about fifteen times a second while it shows. Clicks pass through it.
class LivePreview : public kit::Row, private juce::Timer
{
public:
    LivePreview (LiveContext& context, int size);
    ~LivePreview() override;

    // 16:9 for a landscape active scene, else 9:16; read at every use.
    float aspect() const;
    int getPreferredHeight (int width) override;
    void paint (juce::Graphics& g) override;

    // The picture within 2 x size by size pixels (invalid when there is none): the engine's
    // preview unless replaced.
    std::function<juce::Image (int size)> picture;
    juce::String badgeText;
    bool badgeLive = false;

private:
    void timerCallback() override;

    LiveContext& context;
    const int size;
};
} // namespace mrlive
