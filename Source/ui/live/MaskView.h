#pragma once

#include "ModernLookAndFeel.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
// The Mask screen: the camera cut-out.
class MaskView : public kit::Column
{
public:
    explicit MaskView (LiveContext& context) : kit::Column (context.lookAndFeel, TRANS ("Mask"), 66) {}
};
} // namespace mrlive
