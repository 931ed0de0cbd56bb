#pragma once

#include "ui/live/MaskHoverRows.h"
#include "ui/live/MaskView.h"

namespace mrlive
{
// The active scene's mask areas, one 34 px row each (38 apart): KEEP or CUT, the number, the
// point count and a delete icon in the rightmost 34 px. A click selects, the icon deletes.
class MaskView::Shapes : public MaskHoverRows
{
public:
    static constexpr int rowPitch = 38;
    static constexpr int rowHeight = 34;
    static constexpr int deleteZone = 34;

    Shapes (LiveContext& context, MaskView& view);

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    LiveContext& context;
    MaskView& view;

private:
    int rowAt (int y) const override;
};
} // namespace mrlive
