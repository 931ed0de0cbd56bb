#pragma once

#include "ModernLookAndFeel.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
// The Edit screen: the active scene's stage, layers and effects.
class EditView : public kit::Column
{
public:
    explicit EditView (LiveContext& context) : kit::Column (context.lookAndFeel, TRANS ("Edit"), 16) {}
};
} // namespace mrlive
