#pragma once

#include "ui/live/MaskHoverRows.h"
#include "ui/live/MaskView.h"

namespace mrlive
{
// The saved camera setups, one row each: the reference thumbnail, the name and a detail line.
// Rows grow with their wrapped texts (at least 40 px) and sit 4 px apart, the gap belonging to
// the row above. A click applies the setup; a right click offers Rename and Delete. The list
// keeps no copy: every paint and hit test reads the context's setups.
class MaskView::Setups : public MaskHoverRows
{
public:
    static constexpr int gap = 4;
    static constexpr int textLeft = 67;

    Setups (LiveContext& context, MaskView& view);

    juce::String detailText (int row) const;
    int titleHeight (int row, int width) const;
    int detailHeight (int row, int width) const;
    int rowHeight (int row, int width) const;
    int rowTop (int row, int width) const;
    int rowAt (int y) const override;
    void onMenuResult (int itemId, int row);

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static juce::String emptyText();

    LiveContext& context;
    MaskView& view;
};
} // namespace mrlive
