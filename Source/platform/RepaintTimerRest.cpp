// JUCE's X11 window system, to hand its window a configure event of our own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/RepaintTimerRest.h"

#include <optional>
#include <vector>

namespace mirel::platform
{
void restRepaintTimer (juce::ComponentPeer& peer, bool resting)
{
    setRepaintTimerRate (peer, resting ? restingHz : 0);
}

void setRepaintTimerRate (juce::ComponentPeer& peer, int hz)
{
    const bool resting = hz > 0;
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* handle = peer.getNativeHandle();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || handle == nullptr)
        return;

    // The window sets its timer from the rate of its display on every ConfigureNotify it
    // handles (its bounds are read back from the server, so nothing else changes). For a rest
    // the displays show the resting rate while it handles one, and their own rates after.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    std::vector<std::optional<double>> rates;
    for (auto& display : displays)
    {
        rates.push_back (display.verticalFrequencyHz);
        if (resting)
            display.verticalFrequencyHz = (double) hz;
    }

    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.send_event = True;
    event.xconfigure.display = windowSystem->getDisplay();
    event.xconfigure.event = event.xconfigure.window = (::Window) (juce::pointer_sized_uint) handle;
    event.xconfigure.above = 0;
    // Every desktop peer on Linux is JUCE's LinuxComponentPeer, whose first base is ComponentPeer.
    windowSystem->handleWindowMessage (reinterpret_cast<juce::LinuxComponentPeer*> (&peer), event);

    for (size_t i = 0; i < rates.size() && i < (size_t) displays.size(); ++i)
        displays.getReference ((int) i).verticalFrequencyHz = rates[i];

    if (! resting)
        peer.performAnyPendingRepaintsNow();
}
} // namespace mirel::platform
