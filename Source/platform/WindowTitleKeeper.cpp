/*
 * Once a second, compares the name of each desktop component that has a native window with the
 * title last written there, and writes those that differ.
 */
#include "platform/WindowTitleKeeper.h"

#include "platform/WindowUtilities.h"

namespace mirel::platform
{
WindowTitleKeeper::WindowTitleKeeper()
{
    startTimer (1000);
}

WindowTitleKeeper::~WindowTitleKeeper()
{
    stopTimer();
}

void WindowTitleKeeper::publishTitles()
{
    std::map<void*, juce::String> now;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window->getPeer() == nullptr)
            continue;
        auto* handle = window->getWindowHandle();
        const auto title = window->getName();
        if (handle == nullptr || title.isEmpty())
            continue;
        const auto before = written.find (handle);
        if (before == written.end() || before->second != title)
            setWindowTitle (handle, title);
        now[handle] = title;
    }
    // Handles not seen in this pass drop out, so one that turns up again later gets its title
    // written afresh.
    written = std::move (now);
}
} // namespace mirel::platform
