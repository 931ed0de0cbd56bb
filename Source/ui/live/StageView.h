#pragma once

#include "ModernLookAndFeel.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
// The Stage screen: the stage director and its events.
class StageView : public kit::Column
{
public:
    explicit StageView (LiveContext& context) : kit::Column (context.lookAndFeel, TRANS ("Stage"), 127) {}

    // The page passes it the keys it does not use itself while this screen shows.
    bool keyPressed (const juce::KeyPress& key) override
    {
        lastKey = key;
        return false;
    }

    juce::KeyPress lastKey;
};
} // namespace mrlive
