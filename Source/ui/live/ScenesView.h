#pragma once

#include "ModernLookAndFeel.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
// The Scenes screen: the scene library and the preview.
class ScenesView : public kit::Column
{
public:
    explicit ScenesView (LiveContext& context) : kit::Column (context.lookAndFeel, TRANS ("Scenes"), 94) {}
};
} // namespace mrlive
