#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace mirel::platform
{
// Keeps _NET_WM_NAME of every window on the desktop equal to its component's name, so task bars
// show titles such as "Cài đặt" whole. Share one through juce::SharedResourcePointer; it looks
// once a second and writes only titles that changed. Message thread only.
class WindowTitleKeeper : private juce::Timer
{
public:
    WindowTitleKeeper();
    ~WindowTitleKeeper() override;

    // Writes the titles of the windows now.
    void publishTitles();

private:
    void timerCallback() override { publishTitles(); }

    std::map<void*, juce::String> written; // window handle -> title written
};
} // namespace mirel::platform
