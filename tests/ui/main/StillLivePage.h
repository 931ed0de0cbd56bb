#pragma once

// A Livestream page that stays in the main window, for tests that only need the page to exist.
#include "LiveStudioHooks.h"
#include "ui/main/PluginEditor.h"

namespace mireltest
{
class StillLivePage : public mrlive::LivePageBase
{
public:
    mrlive::CameraPill getCameraPill() const override { return mrlive::CameraPill::offPill(); }
    int turnVirtualCameraOn() override { return 2; }
    void turnVirtualCameraOff() override {}
    void showScreen (mrlive::Screen) override {}
    bool isVirtualCameraOn() const override { return false; }
    bool isDetached() const override { return false; }
    void bringDetachedWindowToFront() override {}
};

inline std::unique_ptr<mrlive::LivePageBase> makeStillLivePage (LarimonAudioProcessor&, ModernLookAndFeel&)
{
    return std::make_unique<StillLivePage>();
}
} // namespace mireltest
