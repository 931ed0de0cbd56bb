#pragma once

#include "ModernLookAndFeel.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
// The Go live screen: the camera, the virtual camera and the output window.
class OutputView : public kit::Column
{
public:
    explicit OutputView (LiveContext& context) : kit::Column (context.lookAndFeel, TRANS ("Go live"), 42) {}
};
} // namespace mrlive
